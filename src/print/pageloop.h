#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "print/printerror.h"

class EventPump;
class LineStore;
struct PrintContext;
struct PrintFailure;

// The loaded document as the page loop prints it.
struct PrintedLines {
    const LineStore& store;
    std::int64_t totalLines = 0;
    std::int64_t linesPerPage = 0;
    bool pageNumbers = false;  // "- N -" below every page
};

// The print-cancel dialog and the program around the page loop, as the job sees them between
// its pages. The window layer looks its windows up afresh at every call: another handler may
// have discarded one while the job yielded.
struct PageLoopHooks {
    EventPump& events;
    std::function<void()> showStop;
    // The page now printing, for the dialog's label.
    std::function<void(std::int64_t page)> showPage;
    // 中止 was confirmed; its action has ended the page started last.
    std::function<bool()> stopRequested;
    // A printer failure met by the stop action: it runs inside the job's yield, so it cannot
    // hand the failure on itself.
    std::function<std::optional<PrintFailure>()> takeStopFailure;
    // The program is ending: the job stops at its next yield.
    std::function<bool()> ending;
};

// The main print job from its page loop on, as one print run named `title`: prints every page
// of the document as its own print document (paper and font set up at each page start, left
// margin, ".EJECT" breaks, page numbers when asked), yields once per page so the print-cancel
// dialog can act, and applies the print-error rule to every printer failure. Returns Printed,
// Stopped, Cancelled, EndProgram or ProgramEnding; the window acts on it.
PrintOutcome printLoadedDocument(const PrintContext& context, const PrintedLines& lines,
                                 const QString& title, const PageLoopHooks& hooks);

// One run of the same page loop without the print-error rule: a printer failure leaves it as
// PrintFailure, the run cancelled. For the programs without a window, which report failures
// themselves. Returns Printed, Stopped or ProgramEnding.
PrintOutcome printDocumentRun(const PrintContext& context, const PrintedLines& lines,
                              const QString& title, const PageLoopHooks& hooks);
