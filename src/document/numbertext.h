#pragma once

#include <cstdint>

#include <QString>

// A number as the number-to-text conversion writes it: one leading blank for the sign of a
// positive number ("3" reads " 3").
inline QString blankNumber(std::int64_t n) {
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}
