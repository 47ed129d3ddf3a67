#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>

#include "document/geometry.h"
#include "document/loading.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "print/frmstop.h"
#include "print/printerjob.h"
#include "print/printerror.h"
#include "print/printjob.h"
#include "print/printsetup.h"
#include "settings/settingsfile.h"
#include "state/app.h"
#include "state/jobscope.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"

namespace {

const QString kNoFile = QStringLiteral("印刷するテキストファイルを選択して下さい。");
const QString kNoFont = QStringLiteral("フォントを選択して下さい。");
const QString kMissing = QStringLiteral("は存在しません。");
const QString kMissingEnd = QStringLiteral("は存在しません。処理を終了します。");
const QString kProgress = QStringLiteral("ファイル印刷中.....しばらくお待ち下さい。");
const QString kWrongPaper = QStringLiteral("用紙選択が間違っています。選択し直して下さい。");
const QString kAskPrintPower = QStringLiteral("プリンタの電源は入ってますか？");
const QString kAskPrintTail = QStringLiteral("を印刷します、よろしいですか？");
const QString kAskPrintTitle = QStringLiteral("印刷処理");
const QString kPrinting = QStringLiteral(" ページを印刷中");
const QString kEject = QStringLiteral(".EJECT");

void restoreCaption(App& app) {
    frmzelv& main = app.windows.zelv();
    main.setWindowTitle(main.captionBeforeProgress);
}

void hideStop(App& app) {
    if (app.windows.hasStop()) app.windows.stop().hide();
}

// Closes the windows and ends the program. When the user keeps the program open over unsaved
// editor text, the main window comes back instead.
void endProgram(App& app) {
    if (!app.endProgram()) app.windows.zelv().show();
}

enum class PagesEnd { Printed, Stopped, Ended };

// The pages go on to the printer after their documents end: a page it refused shows only once
// it has been handed on, and would otherwise pass for printed. Handing a long job to a CUPS
// queue takes a while, so events run meanwhile; then the run's job is closed. False when the
// program is ending.
bool waitForHandOn(App& app, PrinterJob& run) {
    constexpr int kPollMs = 10;
    while (!app.printer().handedOn() && !app.state.ending) {
        app.eventPump().processEvents();
        run.tellNotices();
        QThread::msleep(kPollMs);
    }
    run.end();
    // The stop button may have met the failure first while events ran.
    if (app.windows.hasStop())
        if (std::optional<PrintFailure> failure = app.windows.stop().takeFailure()) throw *failure;
    return !app.state.ending;
}

// Prints one page starting at `next`, returning the index after its last line.
std::int64_t printPage(App& app, std::int64_t next, std::int64_t page, bool pageNumbers) {
    SharedState& state = app.state;
    Printer& printer = app.printer();
    for (std::int64_t i = 0; i < state.linesPerPage; ++i) {
        const QString line = state.line(next);
        ++next;
        if (line.contains(kEject)) break;
        Marginset(app);
        printer.printLine(line);
    }
    if (pageNumbers) {
        printer.printEmptyLine();
        printer.setCurrentX(printer.pageWidth() / 2);
        printer.printLine(QStringLiteral("- ") + QString::number(page) + QStringLiteral(" -"));
    }
    printer.endDoc();
    return next;
}

// The page loop. Windows are looked up afresh after every yield: another handler may have
// discarded one meanwhile.
PagesEnd printPages(App& app, PrinterJob& run, bool pageNumbers) {
    SharedState& state = app.state;
    std::int64_t next = 0;
    app.windows.stop().show();
    std::int64_t page = 1;
    while (next < state.totalLines) {
        Papersetup(app, app.windows.zelv().cmbtype->currentText());
        Fontsetup(app);
        app.eventPump().processEvents();
        if (state.ending) {
            printerror::discardDocument(app);
            // The pages ended so far go on as they would have.
            try {
                run.end();
            } catch (const PrintFailure&) {
            }
            return PagesEnd::Ended;
        }
        if (std::optional<PrintFailure> failure = app.windows.stop().takeFailure()) throw *failure;
        if (state.stopRequested == 1) {
            if (!waitForHandOn(app, run)) return PagesEnd::Ended;
            return PagesEnd::Stopped;
        }
        app.windows.stop().lblstop->setText(blankNumber(page) + kPrinting);
        next = printPage(app, next, page, pageNumbers);
        run.tellNotices();
        ++page;
    }
    if (!waitForHandOn(app, run)) return PagesEnd::Ended;
    return PagesEnd::Printed;
}

// Applies the print-error rule to a failure of the page loop. True when the pages are to be
// printed again.
bool handleFailure(App& app, const PrintFailure& failure) {
    using namespace printerror;
    if (failure.number != kInvalidValueFailure) {
        if (!reportAndEnd(app, failure)) {
            restoreCaption(app);
            hideStop(app);
        }
        return false;
    }
    switch (askRefusedPaper(app)) {
        case RefusalAnswer::Yes:
            app.state.useCurrentPrinterSettings = 1;
            return true;
        case RefusalAnswer::No:
            restoreCaption(app);
            hideStop(app);
            return false;
        case RefusalAnswer::Cancel:
            restoreCaption(app);
            if (app.windows.zelv().startedWithFile == 1) {
                discardDocument(app);
                endProgram(app);
                return false;
            }
            raiseMain(app);
            discardDocument(app);
            hideStop(app);
            return false;
    }
    return false;
}

}  // namespace

