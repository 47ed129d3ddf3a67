/*
 * Compares nextMatch() with a plain walk over the pages that joins the lines of each page and
 * searches the text. A test loads a Document, places a PageCursor on a page and calls nextMatch(),
 * which moves the cursor and returns a match whose offset counts from the start of the page it
 * stopped on. Without a match the cursor ends on the last page. A matcher of another kind then
 * shows that the search follows its rule and length.
 */
#include "search/nextmatch.h"

#include <gtest/gtest.h>

#include "cp932fragments.h"
#include "state/document.h"
#include "state/findstate.h"
#include "state/pagecursor.h"

namespace {

void load(Document& d, const std::vector<std::string>& lines) {
    d.store.clear();
    for (const std::string& l : lines) d.store.append(l);
    // The walk ends by totalLines, not by the store's size, so the two must be set together.
    d.totalLines = static_cast<std::int64_t>(lines.size());
}

// The page-by-page walk as plainly as it can be written: every page from the one given, each
// searched whole with QString; the answer is the page and offset of the first match, or the
// last page and -1.
struct WalkEnd {
    std::int64_t first;
    qsizetype offset;
};

WalkEnd referenceWalk(const Document& d, std::int64_t first, std::int64_t lines,
                      const QString& pattern, bool matchCase, qsizetype from) {
    for (;;) {
        QString page;
        // A short last page still gets its full number of lines, each with a CR LF, including
        // those past the end of the document.
        for (std::int64_t i = first; i < first + lines; ++i)
            page += d.line(i) + QStringLiteral("\r\n");
        const qsizetype at = matchCase ? page.indexOf(pattern, from)
                                       : page.toUpper().indexOf(pattern.toUpper(), from);
        if (at >= 0) return {first, at};
        // With 160 lines and 7 to a page the last page starts at 154, since 154 + 7 reaches 160.
        if (first + lines >= d.totalLines) return {first, -1};
        first += lines;
        // The start offset belongs to the first page only; later pages are searched from their
        // beginning.
        from = 0;
    }
}

TEST(NextMatch, SameEndAsThePageByPageWalk) {
    for (unsigned seed : {1u, 2u, 3u}) {
        // Gives 7, 10 and 13 lines a page, so 160 lines divide evenly only for the second seed.
        const std::int64_t perPage = 4 + seed * 3;
        Document d;
        load(d, fragmentLines(seed, 160));
        QStringList patterns = cp932Patterns();
        patterns << "c\r\n" << QStringLiteral("\r\n表");  // matches across lines of one page
        for (const QString& pattern : patterns) {
            for (bool matchCase : {false, true}) {
                FindState find;
                find.text = pattern;
                find.matchCase = matchCase;
                for (std::int64_t first = 0; first < d.totalLines; first += perPage) {
                    for (qsizetype from : {0, 5}) {
                        SCOPED_TRACE(testing::Message()
                                     << "seed " << seed << " pattern " << pattern.toStdString()
                                     << " case " << matchCase << " first " << first << " from "
                                     << from);
                        PageCursor page;
                        page.at(first, perPage);
                        const std::optional<Match> m = nextMatch(d, page, perPage, find, from);
                        const WalkEnd want =
                            referenceWalk(d, first, perPage, pattern, matchCase, from);
                        // Asserted, because the checks after it mean little once the page is
                        // wrong.
                        ASSERT_EQ(page.firstLine(), want.first);
                        // The last line is not cut to the document: a 7-line page starting at 154
                        // ends at 160, although the last index is 159.
                        EXPECT_EQ(page.lastLine(), want.first + perPage - 1);
                        EXPECT_EQ(page.number(), want.first / perPage + 1);
                        EXPECT_EQ(m.has_value(), want.offset >= 0);
                        if (m) {
                            EXPECT_EQ(*m, (Match{want.offset, pattern.size()}));
                        }
                    }
                }
            }
        }
    }
}

// Zero lines a page must return at once, with an empty document and with a filled one; a walk in
// steps of zero would not move on.
TEST(NextMatch, NothingToSearchWithoutPages) {
    Document d;
    PageCursor page;
    FindState find;
    find.text = "a";
    EXPECT_FALSE(nextMatch(d, page, 0, find, 0).has_value());
    load(d, {"a"});
    EXPECT_FALSE(nextMatch(d, page, 0, find, 0).has_value());
}

// Another rule, one class: the page search and the jump over pages both follow it, and the
// match's own length is what is selected.
class DigitRun : public Matcher {
public:
    // Takes the whole run of digits from the first one found. Starting inside a run returns its
    // rest: "2026" from offset 1 gives offset 1 and length 3.
    std::optional<Match> find(QStringView text, qsizetype from) const override {
        for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size(); ++i) {
            if (!text[i].isDigit()) continue;
            qsizetype n = 1;
            while (i + n < text.size() && text[i + n].isDigit()) ++n;
            return Match{i, n};
        }
        return std::nullopt;
    }
    bool spansLines() const override { return false; }
};

TEST(NextMatch, FollowsTheMatchersRuleAndLength) {
    Document d;
    // Two lines a page make three pages, with the digits on the second line of the last.
    load(d, {"a", "b", "c", "d", "e", "x 2026 y"});
    PageCursor page;
    page.at(0, 2);
    const std::optional<Match> m = nextMatch(d, page, 2, DigitRun(), 0);
    EXPECT_EQ(page.number(), 3);
    EXPECT_EQ(m, (Match{5, 4}));  // "e\r\n" then "x 2026"
}

}  // namespace
