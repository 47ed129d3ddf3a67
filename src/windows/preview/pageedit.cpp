#include "windows/preview/pageedit.h"

#include "state/app.h"
#include "windows/editor/frmedit.h"

QString pageText(const SharedState& state, std::int64_t page) {
    const std::int64_t perPage = state.linesPerPage;
    const std::int64_t first = page * perPage - perPage;
    QString text = state.line(first);
    for (std::int64_t j = first + 1; j <= first + perPage - 1; ++j) {
        if (j >= state.totalLines) break;
        text += QStringLiteral("\r\n");
        text += state.line(j);
    }
    return text;
}

void Pageedit(App& app, const QString& pageNumber) {
    SharedState& s = app.state;
    TextView& view = app.windows.edit().view();
    s.editBuffer.clear();
    view.setText(QString());
    s.editBuffer = pageText(s, pageNumber.trimmed().toLongLong());
    view.setText(s.editBuffer);
}
