#include "search/linefilter.h"

#include <gtest/gtest.h>
#include <random>

#include "cp932fragments.h"
#include "document/linestore.h"

namespace {

// Decodes every line and searches it, folded unless the case must match.
std::int64_t naiveFirstLine(const LineStore& store, const QString& pattern, bool matchCase,
                            std::int64_t from) {
    for (std::int64_t i = from; i < store.size(); ++i) {
        const QString line = store.line(i);
        if (matchCase ? line.contains(pattern) : line.toUpper().contains(pattern.toUpper()))
            return i;
    }
    return -1;
}

struct Case {
    const char* name;
    std::vector<std::string> lines;
    QString pattern;
    bool matchCase;
    std::int64_t want;
};

TEST(LineFilter, CharactersWithSeveralCodesAndMisalignedBytes) {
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
        const TextMatcher matcher(c.pattern, c.matchCase);
        EXPECT_EQ(LineFilter(store, matcher).firstLine(0, store.size()), c.want);
        EXPECT_EQ(naiveFirstLine(store, c.pattern, c.matchCase, 0), c.want);
    }
}

TEST(LineFilter, AgreesWithDecodingEveryLine) {
    LineStore store;
    for (const std::string& line : fragmentLines(7, 400, 4)) store.append(line);
    for (const QString& p : cp932Patterns()) {
        for (bool matchCase : {false, true}) {
            SCOPED_TRACE(p.toStdString() + (matchCase ? " case" : " nocase"));
            const TextMatcher matcher(p, matchCase);
            const LineFilter m(store, matcher);
            for (std::int64_t from = 0; from < store.size(); from += 7)
                ASSERT_EQ(m.firstLine(from, store.size()),
                          naiveFirstLine(store, p, matchCase, from))
                    << "from " << from;
        }
    }
}

TEST(LineFilter, UpperBoundIsExclusive) {
    LineStore store;
    for (const char* l : {"a", "b", "needle"}) store.append(l);
    const TextMatcher matcher("needle", true);
    const LineFilter m(store, matcher);
    EXPECT_EQ(m.firstLine(0, 2), -1);
    EXPECT_EQ(m.firstLine(0, 3), 2);
    EXPECT_EQ(m.firstLine(3, 3), -1);
}

// What the page-by-page walk does: decode each line, fold unless the case must match, search.
std::int64_t decodedFirstLine(const LineStore& store, const QString& pattern, bool matchCase) {
    const QString wanted = matchCase ? pattern : foldUpper(pattern);
    for (std::int64_t i = 0; i < store.size(); ++i) {
        const QString line = matchCase ? store.line(i) : foldUpper(store.line(i));
        if (line.contains(wanted)) return i;
    }
    return -1;
}

TEST(LineFilter, Utf8AgreesWithDecodingEveryLine) {
    // Letters that fold from another length (ı, ſ, the Kelvin sign), letters outside code page
    // 932, emoji, full-width letters and kana; a bad byte as a line of its own.
    const std::vector<QString> pieces = {
        QStringLiteral("検索"),   QStringLiteral("abc"),    QStringLiteral("ABC"),
        QStringLiteral("ａｂｃ"), QStringLiteral("ＡＢＣ"), QStringLiteral("ı"),
        QStringLiteral("ſ"),      QStringLiteral("K"),      QStringLiteral("é"),
        QStringLiteral("É"),      QStringLiteral("😀"),      QStringLiteral("𐐨"),
        QStringLiteral("ｱｲ"),     QStringLiteral(" "),      QStringLiteral("s"),
        QStringLiteral("k")};
    const QString patterns[] = {
        QStringLiteral("abc"), QStringLiteral("ＡＢＣ"), QStringLiteral("é"),
        QStringLiteral("S"),   QStringLiteral("k"),      QStringLiteral("I"),
        QStringLiteral("😀検"), QStringLiteral("𐐀"),      QStringLiteral("索ａ"),
        QStringLiteral("cé"),  QStringLiteral("ｲ ")};
    std::mt19937 rng(10);
    for (int round = 0; round < 40; ++round) {
        LineStore store;
        store.setEncoding(TextEncoding::Utf8);
        const int lines = 1 + static_cast<int>(rng() % 12);
        for (int l = 0; l < lines; ++l) {
            QString text;
            const int n = static_cast<int>(rng() % 6);
            for (int k = 0; k < n; ++k) text += pieces[rng() % pieces.size()];
            const QByteArray b = text.toUtf8();
            store.append(std::string_view(b.constData(), static_cast<size_t>(b.size())));
        }
        if (round % 5 == 0)
            store.append(
                "\xFF"
                "abc");
        for (const QString& p : patterns)
            for (bool matchCase : {false, true}) {
                SCOPED_TRACE(p.toStdString() + (matchCase ? " case" : " any case"));
                const TextMatcher matcher(p, matchCase);
                EXPECT_EQ(LineFilter(store, matcher).firstLine(0, store.size()),
                          decodedFirstLine(store, p, matchCase));
            }
    }
}

