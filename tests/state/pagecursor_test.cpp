/*
 * Drives one cursor through jumps and single steps and compares its line span and page number
 * after each. The page height goes in with every move, the document length only with those toward
 * the end. The empty document and the rounding of the page count have cases of their own.
 */
#include "state/pagecursor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// 200 lines of 66 per page: pages 1 to 4, the last one holding lines 198 and 199.
constexpr std::int64_t kLines = 200;
constexpr std::int64_t kPerPage = 66;

struct Step {
    const char* move;
    bool moved;
    std::int64_t first;
    std::int64_t last;
    std::int32_t number;
};

TEST(PageCursor, WalksThePagesAndStopsAtBothEnds) {
    PageCursor c;
    EXPECT_EQ(c.number(), 0);  // nothing loaded: no page
    c.first(kPerPage);
    // The rows share one cursor, so each starts where the row before left it. The last line is
    // first + 65 even past the document: page 4 spans 198 to 263 though the text ends at 199. A
    // refused move leaves span and number as they were.
    const std::vector<Step> steps = {
        {"back", false, 0, 65, 1},   {"next", true, 66, 131, 2},   {"next", true, 132, 197, 3},
        {"next", true, 198, 263, 4}, {"next", false, 198, 263, 4}, {"back", true, 132, 197, 3},
        {"last", true, 198, 263, 4}, {"first", true, 0, 65, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.move);
        // Stays true for the two jumps, whose rows expect true.
        bool moved = true;
        const std::string move = s.move;
        if (move == "back") moved = c.back(kPerPage);
        if (move == "next") moved = c.next(kPerPage, kLines);
        if (move == "last") c.last(kPerPage, kLines);
        if (move == "first") c.first(kPerPage);
        EXPECT_EQ(moved, s.moved);
        EXPECT_EQ(c.firstLine(), s.first);
        EXPECT_EQ(c.lastLine(), s.last);
        EXPECT_EQ(c.number(), s.number);
    }
}

TEST(PageCursor, LastPageOfAnEmptyDocumentIsTheBlankFirstPage) {
    PageCursor c;
    c.last(kPerPage, 0);
    EXPECT_EQ(c.firstLine(), 0);
    EXPECT_EQ(c.lastLine(), kPerPage - 1);
    EXPECT_EQ(c.number(), 1);
    EXPECT_FALSE(c.next(kPerPage, 0));
}

TEST(PageCursor, PageCountRoundsUpAndNeedsAPageHeight) {
    const struct {
        std::int64_t lines, perPage, pages;
    } cases[] = {{0, 66, 0}, {1, 66, 1}, {66, 66, 1}, {67, 66, 2}, {200, 66, 4}, {200, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.perPage << " per page");
        EXPECT_EQ(pageCount(c.lines, c.perPage), c.pages);
    }
}

}  // namespace
