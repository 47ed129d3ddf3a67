#pragma once

class App;
struct PrintFailure;

// What the print-error rule leaves an editor or clipboard print path to do.
enum class PrintErrorOutcome {
    Retry,         // 380 answered Yes: useCurrentPrinterSettings = 1, print again
    Stop,          // 380 answered No or Cancel: the path sets its caption back and ends
    ProgramEnded,  // any other failure: the message was shown and the program is ending
};

// The print-error rule as the editor and clipboard paths apply it.
PrintErrorOutcome applyPrintErrorRule(App& app, const PrintFailure& failure);
