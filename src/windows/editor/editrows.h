#pragma once

#include <cstdint>
#include <vector>

#include <QStringView>

#include "state/prefixindex.h"

// The rows the editor shows a line in: the pieces the page's cutter cuts it into at a width in
// half-width columns (a tab to the next multiple of 8 from its piece's start, a carried byte
// one column, every other cluster cp932::columnsOf its base; a piece takes at least one
// cluster), and the columns of each cluster in its row. No widgets: values in, values out.

// One grapheme cluster of a row: [from, to) in UTF-16 units of the row's text, the column it
// starts at on screen and the columns it takes. A right-to-left letter stands where the row's
// visual order puts it; an Arabic letter that joins its neighbours carries the form it takes
// among them (drawn alone in its cells, it would show the form it takes alone).
struct RowCell {
    int from, to;
    int column, columns;
    char32_t base;
    bool rightToLeft = false;
    char32_t joinedForm = 0;  // 0: the base as it is
};

// Where each row of a line starts, in units from the line's start: 0 first.
std::vector<int> rowStartsOf(QStringView line, int width);
// The same after an edit of the line, [from, from + removed) now [from, from + added), from its
// starts before: the rows before the edit stay, and once a row starts again where one did
// (moved by the edit) the rest follow the old ones, so a key typed in a long line costs a few
// rows, not the line.
std::vector<int> rowStartsAfterEdit(QStringView line, int width, const std::vector<int>& before,
                                    int from, int removed, int added);
// Whether a line surely takes one row, known at a glance.
bool isOneRow(QStringView line, int width);
// How many rows the line takes; a short line is known at a glance.
int rowCountOf(QStringView line, int width);
// The clusters of one row in the text's order, with their columns (a tab counted from the row's
// start). A row holding right-to-left letters has its cells' columns in the visual order FriBidi
// gives the row read as left to right, as the page draws a cut line: every cell keeps its width.
std::vector<RowCell> cellsOf(QStringView row);
// Columns a character takes on its own (a tab aside).
int cellColumnsOf(char32_t c);

// The rows of every line of a text, with the row a line starts at and the line of a row found
// in microseconds for millions of lines.
class RowIndex {
public:
    void assign(const std::vector<int>& rowsPerLine) { rows_.assign(rowsPerLine); }
    std::int64_t lineCount() const { return rows_.size(); }
    std::int64_t rowCount() const { return rows_.total(); }
    int rowsOf(std::int64_t line) const { return rows_.at(line); }
    void set(std::int64_t line, int rows) { rows_.set(line, rows); }
    // Lines [first, first + removed) become the lines of `rows`.
    void replace(std::int64_t first, std::int64_t removed, const std::vector<int>& rows) {
        rows_.replace(first, removed, rows);
    }
    std::int64_t firstRowOf(std::int64_t line) const { return rows_.sumBefore(line); }
    // The line that holds a row (clamped into the text), and the row's number within it.
    std::int64_t lineOfRow(std::int64_t row, int* rowInLine) const;

private:
    PrefixIndex rows_;
};
