#include <QComboBox>
#include <QFileInfo>

#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "print/printerjob.h"
#include "windows/context.h"
#include "windows/editor/editbox.h"
#include "windows/editor/editorfile.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"
#include "windows/texts.h"

namespace {

const QString kFileTitle = QStringLiteral("保存ファイル名");
const QString kFileFilter = QStringLiteral("すべてのファイル(*.*)|*.*");
const QString kOverwriteQuestion = QStringLiteral("は既に存在します。上書きしますか？");
const QString kOverwriteTitle = QStringLiteral("上書確認");
const QString kChangedOnDiskQuestion =
    QStringLiteral("は読み込んだ後に他で変更されています。上書きしますか？");
const QString kChangedOnDiskTitle = QStringLiteral("変更確認");
const QString kSavingCaption = QStringLiteral("ただいま保存中.......");
const QString kWriteFailed = QStringLiteral("に保存できませんでした。");
const QString kUnencodableQuestion = QStringLiteral(
    "シフトJIS（CP932）で表せない文字が含まれています。UTF-8で保存しますか？\r\n"
    "（キャンセルを押すと保存しません。）");
const QString kUnencodableTitle = QStringLiteral("文字コード確認");

const QString kNoSelection = QStringLiteral("先に印刷範囲を選択して下さい。");
const QString kPrintQuestion = QStringLiteral("選択範囲を印刷しますか？");
const QString kPrintTitle = QStringLiteral("選択範囲印刷");
const QString kWriteQuestion = QStringLiteral("印刷完了、選択範囲をファイルに書込しますか？");
const QString kWriteTitle = QStringLiteral("選択範囲書込");

const QString kCrLf = QStringLiteral("\r\n");

// Filecheck refuses names with "*" or "?", which Linux file names may hold: an existing file of
// such a name is still asked about before it is replaced.
bool targetExists(const QString& name) {
    const QFileInfo info(name);
    return Filecheck(name) || (info.exists() && !info.isDir());
}

// Whether name is the file the text was read from (or last written to) and it changed since.
bool changedOnDisk(const QString& name, const TextFileFormat& format) {
    if (!format.origin || QFileInfo(name).absoluteFilePath() != format.origin->path) return false;
    const std::optional<FileStamp> now = fileStamp(name);
    return now && *now != format.origin->stamp;
}

// The save dialog's start for a text that is not the named file itself (a page, a selection):
// that file's folder with no name, so that Enter never replaces the file with a part of it.
QString emptyNameBeside(const QString& file) {
    if (file.isEmpty()) return QString();
    return QFileInfo(file).absolutePath() + QLatin1Char('/');
}

}  // namespace

QString savingRecordsFolder(const ProgramInfo& info) {
    if (info.userConfigDir().isEmpty()) return QString();
    return info.userConfigDir() + QStringLiteral("/saving");
}

void frmedit::cmdsave_Click() { saveText(); }

bool frmedit::saveText() {
    SharedState& s = app_.state;
    const QString caption = windowTitle();
    const bool clipboardText = s.editor.showsClipboard();
    const QString fileName = app_.windows.zelv().cmbrecentfiles->currentText();
    QString initialName = fileName;
    if (clipboardText) initialName.clear();
    if (s.editor.mode == EditorMode::Page)
        initialName =
            emptyNameBeside(s.document.loadedFile.isEmpty() ? fileName : s.document.loadedFile);
    const QString text = view_.text();
    // Clipboard text is a new text; a file or page keeps the format it was read in.
    const std::optional<TextFileFormat> written =
        writeToChosenFile(text, initialName, caption, clipboardText ? std::nullopt : fileFormat_);
    if (!written) return false;
    // A text that had to become UTF-8 is UTF-8 from now on.
    if (!clipboardText) setFileFormat(*written);
    // What was saved is the text the editor comes back to (the wrap toggle, the way back from a
    // clipboard edit): an older text would be saved over it without a word.
    (clipboardText ? s.clipboardSnapshot : s.editBuffer) = text;
    rchtext->setModified(false);
    return true;
}