// The bytes are tested a block at a time: a match at every place of a line and of the store's
// last bytes, in lines longer than a block, among near misses whose first and last bytes fit.
TEST(LineFilter, MatchesAtEveryPlaceAroundTheBlocks) {
    // Near misses: "Z..v" and "検" eight bytes before "印" fit the first and last byte only.
    // 18 bytes.
    const std::string filler =
        "ZxLv-" + sj(QStringLiteral("検")) + "12345678" + sj(QStringLiteral("印")) + "-";
    for (const auto& [pattern, bytes] :
         std::vector<std::pair<QString, std::string>>{{"zelv", "ZeLv"},
                                                      {QStringLiteral("検索終端目印"),
                                                       sj(QStringLiteral("検索終端目印"))}}) {
        for (int at = 0; at < 80; ++at) {
            SCOPED_TRACE(testing::Message() << pattern.toStdString() << " at " << at);
            LineStore store;
            std::string line;
            while (line.size() < 100) line += filler;
            store.append(line);
            std::string hit = line.substr(0, static_cast<size_t>(at)) + bytes;
            store.append(hit);
            const TextMatcher matcher(pattern, false);
            const LineFilter filter(store, matcher);
            // A cut through a double-byte character can join the match's first byte to it:
            // after the lead byte of "検" it makes a kanji, after that of "印" a pair that is no
            // character (two placeholders).
            const std::int64_t want = naiveFirstLine(store, pattern, false, 0);
            EXPECT_EQ(want == 1, at % 18 != 6 && at % 18 != 16);
            EXPECT_EQ(filter.firstLine(0, store.size()), want);
            EXPECT_EQ(filter.firstLine(0, 1), -1);
            // One byte short at the store's end: no match.
            hit.pop_back();
            LineStore cut;
            cut.append(line);
            cut.append(hit);
            EXPECT_EQ(LineFilter(cut, matcher).firstLine(0, cut.size()), -1);
        }
    }
}

// A matcher whose bytes cannot tell where a match is: every line is decoded and asked.
class LongLines : public Matcher {
public:
    std::optional<Match> find(QStringView text, qsizetype from) const override {
        if (text.size() < 3 || from > 0) return std::nullopt;
        return Match{0, text.size()};
    }
    bool spansLines() const override { return false; }
};

TEST(LineFilter, AMatcherWithoutABytePatternDecodesEveryLine) {
    LineStore store;
    for (const char* l : {"ab", "", "x", "abc", "d"}) store.append(l);
    const LongLines matcher;
    EXPECT_EQ(LineFilter(store, matcher).firstLine(0, store.size()), 3);
    EXPECT_EQ(LineFilter(store, matcher).firstLine(4, store.size()), -1);
}

}  // namespace
