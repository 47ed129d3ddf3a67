#include "windows/editor/editrows.h"

#include <algorithm>
#include <numeric>

#include <QChar>

#include "document/textfile.h"
#include "platform/cp932.h"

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

std::vector<RowCell> cellsOf(QStringView row) {
    std::vector<RowCell> cells;
    int column = 0;
    forEachCluster(row, [&](int from, int to, char32_t base) {
        const int w = base == U'\t' ? kTabColumns - column % kTabColumns : cellColumnsOf(base);
        cells.push_back(RowCell{from, to, column, w, base});
        column += w;
        return true;
    });
    return cells;
}

void RowIndex::assign(std::vector<int> rowsPerLine) {
    rows_ = std::move(rowsPerLine);
    sumChunksFrom(0);
}

void RowIndex::sumChunksFrom(std::size_t chunk) {
    chunks_.resize((rows_.size() + kChunk - 1) / kChunk);
    for (std::size_t k = chunk; k < chunks_.size(); ++k) {
        const auto begin = rows_.begin() + static_cast<std::ptrdiff_t>(k * kChunk);
        const auto end =
            rows_.begin() + static_cast<std::ptrdiff_t>(std::min(rows_.size(), (k + 1) * kChunk));
        chunks_[k] = std::accumulate(begin, end, std::int64_t{0});
    }
    total_ = std::accumulate(chunks_.begin(), chunks_.end(), std::int64_t{0});
}

void RowIndex::set(std::int64_t line, int rows) {
    int& now = rows_[static_cast<std::size_t>(line)];
    chunks_[static_cast<std::size_t>(line) / kChunk] += rows - now;
    total_ += rows - now;
    now = rows;
}

void RowIndex::replace(std::int64_t first, std::int64_t removed, const std::vector<int>& rows) {
    if (removed == static_cast<std::int64_t>(rows.size())) {
        for (std::size_t k = 0; k < rows.size(); ++k)
            set(first + static_cast<std::int64_t>(k), rows[k]);
        return;
    }
    const auto at = rows_.erase(rows_.begin() + first, rows_.begin() + first + removed);
    rows_.insert(at, rows.begin(), rows.end());
    sumChunksFrom(static_cast<std::size_t>(first) / kChunk);
}

std::int64_t RowIndex::firstRowOf(std::int64_t line) const {
    const std::size_t chunk = static_cast<std::size_t>(line) / kChunk;
    std::int64_t row = std::accumulate(chunks_.begin(), chunks_.begin() + chunk, std::int64_t{0});
    for (std::size_t k = chunk * kChunk; k < static_cast<std::size_t>(line); ++k) row += rows_[k];
    return row;
}

std::int64_t RowIndex::lineOfRow(std::int64_t row, int* rowInLine) const {
    row = std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(total_ - 1, 0));
    std::size_t k = 0;
    for (; k + 1 < chunks_.size() && row >= chunks_[k]; ++k) row -= chunks_[k];
    std::size_t line = k * kChunk;
    for (; line + 1 < rows_.size() && row >= rows_[line]; ++line) row -= rows_[line];
    if (rowInLine) *rowInLine = static_cast<int>(std::min<std::int64_t>(row, rows_[line] - 1));
    return static_cast<std::int64_t>(line);
}
