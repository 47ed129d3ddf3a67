#include "windows/editor/clipboardcollection.h"

#include <QColor>

#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "print/printerjob.h"
#include "windows/context.h"
#include "windows/editor/editorfile.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/texts.h"
#include "windows/textview.h"

namespace {

const QString kNothingSelected = QStringLiteral("先に範囲選択して下さい。");
const QString kEmptyForEdit = QStringLiteral("クリップボードは、空です。");
const QString kEmptyForPrint = QStringLiteral("クリップボードが空です");
const QString kPrintQuestion = QStringLiteral("クリップボードの中身を印刷しますか？");
const QString kPrintTitle = QStringLiteral("クリップボード印刷");
const QString kNotAdded = QStringLiteral(
    "クリップボードに書き込めませんでした。選択範囲は追加されていません。\n"
    "他のプログラムがクリップボードを使用中の可能性があります。");
const QString kNotCleared = QStringLiteral(
    "クリップボードを消去できませんでした。\n"
    "他のプログラムがクリップボードを使用中の可能性があります。");

// Whether the clipboard now holds the text; line ends may come back in another form.
bool holds(const Clipboard& clipboard, const QString& text) {
    return fromCrLf(clipboard.text()) == fromCrLf(text);
}

}  // namespace

void Clipadd(WindowContext& app, const QString& selected) {
    if (selected.isEmpty()) {
        app.dialogs().inform(kNothingSelected);
        return;
    }
    Clipboard& clipboard = app.clipboard();
    const QString old = clipboard.text();
    const QString joined = old + QStringLiteral("\r\n") + selected;
    clipboard.clear();
    clipboard.setText(QString());
    clipboard.setText(joined);
    // Another program may hold the clipboard: then put back what it held and say so.
    if (holds(clipboard, joined)) return;
    if (!holds(clipboard, old)) clipboard.setText(old);
    app.dialogs().inform(kNotAdded);
}

void Clipclear(WindowContext& app) {
    Clipboard& clipboard = app.clipboard();
    clipboard.clear();
    clipboard.setText(QString());
    if (!clipboard.text().isEmpty()) app.dialogs().inform(kNotCleared);
}

void Clipedit(WindowContext& app, WorkingWindow from) {
    // No other text while a load, a print job or a text going into the editor lets events run.
    if (app.state.jobRunning) return;
    const QString text = app.clipboard().text();
    if (text.isEmpty()) {
        app.dialogs().inform(kEmptyForEdit);
        return;
    }
    if (const QString refusal = clipboardRefusal(text); !refusal.isEmpty()) {
        app.dialogs().inform(refusal);
        return;
    }
    // The clipboard text takes the editor's place: typed text is asked about first.
    if (app.windows.hasEdit() &&
        app.windows.edit().askAboutChanges() == frmedit::ChangeAnswer::Stay)
        return;
    SharedState& s = app.state;
    s.clipboardSnapshot = text;
    s.editor.open(EditorMode::Clipboard, from);
    frmedit& edit = app.windows.edit();
    edit.setModeLook(TextArrival::Opened);
    edit.show();
    edit.raise();
    edit.activateWindow();
    edit.putText(text);
}

void Clipprint(WindowContext& app) {
    // One printer document at a time: the main print job may be running between its pages.
    if (app.state.jobRunning) return;
    const QString text = app.clipboard().text();
    if (text.isEmpty()) {
        app.dialogs().inform(kEmptyForPrint);
        return;
    }
    if (app.dialogs().message(kPrintQuestion, MsgButtons::OkCancel, MsgIcon::Information,
                              kPrintTitle) != MsgResult::Ok)
        return;
    app.windows.zelv().printTextBlock(text, kClipboardRunTitle);
}
