#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

#include "platform/dialogs.h"
#include "windows/context.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "windows/preview/pageedit.h"
#include "windows/texts.h"

namespace {

const QString kBigFileQuestion =
    QStringLiteral("データサイズが１ＭＢを越えるので、読込に時間がかかります。編集しますか？");

constexpr qint64 kBigFileBytes = 1000000;
// The start of the loaded file tells its line ends well enough.
constexpr qint64 kLineEndSample = 64 << 10;

}  // namespace

namespace {
// The page or the whole file takes the editor's place: typed text is asked about first.
bool editorMayBeReplaced(WindowContext& app) {
    return !app.windows.hasEdit() ||
           app.windows.edit().askAboutChanges() != frmedit::ChangeAnswer::Stay;
}
}  // namespace

void frmpreview::cmdeditpart_Click() {
    // No other text while a load, a print job or a text going into the editor lets events run.
    if (app_.state.jobRunning) return;
    if (!editorMayBeReplaced(app_)) return;
    SharedState& s = app_.state;
    s.editor.open(EditorMode::Page, WorkingWindow::Preview);
    frmedit& editor = app_.windows.edit();
    // A page is saved in the loaded file's encoding and line ends.
    TextFileFormat format{s.document.store.encoding(), s.document.store.hasBom(), LineEnds::CrLf};
    // A regular file only: the loaded name may since have become a pipe, which must not block.
    if (const std::optional<QByteArray> start =
            readRegularFileStart(s.document.loadedFile, kLineEndSample))
        format.lineEnds = detectLineEnds(*start, format.encoding);
    editor.setFileFormat(format);
    editor.setModeLook(TextArrival::Opened);
    editor.show();
    Pageedit(app_, lblnowpage->text());
}

void frmpreview::cmdeditall_Click() {
    if (app_.state.jobRunning) return;
    SharedState& s = app_.state;
    frmzelv& main = app_.windows.zelv();
    const QString name = main.cmbrecentfiles->currentText();
    // The file box was emptied after the load: there is no file to read, and a message about
    // reading a file without a name would name nothing.
    if (name.isEmpty()) {
        app_.dialogs().inform(kNoEditFileMessage);
        return;
    }
    if (!editorMayBeReplaced(app_)) return;
    s.savedMainCaption = main.windowTitle();
    main.setWindowTitle(kLoadingCaption);

    if (fileStamp(name).value_or(FileStamp{}).size > kBigFileBytes &&
        app_.dialogs().message(kBigFileQuestion, MsgButtons::OkCancel, MsgIcon::Information,
                               kLoadTitle) != MsgResult::Ok) {
        main.setWindowTitle(s.savedMainCaption);
        return;
    }
    frmedit& editor = app_.windows.edit();
    QString error;
    if (!editor.loadPlainText(name, &error)) {
        main.setWindowTitle(s.savedMainCaption);
        // Nothing to say when the editor's closing or the program's end stopped it.
        if (!error.isEmpty()) app_.dialogs().inform(error);
        return;
    }
    s.editBuffer = editor.view().text();
    main.setWindowTitle(s.savedMainCaption);

    s.editor.open(EditorMode::WholeFile, WorkingWindow::Preview);
    hide();
    editor.setModeLook(TextArrival::Opened);
    editor.show();
}
