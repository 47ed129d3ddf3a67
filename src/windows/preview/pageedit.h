#pragma once

#include <cstdint>

#include <QString>

class WindowContext;
struct SharedState;

// Puts the page with the given number (decimal text) into the editor and editBuffer.
void Pageedit(WindowContext& app, const QString& pageNumber);

// The text of page `page` for the editor: its lines joined by CR LF, without margin blanks and
// without a break after the last line; lines past the end of the document are left out, but
// the first line is always taken.
QString pageText(const SharedState& state, std::int64_t page);
