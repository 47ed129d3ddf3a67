#pragma once

#include <cstdint>

// Pages of a document: 0 lines make 0 pages, 1 to linesPerPage lines one page, and so on; no
// page height makes 0 pages.
std::int64_t pageCount(std::int64_t totalLines, std::int64_t linesPerPage);

// The page the preview is on: its first and last line and its number. Page n holds lines
// (n - 1) * linesPerPage to n * linesPerPage - 1; the last page may reach past the document.
class PageCursor {
public:
    std::int64_t firstLine() const { return first_; }
    std::int64_t lastLine() const { return first_ + span_ - 1; }
    std::int32_t number() const { return number_; }

    // No page at all: nothing is loaded.
    void clear() { *this = PageCursor(); }
    // Page 1 (先頭).
    void first(std::int64_t linesPerPage) { at(0, linesPerPage); }
    // The page before (↑), the same number of lines further up; false on page 1, where the
    // cursor stays.
    bool back(std::int64_t linesPerPage);
    // The page after (↓); false on the page holding the last line, where the cursor stays.
    bool next(std::int64_t linesPerPage, std::int64_t totalLines);
    // The last page (最後); page 1 of an empty document.
    void last(std::int64_t linesPerPage, std::int64_t totalLines);
    // The page that starts at `firstLine`, a multiple of linesPerPage.
    void at(std::int64_t firstLine, std::int64_t linesPerPage);
    // The page holding `line` (at or after this page's first line), whole pages on from this
    // one, as the search moves on.
    void toPageHolding(std::int64_t line, std::int64_t linesPerPage);

    // The first line of page `number` (1 is the first page).
    static std::int64_t firstLineOf(std::int64_t number, std::int64_t linesPerPage);

private:
    std::int64_t first_ = 0;
    std::int64_t span_ = 1;  // lastLine - firstLine + 1
    std::int32_t number_ = 0;
};
