/*
 * Checks the rules that a text search rests on: folding to capitals, finding a pattern from a
 * given offset, and translating the pattern into byte classes. Folding must keep the length,
 * because find() reports offsets that are used in the unfolded text. bytePattern() has three
 * outcomes here: classes to test bytes against, a pattern that no line can hold, and empty
 * classes, which mean that only decoding can decide.
 */
#include "search/matcher.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldUpper, OneCharacterForOneAndFullWidthLettersToo) {
    EXPECT_EQ(foldUpper(QStringLiteral("abcＡｂｃαжⅰ表ｱ")), QStringLiteral("ABCＡＢＣΑЖⅠ表ｱ"));
    // The simple mapping keeps the length, so offsets in the folded text stay valid.
    EXPECT_EQ(foldUpper(QStringLiteral("ßx")).size(), 2);
}

struct FindCase {
    const char* name;
    QString text;
    QString pattern;
    bool matchCase;
    // Counted in UTF-16 units. An offset at or past the end of the text is allowed and finds
    // nothing.
    qsizetype from;
    qsizetype offset;  // -1: no match
};

TEST(TextMatcher, OffsetAndLengthOfTheFirstMatchFromAPlace) {
    const FindCase cases[] = {
        {"any case", "xABCx", "abc", false, 0, 1},
        {"case must match", "xABCx", "abc", true, 0, -1},
        {"at the start place", "abab", "ab", false, 2, 2},
        {"after the start place", "abab", "ab", false, 1, 2},
        {"overlapping", "aaaa", "aa", false, 1, 1},
        {"full-width letters fold", QStringLiteral("あｘＡＢｃ"), QStringLiteral("ａｂＣ"), false,
         0, 2},
        {"full-width letters keep case", QStringLiteral("ａｂｃＡＢＣ"), QStringLiteral("ＡＢＣ"),
         true, 0, 3},
        {"start at the end", "ab", "b", false, 2, -1},
        {"start past the end", "ab", "b", false, 3, -1},
        {"a break in the pattern", "a\r\nb", "a\r\nB", false, 0, 0},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Match> m = TextMatcher(c.pattern, c.matchCase).find(c.text, c.from);
        if (c.offset < 0) {
            EXPECT_FALSE(m.has_value());
        } else {
            ASSERT_TRUE(m.has_value());
            // The match is as long as the pattern, also when letters were folded.
            EXPECT_EQ(*m, (Match{c.offset, c.pattern.size()}));
        }
    }
}

TEST(TextMatcher, OnlyABreakInThePatternSpansLines) {
    EXPECT_FALSE(TextMatcher("abc", false).spansLines());
    EXPECT_TRUE(TextMatcher("a\rb", false).spansLines());
    EXPECT_TRUE(TextMatcher("a\n", true).spansLines());
}

TEST(TextMatcher, BytePatternOfCodePage932) {
    // "A" in any case: either byte; a character with several codes: each code's bytes.
    const BytePattern any = TextMatcher("a", false).bytePattern(TextEncoding::Cp932);
    // One class for each byte position, indexed by byte value. The size is asserted first because
    // the next line indexes the list.
    ASSERT_EQ(any.classes.size(), 1u);
    EXPECT_TRUE(any.classes[0]['a'] && any.classes[0]['A'] && !any.classes[0]['b']);
    const BytePattern exact = TextMatcher("a", true).bytePattern(TextEncoding::Cp932);
    EXPECT_TRUE(exact.classes[0]['a'] && !exact.classes[0]['A']);
    const BytePattern because = TextMatcher(QStringLiteral("∵"), true).bytePattern(TextEncoding::Cp932);
    ASSERT_EQ(because.classes.size(), 2u);
    // The codes are 81 E6, 87 9A and FA 5B. Each position is tested by itself, so the classes also
    // accept a mixed pair such as 81 5B; a fit is a candidate, not yet a match.
    for (unsigned char lead : {0x81, 0x87, 0xFA}) EXPECT_TRUE(because.classes[0][lead]);
    for (unsigned char trail : {0xE6, 0x9A, 0x5B}) EXPECT_TRUE(because.classes[1][trail]);
    // A character the code page cannot hold: no line can match. The replacement character
    // stands for bad bytes: only decoding can tell.
    EXPECT_TRUE(TextMatcher(QStringLiteral("€"), true).bytePattern(TextEncoding::Cp932).impossible);
    const BytePattern bad =
        TextMatcher(QStringLiteral("\uFFFD"), true).bytePattern(TextEncoding::Cp932);
    EXPECT_TRUE(bad.classes.empty());
    EXPECT_FALSE(bad.impossible);
}

}  // namespace
