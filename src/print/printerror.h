#pragma once

#include <functional>

#include <QString>

class Printer;
struct PrintContext;
struct PrintFailure;

// How a print path ended; the window that started it acts on it.
enum class PrintOutcome {
    Printed,        // everything went to the printer
    Stopped,        // 中止 between pages, or a refused paper answered No
    Cancelled,      // a refused paper answered Cancel: the print document was discarded
    EndProgram,     // any other failure: reported, the print document discarded; end the program
    ProgramEnding,  // the program began ending while the job yielded: nothing is left to do
};

// The print-error rule around one print of a print path. `print` returns Printed, Stopped or
// ProgramEnding, or throws PrintFailure. A refused paper size or orientation (380) asks whether
// to print with the printer's own paper: Yes keeps the printer's paper and prints again, under
// the rule as well; No stops; Cancel discards the print document. Any other failure is reported
// with its number and the document discarded, for the program to end.
PrintOutcome printUnderErrorRule(const PrintContext& context,
                                 const std::function<PrintOutcome()>& print);

// Drops the print document, ignoring a failure to do so: the caller is already handling one
// or ending.
void discardDocument(Printer& printer);

// The text of the message for a failure other than a refused paper.
QString failureMessage(const PrintFailure& failure);
