#include "windows/find/stringfind.h"

#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/dialogs.h"
#include "search/matcher.h"
#include "search/nextmatch.h"
#include "windows/context.h"
#include "windows/editor/frmedit.h"
#include "windows/format.h"
#include "windows/preview/frmpreview.h"
#include "windows/textview.h"

namespace {

const QString kNotFoundBefore = QStringLiteral("文字列 ");
const QString kNotFoundAfter = QStringLiteral(" が見つかりません。");
const QString kViewHidden = QStringLiteral("検索する画面が表示されていません。");
constexpr QChar kQuote = QLatin1Char('"');

bool hasSelection(const TextView& view) { return view.hasSelection(); }

void select(TextView& view, const Match& match) {
    view.focus();
    view.setCaret(static_cast<int>(match.offset));
    view.setSelectionLength(static_cast<int>(match.length));
}

void notFound(WindowContext& app) {
    app.dialogs().inform(kNotFoundBefore + kQuote + app.state.find.text + kQuote + kNotFoundAfter);
}

void endStep(SharedState& s, const TextView& view) {
    s.find.lastPos = view.caret();
    s.find.isFirst = false;
}

bool shown(QWidget& window) { return window.isVisible(); }

// Shows the search cursor's page, with lblnowpage. With `keepSame` a preview that already shows
// exactly that text keeps its caret and selection. Returns whether the text was kept.
bool showSearchPage(WindowContext& app, frmpreview& preview, bool keepSame) {
    SharedState& s = app.state;
    preview.lblnowpage->setText(blankNumber(s.page.number()));
    const QString text = searchedPageText(s.document, s.page, s.linesPerPage);
    if (keepSame && preview.view().text() == text) return true;
    preview.view().setText(text);
    return false;
}

void previewStep(WindowContext& app) {
    SharedState& s = app.state;
    frmpreview& preview = app.windows.preview();
    TextView& view = preview.view();
    if (s.linesPerPage <= 0) {
        // Nothing loaded: there is no page to search.
        notFound(app);
        endStep(s, view);
        return;
    }
    // The page shown is searched as a page of whole lines from its first line.
    s.page.at(s.page.firstLine(), s.linesPerPage);
    // A press after a match goes on after it while the preview still shows that page; a new
    // search text, and a page the search moves on to, are searched from the page's first
    // character.
    const std::int64_t first = s.page.firstLine();
    const bool kept = showSearchPage(app, preview, true);
    const int caret = kept && !s.find.isFirst ? view.caret() : 0;
    const bool after = kept && !s.find.isFirst && hasSelection(view) && caret == s.find.lastPos;
    const std::optional<Match> found =
        nextMatch(s.document, s.page, s.linesPerPage, s.find, caret + (after ? 1 : 0));
    if (s.page.firstLine() != first) showSearchPage(app, preview, false);
    if (found)
        select(view, *found);
    else
        notFound(app);
    endStep(s, view);
}

void editorStep(WindowContext& app) {
    SharedState& s = app.state;
    TextView& view = app.windows.edit().view();
    const int caret = view.caret();
    const int step = (!s.find.isFirst && caret == s.find.lastPos) ? 1 : 0;
    const std::optional<Match> found =
        TextMatcher(s.find.text, s.find.matchCase).find(view.text(), caret + step);
    if (found)
        select(view, *found);
    else
        notFound(app);
    endStep(s, view);
}

}  // namespace

void Stringfind(WindowContext& app) {
    SharedState& s = app.state;
    const bool preview = s.editor.working == WorkingWindow::Preview;
    // A load or a print job owns the document and its page variables while it lets events run.
    if (preview && s.jobRunning) return;
    // The dialog outlives the window it searches (a preview hidden by the whole-file edit, an
    // editor not open): say so rather than search a view the user cannot see.
    const bool visible = preview ? app.windows.hasPreview() && shown(app.windows.preview())
                                 : app.windows.hasEdit() && shown(app.windows.edit());
    if (!visible) {
        app.dialogs().inform(kViewHidden);
        return;
    }
    if (preview)
        previewStep(app);
    else
        editorStep(app);
}
