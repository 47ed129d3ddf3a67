/*
 * Cuts one page out of the loaded document as a range of lines and puts the same text into
 * editBuffer and the editor's view.
 */
#include "windows/preview/pageedit.h"

#include "state/pagecursor.h"
#include "state/pagetext.h"
#include "windows/context.h"
#include "windows/editor/frmedit.h"

void Pageedit(WindowContext& app, const QString& pageNumber) {
    SharedState& s = app.state;
    TextView& view = app.windows.edit().view();
    s.editBuffer.clear();
    view.setText(QString());
    const std::int64_t perPage = s.linesPerPage;
    // Text that is not a number becomes 0 here. With 40 lines per page and a first line of 80, the
    // range below ends at 119.
    const std::int64_t first = PageCursor::firstLineOf(pageNumber.trimmed().toLongLong(), perPage);
    s.editBuffer = pageText(s.document, first, first + perPage - 1, PageTextUse::Editor);
    view.setText(s.editBuffer);
}