std::optional<TextFileFormat> frmedit::writeToChosenFile(
    const QString& text, const QString& initialName, const QString& captionBack,
    const std::optional<TextFileFormat>& format) {
    Dialogs& dialogs = app_.dialogs();
    TextFileFormat target = format.value_or(TextFileFormat{});
    bool encodable = true;
    QByteArray bytes = encodeText(text, target, &encodable);
    // Characters code page 932 cannot hold would be lost: the user may have the text written
    // in UTF-8 instead (same line ends, no byte-order mark), or not at all.
    if (!encodable) {
        if (dialogs.message(kUnencodableQuestion, MsgButtons::OkCancel, MsgIcon::Exclamation,
                            kUnencodableTitle) != MsgResult::Ok)
            return std::nullopt;
        target.encoding = TextEncoding::Utf8;
        target.bom = false;
        bytes = encodeText(text, target);
    }

    const std::optional<QString> name = dialogs.saveFile(kFileTitle, kFileFilter, initialName);
    if (!name) return std::nullopt;
    if (targetExists(*name) &&
        dialogs.message(*name + kOverwriteQuestion, MsgButtons::OkCancel, MsgIcon::Information,
                        kOverwriteTitle) != MsgResult::Ok)
        return std::nullopt;

    if (changedOnDisk(*name, target) &&
        dialogs.message(*name + kChangedOnDiskQuestion, MsgButtons::OkCancel, MsgIcon::Exclamation,
                        kChangedOnDiskTitle) != MsgResult::Ok)
        return std::nullopt;

    setWindowTitle(kSavingCaption);
    QString error;
    const bool written = writeFileSafely(*name, bytes, &error, LinkRule::Follow,
                                         savingRecordsFolder(app_.programInfo()));
    setWindowTitle(captionBack);
    if (!written) {
        dialogs.inform(*name + kWriteFailed + kCrLf + error);
        return std::nullopt;
    }
    return writtenFormat(*name, bytes, target);
}

QString frmedit::printRunTitle() const {
    if (app_.state.editor.showsClipboard()) return kClipboardRunTitle;
    return runTitleOf(app_.windows.zelv().cmbrecentfiles->currentText());
}

bool frmedit::printUnderErrorRule(const QString& text, const QString& captionBack) {
    switch (app_.windows.zelv().printTextBlock(text, printRunTitle())) {
        case TextPrintEnd::Printed:
            return true;
        case TextPrintEnd::Stopped:
            setWindowTitle(captionBack);
            return false;
        case TextPrintEnd::ProgramEnded:
            return false;
    }
    return false;
}

void frmedit::cmdselectprint_Click() {
    // One printer document at a time: the main print job may be running between its pages.
    if (app_.state.jobRunning) return;
    Dialogs& dialogs = app_.dialogs();
    const QString caption = windowTitle();
    const QString selected = view_.selectedText();
    if (selected.isEmpty()) {
        dialogs.inform(kNoSelection);
        return;
    }
    if (dialogs.message(kPrintQuestion, MsgButtons::OkCancel, MsgIcon::Information, kPrintTitle) !=
        MsgResult::Ok)
        return;
    setWindowTitle(kSelectionPrintingCaption);

    Clipboard& clipboard = app_.clipboard();
    clipboard.clear();
    clipboard.setText(selected);
    const QString text = clipboard.text();

    if (!printUnderErrorRule(text, caption)) return;
    setWindowTitle(caption);

    if (dialogs.message(kWriteQuestion, MsgButtons::OkCancel, MsgIcon::Information, kWriteTitle) !=
        MsgResult::Ok)
        return;
    // A selection is a new text.
    const QString source = app_.state.editor.showsClipboard()
                               ? QString()
                               : app_.windows.zelv().cmbrecentfiles->currentText();
    writeToChosenFile(text + kCrLf, emptyNameBeside(source), caption, std::nullopt);
}
