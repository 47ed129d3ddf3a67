#pragma once

#include <QString>

// The two fixed faces of the font choice, by the names the printer is given and Zelv.dat keeps.
inline const QString kFontMincho = QStringLiteral("ＭＳ 明朝");
inline const QString kFontGothic = QStringLiteral("ＭＳ ゴシック");
