#pragma once

#include <cstdint>

#include <QString>

#include "document/numbertext.h"

// A file size in the format "##,##0": digit groups of three separated by commas.
inline QString formatSize(std::int64_t bytes) {
    QString digits = QString::number(bytes < 0 ? -bytes : bytes);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return bytes < 0 ? QLatin1Char('-') + digits : digits;
}
