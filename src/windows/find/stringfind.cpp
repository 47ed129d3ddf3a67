#include "windows/find/stringfind.h"

#include <optional>

#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/dialogs.h"
#include "state/pagetext.h"
#include "windows/context.h"
#include "windows/editor/frmedit.h"
#include "windows/find/linematch.h"
#include "windows/format.h"
#include "windows/preview/frmpreview.h"
#include "windows/textview.h"

namespace {

const QString kNotFoundBefore = QStringLiteral("文字列 ");
const QString kNotFoundAfter = QStringLiteral(" が見つかりません。");
const QString kViewHidden = QStringLiteral("検索する画面が表示されていません。");
constexpr QChar kQuote = QLatin1Char('"');

bool hasSelection(const TextView& view) { return view.hasSelection(); }

int findFrom(const QString& text, const SharedState& s, int start) {
    if (start > text.size()) return -1;
    if (s.find.matchCase != 0) return static_cast<int>(text.indexOf(s.find.text, start));
    return static_cast<int>(foldUpper(text).indexOf(foldUpper(s.find.text), start));
}

void select(TextView& view, int offset, int length) {
    view.focus();
    view.setCaret(offset);
    view.setSelectionLength(length);
}

void notFound(WindowContext& app) {
    app.dialogs().inform(kNotFoundBefore + kQuote + app.state.find.text + kQuote + kNotFoundAfter);
}

void endStep(SharedState& s, const TextView& view) {
    s.find.lastPos = view.caret();
    s.find.isFirst = false;
}

bool shown(QWidget& window) { return window.isVisible(); }

// Shows the page from `first` for searching, with the page variables and lblnowpage. With
// `keepSame` a preview that already shows exactly that text keeps its caret and selection.
// Returns whether the text was kept.
bool showSearchPage(WindowContext& app, frmpreview& preview, std::int64_t first, bool keepSame) {
    SharedState& s = app.state;
    s.page.at(first, s.linesPerPage);
    preview.lblnowpage->setText(blankNumber(s.page.number()));
    // The page as the search sees it: its lines without the margin blanks.
    const QString text =
        pageText(s.document, first, first + s.linesPerPage - 1, PageTextUse::Preview);
    if (keepSame && preview.view().text() == text) return true;
    preview.view().setText(text);
    return false;
}

// The first line of the last page the page-by-page search would reach from `first`.
std::int64_t lastPageFrom(std::int64_t first, std::int64_t lines, std::int64_t total) {
    return first + lines * ((total - first - 1) / lines);
}

void previewStep(WindowContext& app) {
    SharedState& s = app.state;
    frmpreview& preview = app.windows.preview();
    TextView& view = preview.view();
    const std::int64_t lines = s.linesPerPage;
    if (lines <= 0) {
        // Nothing loaded: there is no page to search.
        notFound(app);
        endStep(s, view);
        return;
    }
    std::int64_t first = s.page.firstLine();
    // A press after a match goes on after it while the preview still shows that page; a new
    // search text, and a page the search moves on to, are searched from the page's first
    // character.
    const bool kept = showSearchPage(app, preview, first, true);
    const int caret = kept && !s.find.isFirst ? view.caret() : 0;
    const bool after = kept && !s.find.isFirst && hasSelection(view) && caret == s.find.lastPos;
    int found = findFrom(view.text(), s, caret + (after ? 1 : 0));

    // Matches never span lines unless the search string holds a line break, so the next page
    // with a match can be found straight from the stored lines.
    const bool jump =
        !s.find.text.contains(QLatin1Char('\r')) && !s.find.text.contains(QLatin1Char('\n'));
    std::optional<LineMatcher> matcher;
    while (found < 0) {
        if (first + lines >= s.document.totalLines) {
            notFound(app);
            endStep(s, view);
            return;
        }
        if (jump) {
            if (!matcher) matcher.emplace(s.document.store, s.find.text, s.find.matchCase != 0);
            const std::int64_t hit = matcher->firstLine(first + lines, s.document.totalLines);
            first = hit >= 0 ? first + lines * ((hit - first) / lines)
                             : lastPageFrom(first, lines, s.document.totalLines);
        } else {
            first += lines;
        }
        showSearchPage(app, preview, first, false);
        found = findFrom(view.text(), s, 0);
    }
    select(view, found, static_cast<int>(s.find.text.size()));
    endStep(s, view);
}

void editorStep(WindowContext& app) {
    SharedState& s = app.state;
    TextView& view = app.windows.edit().view();
    const int caret = view.caret();
    const int step = (!s.find.isFirst && caret == s.find.lastPos) ? 1 : 0;
    const int found = findFrom(view.text(), s, caret + step);
    if (found < 0)
        notFound(app);
    else
        select(view, found, static_cast<int>(s.find.text.size()));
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
