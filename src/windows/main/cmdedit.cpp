/*
 * Opens the file named in cmbrecentfiles for editing as a whole. A missing file is created empty
 * after a question, an existing one is loaded, and both paths meet at the end, where the shared
 * buffer, the editor mode and the visible windows change. Every refusal or failure returns before
 * that point, so the mode stays as it was.
 */
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

#include "platform/dialogs.h"
#include "windows/context.h"
#include "windows/editor/editorfile.h"
#include "windows/editor/frmedit.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"
#include "windows/preview/frmpreview.h"
#include "windows/texts.h"

namespace {

const QString kCreateQuestion = QStringLiteral("は存在しません、新規作成しますか？");
const QString kBigFileQuestion =
    QStringLiteral("データサイズが２ＭＢを越えるので、読込に時間がかかります。編集しますか？");
const QString kCannotCreate = QStringLiteral("を作成できませんでした。");

// The comparison is strict: a file of exactly 2000000 bytes loads without the question.
constexpr qint64 kBigFileBytes = 2000000;

}  // namespace

void frmzelv::cmdedit_Click() {
    if (app_.state.jobRunning) return;
    Dialogs& dialogs = app_.dialogs();
    const QString name = cmbrecentfiles->currentText();
    if (name.isEmpty()) {
        dialogs.inform(kNoEditFileMessage);
        return;
    }
    // The file takes the editor's place: typed text is asked about first.
    if (app_.windows.hasEdit() &&
        app_.windows.edit().askAboutChanges() == frmedit::ChangeAnswer::Stay)
        return;

    if (!Filecheck(name)) {
        if (dialogs.message(name + kCreateQuestion, MsgButtons::OkCancel, MsgIcon::Information,
                            kLoadTitle) != MsgResult::Ok)
            return;
        // Stored before the file is made, so the name is kept even when creating it fails.
        app_.saveStoredState(name);
        QString error;
        // Only a new file is created: a name that exists in some other form is never emptied.
        if (!createEmptyFile(name, &error)) {
            dialogs.inform(name + kCannotCreate + QStringLiteral("\r\n") + error);
            return;
        }
        app_.windows.edit().view().setText(QString());
        // A new file has no format of its own, so one left from an earlier file is cleared.
        app_.windows.edit().setFileFormat(std::nullopt);
    } else {
        const qint64 size = fileStamp(name).value_or(FileStamp{}).size;
        lbldatasize->setText(formatSize(size));
        app_.saveStoredState(name);
        // The caption is saved before it is replaced; the refusal below and the end of the load
        // both put it back, the latter before an error is shown.
        captionBeforeProgress = windowTitle();
        setWindowTitle(kLoadingCaption);
        if (size > kBigFileBytes &&
            dialogs.message(kBigFileQuestion, MsgButtons::OkCancel, MsgIcon::Information,
                            kLoadTitle) != MsgResult::Ok) {
            setWindowTitle(captionBeforeProgress);
            return;
        }
        QString error;
        const bool loaded = app_.windows.edit().loadPlainText(name, &error);
        setWindowTitle(captionBeforeProgress);
        if (!loaded) {
            // Nothing to say when the editor's closing or the program's end stopped it.
            if (!error.isEmpty()) dialogs.inform(error);
            return;
        }
    }

    frmedit& editor = app_.windows.edit();
    SharedState& s = app_.state;
    // Taken from the view after loading, so the buffer matches what the editor holds rather than
    // the file's bytes.
    s.editBuffer = editor.view().text();
    if (app_.windows.hasPreview()) app_.windows.preview().hide();
    s.editor.open(EditorMode::WholeFile, WorkingWindow::Editor);
    editor.setModeLook(TextArrival::Opened);
    editor.show();
}
