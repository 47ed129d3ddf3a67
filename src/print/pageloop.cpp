#include "print/pageloop.h"

#include "document/linestore.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "print/printerjob.h"
#include "print/printsetup.h"

namespace {

const QString kEject = QStringLiteral(".EJECT");

// Line i of the document; empty at and past its end.
QString lineAt(const PrintedLines& lines, std::int64_t i) {
    return (i >= 0 && i < lines.totalLines) ? lines.store.line(i) : QString();
}

enum class HandOn { Done, Stopped, ProgramEnding };

// The pages go on to the printer after their documents end: a page it refused shows only once
// it has been handed on, and would otherwise pass for printed. Handing a long job to a CUPS
// queue takes a while, so events run meanwhile; then the run's job is closed. Once the page
// loop has ended (`stoppable`), 中止 still shows and is meant: none of the job has reached the
// printer yet, so the run is cancelled (the caller's PrinterJob does that as it goes).
HandOn waitForHandOn(const PrintContext& context, const PageLoopHooks& hooks, PrinterJob& run,
                     bool stoppable) {
    constexpr int kPollMs = 10;
    // Events run at least every kPollMs while the last documents are handed on; the wait ends
    // as soon as they are.
    bool handedOn = context.printer.handedOn();
    while (!handedOn && !hooks.ending()) {
        hooks.events.processEvents();
        if (stoppable && hooks.stopRequested()) {
            if (std::optional<PrintFailure> failure = hooks.takeStopFailure()) throw *failure;
            return HandOn::Stopped;
        }
        run.tellNotices();
        handedOn = context.printer.waitHandedOn(kPollMs);
    }
    run.end();
    // The stop button may have met the failure first while events ran.
    if (std::optional<PrintFailure> failure = hooks.takeStopFailure()) throw *failure;
    return hooks.ending() ? HandOn::ProgramEnding : HandOn::Done;
}

PrintOutcome outcomeOf(HandOn handOn, PrintOutcome done) {
    switch (handOn) {
        case HandOn::Done:
            return done;
        case HandOn::Stopped:
            return PrintOutcome::Stopped;
        case HandOn::ProgramEnding:
            return PrintOutcome::ProgramEnding;
    }
    return done;
}

// Prints one page starting at `next`, returning the index after its last line.
std::int64_t printPage(const PrintContext& context, const PrintedLines& lines, std::int64_t next,
                       std::int64_t page) {
    // The margin as the main window holds it after the page start's yield.
    const int marginMillimetres = context.pageStart().settings.marginMillimetres;
    Printer& printer = context.printer;
    for (std::int64_t i = 0; i < lines.linesPerPage; ++i) {
        const QString line = lineAt(lines, next);
        ++next;
        if (line.contains(kEject)) break;
        Marginset(printer, marginMillimetres);
        printer.printLine(line);
    }
    if (lines.pageNumbers) {
        printer.printEmptyLine();
        printer.setCurrentX(printer.pageWidth() / 2);
        printer.printLine(QStringLiteral("- ") + QString::number(page) + QStringLiteral(" -"));
    }
    printer.endDoc();
    return next;
}

// The page loop of one run.
PrintOutcome printPages(const PrintContext& context, const PrintedLines& lines,
                        const PageLoopHooks& hooks, PrinterJob& run) {
    std::int64_t next = 0;
    hooks.showStop();
    std::int64_t page = 1;
    while (next < lines.totalLines) {
        startPrintPage(context);
        hooks.events.processEvents();
        if (hooks.ending()) {
            discardDocument(context.printer);
            // The pages ended so far go on to a printer as they would have; a PDF file of
            // part of the run does not take the run's name.
            run.endUnfinished();
            return PrintOutcome::ProgramEnding;
        }
        if (std::optional<PrintFailure> failure = hooks.takeStopFailure()) throw *failure;
        if (hooks.stopRequested())
            return outcomeOf(waitForHandOn(context, hooks, run, false), PrintOutcome::Stopped);
        hooks.showPage(page);
        next = printPage(context, lines, next, page);
        run.tellNotices();
        ++page;
    }
    return outcomeOf(waitForHandOn(context, hooks, run, true), PrintOutcome::Printed);
}

}  // namespace

PrintOutcome printDocumentRun(const PrintContext& context, const PrintedLines& lines,
                              const QString& title, const PageLoopHooks& hooks) {
    PrinterJob run(context, title);
    return printPages(context, lines, hooks, run);
}

PrintOutcome printLoadedDocument(const PrintContext& context, const PrintedLines& lines,
                                 const QString& title, const PageLoopHooks& hooks) {
    // One run per try: a failure drops what of the run was not printed, and the pages printed
    // again after a refusal are a job of their own.
    return printUnderErrorRule(context,
                               [&] { return printDocumentRun(context, lines, title, hooks); });
}
