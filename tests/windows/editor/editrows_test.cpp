#include "windows/editor/editrows.h"

#include <gtest/gtest.h>
#include <random>

#include <QString>

namespace {

// Rows laid out again after an edit, from the rows before, are the rows of the edited line laid
// out whole: edits of every kind (wider and narrower characters, tabs, marks that join the
// character before) anywhere in a long line, at several widths.
TEST(EditRows, RowsAfterAnEditAreTheRowsOfTheEditedLine) {
    const QString pieces[] = {
        QStringLiteral("a"),          QStringLiteral("日"),
        QStringLiteral("\t"),         QStringLiteral("\u0301"),
        QStringLiteral("ｱｲ"),         QStringLiteral("日本語abc\t"),
        QStringLiteral("\U0001F600"), QString(),
    };
    std::mt19937 random(7);
    for (int width : {1, 7, 8, 40, 87}) {
        SCOPED_TRACE(width);
        QString line = QStringLiteral("吾輩は猫である。name\tその他 ascii text ").repeated(40);
        std::vector<int> starts = rowStartsOf(line, width);
        for (int step = 0; step < 150; ++step) {
            int from = static_cast<int>(random() % (line.size() + 1));
            int removed = std::min<int>(static_cast<int>(random() % 4), line.size() - from);
            // Never inside a surrogate pair.
            if (from > 0 && from < line.size() && line[from].isLowSurrogate()) --from;
            const int to = from + removed;
            if (to < line.size() && line[to].isLowSurrogate()) ++removed;
            const QString& piece = pieces[random() % std::size(pieces)];
            line.replace(from, removed, piece);
            starts = rowStartsAfterEdit(line, width, starts, from, removed,
                                        static_cast<int>(piece.size()));
            ASSERT_EQ(starts, rowStartsOf(line, width)) << "step " << step;
        }
    }
}

// The rows of a line are the page cutter's pieces: a wide character that would pass the edge
// starts the next row, a tab counts from its row's start, a row takes at least one cluster.
TEST(EditRows, RowsStartWhereThePageCutsTheLine) {
    const struct {
        const char* name;
        QString line;
        int width;
        std::vector<int> starts;
    } cases[] = {
        {"fits", QStringLiteral("abcd"), 4, {0}},
        {"half-width", QStringLiteral("abcde"), 2, {0, 2, 4}},
        {"a wide character moves whole", QStringLiteral("a日b"), 2, {0, 1, 2}},
        {"wider than the row", QStringLiteral("日日"), 1, {0, 1}},
        {"a tab to the next multiple of 8", QStringLiteral("abc\tdefgh\tx"), 10, {0, 6}},
        {"a tab starting a row takes 8", QStringLiteral("abcdefgh\tx"), 8, {0, 8, 9}},
        {"a mark stays with its base", QStringLiteral("ae\u0301b"), 2, {0, 3}},
        {"a carried byte takes one column", QString::fromUcs4(U"a\U0010FD80b"), 2, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowStartsOf(c.line, c.width), c.starts);
        EXPECT_EQ(rowCountOf(c.line, c.width), static_cast<int>(c.starts.size()));
    }
}

// The row index finds a row's line and a line's first row in a text of many lines, and follows
// lines replaced, added and removed.
TEST(EditRows, TheRowIndexFollowsTheLines) {
    std::vector<int> rows(5000);
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = 1 + static_cast<int>(k % 3);
    RowIndex index;
    index.assign(rows);
    std::mt19937 random(3);
    for (int step = 0; step < 40; ++step) {
        const std::int64_t first = random() % rows.size();
        const std::int64_t removed = std::min<std::int64_t>(random() % 3, rows.size() - first);
        std::vector<int> added(random() % 3 + (removed == 0 ? 1 : 0), 2);
        rows.erase(rows.begin() + first, rows.begin() + first + removed);
        rows.insert(rows.begin() + first, added.begin(), added.end());
        index.replace(first, removed, added);
        ASSERT_EQ(index.lineCount(), static_cast<std::int64_t>(rows.size()));
    }
    std::int64_t row = 0;
    for (std::size_t line = 0; line < rows.size(); ++line) {
        ASSERT_EQ(index.firstRowOf(static_cast<std::int64_t>(line)), row);
        for (int r = 0; r < rows[line]; ++r) {
            int inLine = -1;
            ASSERT_EQ(index.lineOfRow(row + r, &inLine), static_cast<std::int64_t>(line));
            ASSERT_EQ(inLine, r);
        }
        row += rows[line];
    }
    EXPECT_EQ(index.rowCount(), row);
}

// Right-to-left letters take their columns in the row's visual order, each cell its own width,
// in the text's order still; an Arabic letter knows which neighbours it joins.
TEST(EditRows, RightToLeftCellsStandInVisualOrder) {
    struct Cell {
        int column;
        bool rightToLeft;
        char32_t joinedForm;
    };
    const struct {
        const char16_t* row;
        std::vector<Cell> cells;  // in the text's order
    } cases[] = {
        {u"ab", {{0, false, 0}, {1, false, 0}}},
        // Hebrew and Arabic letters take two columns, as on paper.
        {u"a\u05D0\u05D1 c",
         {{0, false, 0}, {3, true, 0}, {1, true, 0}, {5, false, 0}, {6, false, 0}}},
        // Alef joins nothing after it (its form alone); the two behs join each other: the
        // first takes its initial form, the second its final one.
        {u"\u0627\u0628\u0628", {{4, true, U'\uFE8D'}, {2, true, U'\uFE91'}, {0, true, U'\uFE90'}}},
        // A blank between two right-to-left letters goes with them.
        {u"\u05D0 \u05D1", {{3, true, 0}, {2, true, 0}, {0, true, 0}}},
    };
    for (const auto& c : cases) {
        const QString row = QString::fromUtf16(c.row);
        SCOPED_TRACE(row.toStdString());
        const std::vector<RowCell> cells = cellsOf(row);
        ASSERT_EQ(cells.size(), c.cells.size());
        for (std::size_t k = 0; k < cells.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(cells[k].from, static_cast<int>(k));
            EXPECT_EQ(cells[k].column, c.cells[k].column);
            EXPECT_EQ(cells[k].rightToLeft, c.cells[k].rightToLeft);
            EXPECT_EQ(cells[k].joinedForm, c.cells[k].joinedForm);
        }
    }
}

}  // namespace
