#include "state/pagecursor.h"

std::int64_t pageCount(std::int64_t totalLines, std::int64_t linesPerPage) {
    // No page height means nothing to divide into pages (there is no load yet).
    if (linesPerPage <= 0 || totalLines <= 0) return 0;
    return totalLines / linesPerPage + (totalLines % linesPerPage != 0 ? 1 : 0);
}

bool PageCursor::back(std::int64_t linesPerPage) {
    // With no page height (the document was let go when another file was chosen) there is no
    // page before this one.
    if (linesPerPage <= 0 || number_ <= 1 || first_ - linesPerPage < 0) return false;
    first_ -= linesPerPage;
    number_ -= 1;
    return true;
}

bool PageCursor::next(std::int64_t linesPerPage, std::int64_t totalLines) {
    if (first_ + linesPerPage >= totalLines) return false;
    first_ += linesPerPage;
    number_ += 1;
    return true;
}

void PageCursor::last(std::int64_t linesPerPage, std::int64_t totalLines) {
    const std::int64_t count = pageCount(totalLines, linesPerPage);
    at((count > 0 ? count - 1 : 0) * linesPerPage, linesPerPage);
}

void PageCursor::at(std::int64_t firstLine, std::int64_t linesPerPage) {
    first_ = firstLine;
    span_ = linesPerPage;
    number_ = static_cast<std::int32_t>(linesPerPage > 0 ? firstLine / linesPerPage + 1 : 1);
}

void PageCursor::toPageHolding(std::int64_t line, std::int64_t linesPerPage) {
    at(first_ + linesPerPage * ((line - first_) / linesPerPage), linesPerPage);
}

std::int64_t PageCursor::firstLineOf(std::int64_t number, std::int64_t linesPerPage) {
    return (number - 1) * linesPerPage;
}
