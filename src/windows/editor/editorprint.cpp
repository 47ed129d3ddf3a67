#include "platform/dialogs.h"
#include "windows/context.h"
#include "windows/editor/frmedit.h"
#include "windows/texts.h"

namespace {

const QString kQuestion =
    QStringLiteral("編集中の文章を全印刷します。よろしいですか？") + QStringLiteral("\r\n\r\n") +
    QStringLiteral(
        "ただし、この印刷処理では、用紙サイズ、向き、フォントのみ有効となり、左余白、"
        "ページ番号は無効となります。");
const QString kTitle = QStringLiteral("全印刷");

}  // namespace

void frmedit::cmdeditprint_click() {
    // One printer document at a time: the main print job may be running between its pages.
    if (app_.state.jobRunning) return;
    const QString caption = windowTitle();
    if (app_.dialogs().message(kQuestion, MsgButtons::YesNo, MsgIcon::Question, kTitle) !=
        MsgResult::Yes)
        return;
    setWindowTitle(kSelectionPrintingCaption);
    if (printUnderErrorRule(view_.text(), caption)) setWindowTitle(caption);
}
