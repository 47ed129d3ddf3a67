#include "windows/print/printjob.h"

#include <QComboBox>
#include <QLabel>
#include <QThread>

#include "app/app.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "print/printsetup.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"
#include "windows/print/frmstop.h"
#include "windows/print/printerjob.h"
#include "windows/print/printerror.h"

namespace {

const QString kPrinting = QStringLiteral(" ページを印刷中");
const QString kEject = QStringLiteral(".EJECT");

void restoreCaption(App& app) { app.windows.zelv().restoreCaption(); }

void hideStop(App& app) {
    if (app.windows.hasStop()) app.windows.stop().hide();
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
    // The margin as the main window holds it after the page start's yield.
    const int marginMillimetres = printSettings(app.windows.zelv()).marginMillimetres;
    SharedState& state = app.state;
    Printer& printer = app.printer();
    for (std::int64_t i = 0; i < state.linesPerPage; ++i) {
        const QString line = state.document.line(next);
        ++next;
        if (line.contains(kEject)) break;
        Marginset(printer, marginMillimetres);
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
    while (next < state.document.totalLines) {
        startPrintPage(app);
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
                endProgramOrShowMain(app);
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
    const QString title = runTitleOf(app.state.document.loadedFile.isEmpty()
                                         ? app.windows.zelv().cmbrecentfiles->currentText()
                                         : app.state.document.loadedFile);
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
                    endProgramOrShowMain(app);
                    if (app.ended()) return;
                }
                hideStop(app);
                restoreCaption(app);
                return;
        }
    }
}

void endProgramOrShowMain(App& app) {
    if (!app.endProgram()) app.windows.zelv().show();
}
