#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

#include "document/geometry.h"
#include "document/textfile.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "settings/settingsfile.h"
#include "windows/context.h"
#include "windows/editor/editorfile.h"
#include "windows/format.h"
#include "windows/help/frmver.h"
#include "windows/main/formcolorset.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/main/mainsettings.h"

namespace {

const QString kFileDialogTitle = QStringLiteral("テキストファイル選択");
const QString kFileDialogFilter = QStringLiteral(
    "テキストファイル(*.txt,*.doc *.log *.prn)|*.txt;*.doc;*.log;*.prn|すべてのファイル(*.*)|*.*");

const QString kUnfinishedSave = QStringLiteral(
    "の保存は途中で終わっています。\r\n保存する前の内容は、次のファイルに残っています。\r\n");

// A save cut short (the program killed, the machine stopped) may have left a file emptied or
// half written: its backup is named to the user, and left where it is for them to use.
void tellUnfinishedSaves(WindowContext& app) {
    for (const UnfinishedSave& left : takeUnfinishedSaves(savingRecordsFolder(app.programInfo())))
        app.dialogs().inform(left.target + kUnfinishedSave + left.backup);
}

QStringList adjustments() {
    QStringList list;
    for (int n = -10; n <= 10; ++n)
        list << (n > 0 ? QStringLiteral("+%1").arg(n) : QString::number(n));
    return list;
}

void recordPrinterFont(WindowContext& app) {
    // Without a usable printer the printer-dependent font stays unnamed; printing reports the
    // printer's failure when it is tried.
    try {
        app.state.printerFontName = app.printer().fontName();
    } catch (const PrintFailure&) {
    }
}

}  // namespace

void frmzelv::Form_Load() {
    app_.state.settingValues.fill(QString());
    app_.state.settingComments.fill(QString());
    recordPrinterFont(app_);
    app_.state.document.loadedFile.clear();
    app_.windows.ver().lblversion->setText(app_.programInfo().versionComment());
    app_.loadStoredState();
    Formcolorset(app_, app_.state.formColor);
    cmbtype->addItems(paperNames());
    cmbpage->addItems(adjustments());
    readSettingsFile(app_);

    const QString path = app_.programInfo().commandLine();
    if (path.isEmpty())
        show();
    else
        app_.windows.startoption().startWith(path);
    tellUnfinishedSaves(app_);
}

void frmzelv::cmdfileselect_Click() {
    if (app_.state.jobRunning) return;
    // The dialog starts at the file the box names, in its folder, so the user goes on from
    // where they were.
    const QString current = cmbrecentfiles->currentText();
    const QString initialName =
        current.isEmpty() ? QString() : QFileInfo(current).absoluteFilePath();
    const std::optional<QString> chosen =
        app_.dialogs().openFile(kFileDialogTitle, kFileDialogFilter, initialName);
    if (!chosen) return;
    takeChosenFile(nameOnDisk(*chosen));
}

void frmzelv::takeChosenFile(const QString& path) {
    cmbrecentfiles->setEditText(path);

    SharedState& s = app_.state;
    s.document.forgetLines();
    s.linesPerPage = 0;
    s.page.clear();
    s.find.lastPos = 0;

    const std::optional<FileStamp> stamp = fileStamp(path);
    if (stamp) lbldatasize->setText(formatSize(stamp->size));
}
