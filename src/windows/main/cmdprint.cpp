// 印刷 (cmdprint_Click): the checks, the loading and the print question before the print job.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "document/geometry.h"
#include "platform/dialogs.h"
#include "settings/settingsfile.h"
#include "windows/context.h"
#include "windows/jobscope.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"
#include "windows/main/mainsettings.h"
#include "windows/print/frmstop.h"
#include "windows/texts.h"

namespace {

const QString kNoFont = QStringLiteral("フォントを選択して下さい。");
const QString kMissingEnd = QStringLiteral("は存在しません。処理を終了します。");
const QString kProgress = QStringLiteral("ファイル印刷中.....しばらくお待ち下さい。");
const QString kAskPrintPower = QStringLiteral("プリンタの電源は入ってますか？");
const QString kAskPrintTail = QStringLiteral("を印刷します、よろしいですか？");
const QString kAskPrintTitle = QStringLiteral("印刷処理");

}  // namespace

void frmzelv::cmdprint_Click() {
    if (app_.state.jobRunning) return;
    // Lives to the end of the function, so the print question and the printing itself count as
    // part of the job, and every return releases it.
    JobScope job(app_);
    SharedState& state = app_.state;
    Dialogs& dialogs = app_.dialogs();

    state.useCurrentPrinterSettings = false;
    // Cleared at the start so that a stop asked for during an earlier job does not halt this one.
    state.stopRequested = false;
    app_.windows.stop().lblstop->clear();

    // The font choice is saved before the checks, so it is kept even when printing is then
    // refused.
    state.fontChoice = fontChoiceOf(*this);
    writeSettingsFile(app_);

    const QString path = cmbrecentfiles->currentText();
    if (path.isEmpty()) {
        dialogs.inform(kNoPrintFileMessage);
        return;
    }
    if (!optgo->isChecked() && !optmin->isChecked() && !optizon->isChecked()) {
        dialogs.inform(kNoFont);
        return;
    }
    if (!Filecheck(path)) {
        // Set by frmstartoption::startWith. The main window is hidden in that case, so a plain
        // return is not enough and endProgramOrShow decides what follows.
        if (startedWithFile) {
            dialogs.inform(path + kMissingEnd);
            endProgramOrShow();
            return;
        }
        dialogs.inform(path + kMissingSuffix);
        return;
    }
    const PageSettings settings = pageSettings(*this);
    if (const QString problem = checkPageSettings(settings); !problem.isEmpty()) {
        dialogs.inform(problem);
        return;
    }

    captionBeforeProgress = windowTitle();
    setWindowTitle(kProgress);

    if (!askReuse(app_, path, LoadCommand::Print)) {
        // Only Stop is told apart here: Loadlines gets false where the preview passes its
        // first-50000 choice.
        if (sizeStore(app_, path, LoadCommand::Print) == BigFileChoice::Stop) {
            restoreCaption();
            return;
        }
        if (!computeWidth(settings, state)) {
            dialogs.inform(kWrongPaperMessage);
            restoreCaption();
            return;
        }
        const bool read = Loadlines(app_, path, false, false);
        if (state.ending) return;
        if (!read) {
            restoreCaption();
            return;
        }
    }
    // Outside the block above, unlike the width, so it follows the current settings for a reused
    // document too.
    if (!computeLinesPerPage(settings, state)) {
        dialogs.inform(kWrongPaperMessage);
        restoreCaption();
        return;
    }

    const MsgResult answer =
        dialogs.message(kAskPrintPower + path + kAskPrintTail, MsgButtons::YesNoCancel,
                        MsgIcon::Information, kAskPrintTitle);
    // Cancel and No both skip the printing but part ways after it: Cancel goes on to
    // endProgramOrShow, No just brings the main window forward.
    if (answer == MsgResult::Cancel) {
        restoreCaption();
        endProgramOrShow();
        return;
    }
    if (answer == MsgResult::No) {
        restoreCaption();
        bringToFront();
        return;
    }

    // The progress caption is still set and the JobScope still alive during this call.
    printLoadedDocument(settings.pageNumbers);
}
