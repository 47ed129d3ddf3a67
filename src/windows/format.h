#pragma once

#include <cstdint>

#include <QString>

// A file size in the format "##,##0": digit groups of three separated by commas.
inline QString formatSize(std::int64_t bytes) {
    QString digits = QString::number(bytes < 0 ? -bytes : bytes);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return bytes < 0 ? QLatin1Char('-') + digits : digits;
}

// A number as the number-to-text conversion writes it: one leading blank for the sign of a
// positive number ("3" reads " 3").
inline QString blankNumber(std::int64_t n) {
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}
