/*
 * Checks that LineMatcher reports the first line holding a pattern exactly as a plain
 * decode-and-search would. Lines are appended to a LineStore as code page 932 bytes, the matcher
 * takes a QString pattern and a case flag, and firstLine answers with a line index or -1 for a
 * half-open range. naiveFirstLine is the yardstick. Hand-picked cases hold both against a written
 * answer, then a generated store holds them against each other from many starting lines.
 */
#include "windows/find/linematch.h"

#include <gtest/gtest.h>

#include "document/linestore.h"
#include "findfixture.h"

namespace {

// Decodes every line and searches it, folded unless the case must match.
std::int64_t naiveFirstLine(const LineStore& store, const QString& pattern, bool matchCase,
                            std::int64_t from) {
    // A start at or past the end of the store skips the loop and gives -1, the same answer as no
    // match.
    for (std::int64_t i = from; i < store.size(); ++i) {
        const QString line = store.line(i);
        // toUpper can change the length of a text, as ß becomes SS. That does no harm here because
        // only the line index is returned, never an offset.
        if (matchCase ? line.contains(pattern) : line.toUpper().contains(pattern.toUpper()))
            return i;
    }
    return -1;
}

TEST(FoldUpper, OneCharacterForOneAndFullWidthLettersToo) {
    EXPECT_EQ(foldUpper(QStringLiteral("abcＡｂｃαжⅰ表ｱ")), QStringLiteral("ABCＡＢＣΑЖⅠ表ｱ"));
    // The simple mapping keeps the length, so offsets in the folded text stay valid.
    EXPECT_EQ(foldUpper(QStringLiteral("ßx")).size(), 2);
}

struct Case {
    const char* name;
    std::vector<std::string> lines;
    QString pattern;
    bool matchCase;
    std::int64_t want;
};

TEST(LineMatcher, CharactersWithSeveralCodesAndMisalignedBytes) {
    const Case cases[] = {
        {"NEC and IBM codes of one character", {"a", "\xfa\x5b"}, QStringLiteral("∵"), true, 1},
        {"small roman numeral folds to capital, any code",
         {"x", "\xfa\x4a"},
         QStringLiteral("ⅰ"),
         false,
         1},
        {"capital does not match small with case", {"\xee\xef"}, QStringLiteral("Ⅰ"), true, -1},
        {"trail byte that reads as backslash", {sj(QStringLiteral("表")), "\\"}, "\\", true, 1},
        {"trail byte that reads as half-width katakana",
         {sj(QStringLiteral("こ")), sj(QStringLiteral("こｱ"))},
         QStringLiteral("ｱ"),
         true,
         1},
        {"a match does not run across two lines", {"ab", "c", "abc"}, "abc", false, 2},
        {"bad bytes around a match", {"\x81", "\x85\x40xyz\x80"}, "XYZ", false, 1},
        {"a character code page 932 cannot hold", {"abc"}, QStringLiteral("€"), true, -1},
        {"full-width letters ignore case",
         {sj(QStringLiteral("ＡＢｃ"))},
         QStringLiteral("ａｂｃ"),
         false,
         0},
        {"empty lines before the hit", {"", "", "", "q"}, "q", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        for (const std::string& l : c.lines) store.append(l);
        LineMatcher m(store, c.pattern, c.matchCase);
        EXPECT_EQ(m.firstLine(0, store.size()), c.want);
        // The yardstick is held to the written answer too, so an error shared by both searches
        // cannot pass unnoticed here.
        EXPECT_EQ(naiveFirstLine(store, c.pattern, c.matchCase, 0), c.want);
    }
}

TEST(LineMatcher, AgreesWithDecodingEveryLine) {
    // Pieces are joined with nothing between them, so a lone "\x81" can pair with the first byte
    // of the next piece. The matcher must then see the characters the decoder sees, not the
    // pieces. The zero byte needs the count constructor, because a string built from a literal
    // would end before it.
    const std::vector<std::string> pieces = {sj(QStringLiteral("検索")),
                                             "abc",
                                             "ABC",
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
                                             "\x85\x40",
                                             "\x81",
                                             "\xa0",
                                             std::string(1, '\0'),
                                             "~"};
    LineStore store;
    // A fixed start value and unsigned arithmetic, which wraps by definition, give the same 400
    // lines on every run, so a failure can be repeated.
    unsigned x = 7;
    for (int i = 0; i < 400; ++i) {
        std::string line;
        // Four draws, each adding a piece about one time in three, leave roughly one line in five
        // empty and rarely fill one with all four.
        for (int k = 0; k < 4; ++k) {
            x = x * 1103515245u + 12345u;
            if ((x >> 16) % 3 == 0) line += pieces[(x >> 8) % pieces.size()];
        }
        store.append(line);
    }
    const QStringList patterns = {"abc",
                                  QStringLiteral("ＡＢＣ"),
                                  QStringLiteral("∵"),
                                  QStringLiteral("ⅰ"),
                                  QStringLiteral("Ⅰ"),
                                  QStringLiteral("¬"),
                                  "\\",
                                  QStringLiteral("ｱ"),
                                  "c\\",
                                  QStringLiteral("表こ"),
                                  "~",
                                  QStringLiteral("\uFFFD"),
                                  QStringLiteral("検索abc")};
    for (const QString& p : patterns) {
        for (bool matchCase : {false, true}) {
            SCOPED_TRACE(p.toStdString() + (matchCase ? " case" : " nocase"));
            LineMatcher m(store, p, matchCase);
            // Starts at 0, 7, 14 and so on up to 399, which is 58 starts for each pattern and case
            // setting. The assertion stops at the first difference.
            for (std::int64_t from = 0; from < store.size(); from += 7)
                ASSERT_EQ(m.firstLine(from, store.size()),
                          naiveFirstLine(store, p, matchCase, from))
                    << "from " << from;
        }
    }
}

TEST(LineMatcher, UpperBoundIsExclusive) {
    LineStore store;
    for (const char* l : {"a", "b", "needle"}) store.append(l);
    LineMatcher m(store, "needle", true);
    EXPECT_EQ(m.firstLine(0, 2), -1);
    EXPECT_EQ(m.firstLine(0, 3), 2);
    // An empty range at the very end of the store must give -1 without reading a line.
    EXPECT_EQ(m.firstLine(3, 3), -1);
}

}  // namespace