void printLoadedDocument(App& app, bool pageNumbers) {
    // Named after the file the pages come from.
    const QString title =
        runTitleOf(app.state.loadedFile.isEmpty() ? app.windows.zelv().cmbrecentfiles->currentText()
                                                  : app.state.loadedFile);
    for (;;) {
        PagesEnd end;
        try {
            // One run per try: a failure drops what of the run was not printed, and the pages
            // printed again after a refusal are a job of their own.
            PrinterJob run(app, title);
            end = printPages(app, run, pageNumbers);
        } catch (const PrintFailure& failure) {
            if (handleFailure(app, failure)) continue;
            return;
        }
        switch (end) {
            case PagesEnd::Ended:
                return;
            case PagesEnd::Stopped:
                hideStop(app);
                restoreCaption(app);
                return;
            case PagesEnd::Printed:
                if (app.windows.zelv().startedWithFile == 1) {
                    endProgram(app);
                    if (app.ended()) return;
                }
                hideStop(app);
                restoreCaption(app);
                return;
        }
    }
}

void frmzelv::cmdprint_Click() {
    if (app_.state.jobRunning) return;
    JobScope job(app_);
    SharedState& state = app_.state;
    Dialogs& dialogs = app_.dialogs();

    state.useCurrentPrinterSettings = 0;
    state.stopRequested = 0;
    app_.windows.stop().lblstop->clear();

    state.fontChoice = fontChoiceOf(*this);
    writeSettingsFile(app_);

    const QString path = cmbrecentfiles->currentText();
    if (path.isEmpty()) {
        dialogs.inform(kNoFile);
        return;
    }
    if (!optgo->isChecked() && !optmin->isChecked() && !optizon->isChecked()) {
        dialogs.inform(kNoFont);
        return;
    }
    if (!Filecheck(path)) {
        if (startedWithFile == 1) {
            dialogs.inform(path + kMissingEnd);
            endProgram(app_);
            return;
        }
        dialogs.inform(path + kMissing);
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
        if (sizeStore(app_, path, LoadCommand::Print) == BigFileChoice::Stop) {
            restoreCaption(app_);
            return;
        }
        if (!computeWidth(settings, state)) {
            dialogs.inform(kWrongPaper);
            restoreCaption(app_);
            return;
        }
        const bool read = Loadlines(app_, path, false, false);
        if (state.ending) return;
        if (!read) {
            restoreCaption(app_);
            return;
        }
    }
    if (!computeLinesPerPage(settings, state)) {
        dialogs.inform(kWrongPaper);
        restoreCaption(app_);
        return;
    }

    const MsgResult answer =
        dialogs.message(kAskPrintPower + path + kAskPrintTail, MsgButtons::YesNoCancel,
                        MsgIcon::Information, kAskPrintTitle);
    if (answer == MsgResult::Cancel) {
        restoreCaption(app_);
        endProgram(app_);
        return;
    }
    if (answer == MsgResult::No) {
        restoreCaption(app_);
        printerror::raiseMain(app_);
        return;
    }

    printLoadedDocument(app_, settings.pageNumbers);
}
