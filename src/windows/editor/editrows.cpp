#include "windows/editor/editrows.h"

#include <algorithm>

#include <QChar>

#include "document/textfile.h"
#include "platform/cp932.h"
#include "platform/visualorder.h"

namespace {

constexpr int kTabColumns = 8;

// Walks the clusters of a text as clustersOf takes them, from `start` (a cluster's start):
// f(from, to, base), which returns false to stop.
template <class F>
void forEachCluster(QStringView text, F&& f, qsizetype start = 0) {
    cp932::ClusterScan scan;
    const qsizetype n = text.size();
    int from = -1;
    char32_t base = 0;
    for (qsizetype i = start; i < n; ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int at = static_cast<int>(i);
        if (pair) ++i;
        if (!scan.startsCluster(c) && from >= 0) continue;
        if (from >= 0 && !f(from, at, base)) return;
        from = at;
        base = c;
    }
    if (from >= 0) f(from, static_cast<int>(n), base);
}

}  // namespace

int cellColumnsOf(char32_t c) { return isCarriedByte(c) ? 1 : cp932::columnsOf(c); }

namespace {

// The cutter from a row's start: next(start) hears of every later row's start and returns false
// to stop.
template <class Next>
void cutRows(QStringView line, int width, int rowStart, Next&& next) {
    int column = 0;
    forEachCluster(
        line,
        [&](int from, int, char32_t base) {
            int w = base == U'\t' ? kTabColumns - column % kTabColumns : cellColumnsOf(base);
            if (column + w > width && from > rowStart) {
                if (!next(from)) return false;
                rowStart = from;
                column = 0;
                if (base == U'\t') w = kTabColumns;
            }
            column += w;
            return true;
        },
        rowStart);
}

}  // namespace

std::vector<int> rowStartsOf(QStringView line, int width) {
    std::vector<int> starts{0};
    cutRows(line, width, 0, [&](int start) {
        starts.push_back(start);
        return true;
    });
    return starts;
}

std::vector<int> rowStartsAfterEdit(QStringView line, int width, const std::vector<int>& before,
                                    int from, int removed, int added) {
    // The row before the edit's too: a narrower character, or a mark joining the cluster before,
    // may let it take more.
    auto row = std::upper_bound(before.begin(), before.end(), from);
    const std::size_t kept =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, (row - before.begin()) - 1));
    std::vector<int> starts(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(kept));
    const int delta = added - removed;
    // Old starts past the edit, where the new rows may meet them again.
    auto old = std::upper_bound(before.begin(), before.end(), from + removed);
    bool met = false;
    cutRows(line, width, starts.back(), [&](int start) {
        if (start > from + added) {
            while (old != before.end() && *old + delta < start) ++old;
            if (old != before.end() && *old + delta == start) {
                met = true;
                return false;
            }
        }
        starts.push_back(start);
        return true;
    });
    if (met)
        for (; old != before.end(); ++old) starts.push_back(*old + delta);
    return starts;
}

bool isOneRow(QStringView line, int width) {
    // No unit takes more than two columns, or a tab more than eight.
    const qsizetype n = line.size();
    if (n * 2 <= width && (n * kTabColumns <= width || !line.contains(u'\t'))) return true;
    // More columns than every unit counted by itself (a mark, which takes none in its cluster,
    // with its own width; a surrogate with two) the line cannot take.
    const unsigned char* columns = cp932::bmpColumns();
    int most = 0;
    for (const QChar c : line) {
        most += c == QLatin1Char('\t') ? kTabColumns : columns[c.unicode()];
        if (most > width) return false;
    }
    return true;
}

int rowCountOf(QStringView line, int width) {
    if (isOneRow(line, width)) return 1;
    return static_cast<int>(rowStartsOf(line, width).size());
}

namespace {

// The cells' columns in visual order, one base a cell (the marks of a cluster move with it),
// and the presentation forms of Arabic letters as they join their neighbours in the text
// (no ligatures: every letter keeps its cell).
void toVisualOrder(std::vector<RowCell>& cells) {
    std::vector<char32_t> bases;
    bases.reserve(cells.size());
    for (const RowCell& c : cells) bases.push_back(c.base);
    const VisualOrder order = visualOrderOf(bases);
    int column = 0;
    for (int logical : order.visualToLogical) {
        const auto i = static_cast<std::size_t>(logical);
        RowCell& c = cells[i];
        c.column = column;
        column += c.columns;
        c.rightToLeft = order.rightToLeft[i];
        if (order.joinedForms[i] != c.base) c.joinedForm = order.joinedForms[i];
    }
}

}  // namespace

std::vector<RowCell> cellsOf(QStringView row) {
    std::vector<RowCell> cells;
    int column = 0;
    bool rightToLeft = false;
    forEachCluster(row, [&](int from, int to, char32_t base) {
        const int w = base == U'\t' ? kTabColumns - column % kTabColumns : cellColumnsOf(base);
        cells.push_back(RowCell{from, to, column, w, base});
        rightToLeft = rightToLeft || isRightToLeftLetter(base);
        column += w;
        return true;
    });
    if (rightToLeft) toVisualOrder(cells);
    return cells;
}

std::int64_t RowIndex::lineOfRow(std::int64_t row, int* rowInLine) const {
    row = std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(rows_.total() - 1, 0));
    std::int64_t within = 0;
    const std::int64_t line = rows_.find(row, &within);
    if (rowInLine)
        *rowInLine = static_cast<int>(std::clamp<std::int64_t>(within, 0, rows_.at(line) - 1));
    return line;
}
