#pragma once

#include <cstdint>
#include <optional>

#include "search/matcher.h"

struct Document;
struct FindState;
class PageCursor;

// The text of the cursor's page as the preview search reads it: its lines without the margin
// blanks, each ended by CR LF.
QString searchedPageText(const Document& document, const PageCursor& page,
                         std::int64_t linesPerPage);

// The preview's search step (Stringfind): the first match at or after `from` in the text of the
// cursor's page, else on the pages after it, up to the last page. The cursor is moved to the
// page the search ends on, the match's page or, when there is none, the last page. Pages
// without a match are skipped by the stored bytes unless a match may span lines.
std::optional<Match> nextMatch(const Document& document, PageCursor& page,
                               std::int64_t linesPerPage, const Matcher& matcher, qsizetype from);

// The same with the find window's rule for the find state's text and letter case.
std::optional<Match> nextMatch(const Document& document, PageCursor& page,
                               std::int64_t linesPerPage, const FindState& find, qsizetype from);
