#pragma once

#include <random>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/cp932.h"

// The code page 932 bytes of a text.
inline std::string sj(const QString& text) {
    const QByteArray b = cp932::encode(text);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Raw code page 932 fragments that the search's byte rules must get right: Japanese, ASCII and
// full-width letters, characters with two or three codes (NEC and IBM duplicates: ∵ ¬ ⅰ Ⅰ),
// half-width katakana, trail bytes that read as ASCII ("表" ends in "\"), bad bytes (a lone
// lead byte, unassigned pairs, 0x80, 0xA0, 0xFD), NUL.
inline const std::vector<std::string>& cp932Fragments() {
    static const std::vector<std::string> pieces = {sj(QStringLiteral("検索")),
                                                    sj(QStringLiteral("あい")),
                                                    "abc",
                                                    "ABC",
                                                    "aBc",
                                                    sj(QStringLiteral("ａｂｃ")),
                                                    sj(QStringLiteral("ＡＢＣ")),
                                                    "\x81\xe6",
                                                    "\x87\x9a",
                                                    "\xfa\x5b",
                                                    "\xee\xef",
                                                    "\xfa\x40",
                                                    "\x87\x54",
                                                    "\xfa\x4a",
                                                    "\x81\xca",
                                                    "\xee\xf9",
                                                    "\xfa\x54",
                                                    sj(QStringLiteral("表")),
                                                    "\\",
                                                    "\xb1",
                                                    sj(QStringLiteral("こ")),
                                                    " ",
                                                    "\x85\x40",
                                                    "\x81",
                                                    "xyz",
                                                    sj(QStringLiteral("ア")),
                                                    "\xa0",
                                                    "\x80",
                                                    "\xfd",
                                                    std::string(1, '\0'),
                                                    "~"};
    return pieces;
}

// `count` lines of up to `maxPieces` random fragments each (some empty), the same for a seed.
inline std::vector<std::string> fragmentLines(unsigned seed, int count, int maxPieces = 5) {
    const std::vector<std::string>& pieces = cp932Fragments();
    std::mt19937 rng(seed);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        const int n = static_cast<int>(rng() % static_cast<unsigned>(maxPieces + 1));
        for (int k = 0; k < n; ++k) line += pieces[rng() % pieces.size()];
        lines.push_back(line);
    }
    return lines;
}

// Search texts for those lines: each fragment's character alone, across fragments, in the
// other letter case, the replacement character that stands for a bad byte, and texts that are
// not there.
inline const QStringList& cp932Patterns() {
    static const QStringList patterns = {"abc",
                                         "ABC",
                                         QStringLiteral("ａｂｃ"),
                                         QStringLiteral("ＡＢＣ"),
                                         QStringLiteral("∵"),
                                         QStringLiteral("ⅰ"),
                                         QStringLiteral("Ⅰ"),
                                         QStringLiteral("¬"),
                                         QStringLiteral("表"),
                                         "\\",
                                         QStringLiteral("ｱ"),
                                         QStringLiteral("こ"),
                                         QStringLiteral("検索あい"),
                                         QStringLiteral("表こ"),
                                         "c\\",
                                         "c" + QStringLiteral("ａ"),
                                         "zz",
                                         QStringLiteral("ア"),
                                         "cA",
                                         " x",
                                         "~",
                                         QStringLiteral("\uFFFD"),
                                         QStringLiteral("検索abc")};
    return patterns;
}
