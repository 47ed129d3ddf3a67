#pragma once

#include <QString>

class WindowContext;
struct PrintFailure;

// What the print-error rule leaves an editor or clipboard print path to do.
enum class PrintErrorOutcome {
    Retry,         // 380 answered Yes: useCurrentPrinterSettings = 1, print again
    Stop,          // 380 answered No or Cancel: the path sets its caption back and ends
    ProgramEnded,  // any other failure: the message was shown and the program is ending
};

// The print-error rule as the editor and clipboard paths apply it.
PrintErrorOutcome applyPrintErrorRule(WindowContext& app, const PrintFailure& failure);

// The pieces of the rule that the main print job shares with the other paths.
namespace printerror {

// The question asked for a refused paper size or orientation (Yes, No or Cancel).
enum class RefusalAnswer { Yes, No, Cancel };
RefusalAnswer askRefusedPaper(WindowContext& app);

// The text of the message for any other failure.
QString failureMessage(const PrintFailure& failure);

// Shows that message and ends the program: the print document is discarded and the windows
// are closed. False when the program stays open (the user kept unsaved editor text); the main
// window is then shown again.
bool reportAndEnd(WindowContext& app, const PrintFailure& failure);

// Drops the print document, ignoring a failure to do so: the caller is already handling one.
void discardDocument(WindowContext& app);

// Brings the main window to the front.
void raiseMain(WindowContext& app);

}  // namespace printerror
