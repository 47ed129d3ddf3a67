/*
 * Opens the preview's contents at page one of the loaded document. Totals, margin and page cursor
 * are set in shared state and labels before showPage() draws from them.
 */
#include <QLabel>
#include <QTextEdit>

#include "document/encoding.h"
#include "windows/context.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "windows/texts.h"

namespace {

const QString kOnlyTheLoadedPart = QStringLiteral("以上");

}  // namespace

void frmzelv::Readfileshow() {
    SharedState& s = app_.state;
    frmpreview& preview = app_.windows.preview();
    preview.lbltotal->setText(blankNumber(pageCount(s.document.totalLines, s.linesPerPage)));
    preview.lbldata50000->setText(s.document.loadTruncated ? kOnlyTheLoadedPart : QString());
    // showPage() passes this to the page text, so it is set first: 4 gives four spaces, zero or
    // less gives none.
    s.marginPad = s.leftMarginChars > 0 ? QString(s.leftMarginChars, QLatin1Char(' ')) : QString();
    s.page.first(s.linesPerPage);
    preview.showPage();
    // Which encoding the file was read in, where it changes no text of the window.
    preview.txtpreview->setToolTip(
        kEncodingLabel +
        encoding::displayName(s.document.store.encoding(), s.document.store.hasBom()));
    setWindowTitle(captionBeforeProgress);
}
