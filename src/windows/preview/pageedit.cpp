#include "windows/preview/pageedit.h"

#include "document/textfile.h"
#include "windows/context.h"
#include "windows/editor/frmedit.h"

namespace {

// Bytes that are no characters are carried into the editor, so that a save of the page writes
// them back as they were.
QString editorLine(const SharedState& state, std::int64_t i) {
    return decodeLineCarrying(state.document.bytes(i), state.document.store.encoding());
}

}  // namespace

QString pageText(const SharedState& state, std::int64_t page) {
    const std::int64_t perPage = state.linesPerPage;
    const std::int64_t first = page * perPage - perPage;
    QString text = editorLine(state, first);
    for (std::int64_t j = first + 1; j <= first + perPage - 1; ++j) {
        if (j >= state.document.totalLines) break;
        text += QStringLiteral("\r\n");
        text += editorLine(state, j);
    }
    return text;
}

void Pageedit(WindowContext& app, const QString& pageNumber) {
    SharedState& s = app.state;
    TextView& view = app.windows.edit().view();
    s.editBuffer.clear();
    view.setText(QString());
    s.editBuffer = pageText(s, pageNumber.trimmed().toLongLong());
    view.setText(s.editBuffer);
}
