/*
 * Searches the cursor's page first, then moves the cursor forward from page to page until the
 * matcher finds a match in a page's text. The overload taking a find state only builds the matcher
 * and passes the rest on.
 */
#include "search/nextmatch.h"

#include "search/linefilter.h"
#include "state/document.h"
#include "state/findstate.h"
#include "state/pagecursor.h"
#include "state/pagetext.h"

QString searchedPageText(const Document& document, const PageCursor& page,
                         std::int64_t linesPerPage) {
    return pageText(document, page.firstLine(), page.firstLine() + linesPerPage - 1,
                    PageTextUse::Preview);
}

std::optional<Match> nextMatch(const Document& document, PageCursor& page,
                               std::int64_t linesPerPage, const Matcher& matcher, qsizetype from) {
    // A page of zero lines would leave the loop below without a way forward.
    if (linesPerPage <= 0) return std::nullopt;
    const std::int64_t total = document.totalLines;
    std::optional<Match> found =
        matcher.find(searchedPageText(document, page, linesPerPage), from);
    // Matches never span lines unless the matcher says so, so the next page with a match can
    // be found straight from the stored lines.
    std::optional<LineFilter> filter;
    while (!found) {
        // Line indexes count from 0: with 40 lines a page and a first line of 80, the search goes
        // on at 120.
        const std::int64_t after = page.firstLine() + linesPerPage;
        if (after >= total) return std::nullopt;
        std::int64_t target = after;
        if (!matcher.spansLines()) {
            if (!filter) filter.emplace(document.store, matcher);
            const std::int64_t hit = filter->firstLine(after, total);
            // Without a hit the last line is the target, so the cursor ends on the last page and
            // the next pass returns nothing.
            target = hit >= 0 ? hit : total - 1;
        }
        page.toPageHolding(target, linesPerPage);
        found = matcher.find(searchedPageText(document, page, linesPerPage), 0);
    }
    return found;
}

std::optional<Match> nextMatch(const Document& document, PageCursor& page,
                               std::int64_t linesPerPage, const FindState& find, qsizetype from) {
    return nextMatch(document, page, linesPerPage, TextMatcher(find.text, find.matchCase),
                     from);
}
