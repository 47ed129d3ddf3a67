// The print paths' hold on the main window: its choices at every page start, the print-cancel
// dialog between pages, and what the window does with the way a print ended.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

#include "print/printerjob.h"
#include "print/pageloop.h"
#include "print/textblock.h"
#include "windows/context.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"
#include "windows/print/frmstop.h"

namespace {

const QString kPrinting = QStringLiteral(" ページを印刷中");

// With no stop window there is nothing to hide, and stop() is not called.
void hideStop(WindowContext& app) {
    if (app.windows.hasStop()) app.windows.stop().hide();
}

}  // namespace

// The callbacks look at the controls and shared state when they are called, not when the context
// is built, so a choice changed during a run can reach a later page start.
PrintContext frmzelv::printContext() {
    return PrintContext{
        app_.printer(),
        app_.dialogs(),
        [&app = app_] {
            return PageStart{printSettings(app.windows.zelv()),
                             app.state.useCurrentPrinterSettings, app.state.printerFontName,
                             QFileInfo(app.state.document.loadedFile).fileName()};
        },
        [&app = app_] { app.state.useCurrentPrinterSettings = true; },
        startedWithFile,
    };
}

// Runs the loaded document through the page loop, then decides from the outcome whether the
// program ends or the window comes back. Outcomes that break share the tail, which hides the stop
// window and restores the caption; those that return skip it.
void frmzelv::printLoadedDocument(bool pageNumbers) {
    WindowContext& app = app_;
    SharedState& state = app.state;
    // Named after the file the pages come from.
    const QString title =
        runTitleOf(state.document.loadedFile.isEmpty() ? cmbrecentfiles->currentText()
                                                       : state.document.loadedFile);
    const PrintContext context = printContext();
    // Windows are looked up afresh at every call: another handler may have discarded one while
    // the job yielded.
    const PageLoopHooks hooks{
        app.eventPump(),
        [&app] { app.windows.stop().show(); },
        [&app](std::int64_t page) {
            app.windows.stop().lblstop->setText(blankNumber(page) + kPrinting);
        },
        [&state] { return state.stopRequested; },
        [&app]() -> std::optional<PrintFailure> {
            // No stop window means no failure to collect.
            if (!app.windows.hasStop()) return std::nullopt;
            return app.windows.stop().takeFailure();
        },
        [&state] { return state.ending; },
    };
    const PrintedLines lines{state.document.store, state.document.totalLines, state.linesPerPage,
                             pageNumbers};

    // The leading :: picks the free function; without it the name would find this member.
    switch (::printLoadedDocument(context, lines, title, hooks)) {
        case PrintOutcome::ProgramEnding:
            // The program is already on its way out, so no window is touched.
            return;
        case PrintOutcome::Printed:
            // A run started with a file ends the program after printing. If the program stays,
            // ended() is false and the tail still runs.
            if (startedWithFile) {
                endProgramOrShow();
                if (app.ended()) return;
            }
            break;
        case PrintOutcome::Stopped:
            break;
        case PrintOutcome::Cancelled:
            if (startedWithFile) {
                // Restored here because the return below skips the tail.
                restoreCaption();
                endProgramOrShow();
                return;
            }
            bringToFront();
            break;
        case PrintOutcome::EndProgram:
            if (app.endProgram()) return;
            show();
            break;
    }
    hideStop(app);
    restoreCaption();
}

// Reduces the print outcome to what the caller needs: ProgramEnded is returned only when
// endProgram() succeeded, and a refused end counts as Stopped with the window shown.
TextPrintEnd frmzelv::printTextBlock(const QString& text, const QString& title) {
    switch (printTextUnderErrorRule(printContext(), text, title)) {
        case PrintOutcome::Printed:
            return TextPrintEnd::Printed;
        case PrintOutcome::Cancelled:
            bringToFront();
            return TextPrintEnd::Stopped;
        case PrintOutcome::EndProgram:
            if (app_.endProgram()) return TextPrintEnd::ProgramEnded;
            show();
            return TextPrintEnd::Stopped;
        case PrintOutcome::Stopped:
        case PrintOutcome::ProgramEnding:
            return TextPrintEnd::Stopped;
    }
    // Each listed outcome has returned above; this covers a value outside them.
    return TextPrintEnd::Stopped;
}

// A false result from endProgram() means the program goes on, so it needs a visible window.
void frmzelv::endProgramOrShow() {
    if (!app_.endProgram()) show();
}

void frmzelv::bringToFront() {
    show();
    raise();
    activateWindow();
}
