/*
 * Prints a text as one run and, in a loop, lets the print-error rule decide whether a failed
 * attempt is repeated.
 */
#include "windows/print/textblock.h"

#include "platform/printer.h"
#include "windows/context.h"
#include "windows/print/printerjob.h"
#include "windows/print/printerror.h"

void printTextDocument(WindowContext& app, const QString& text, const QString& title) {
    // A PrintFailure from any step below leaves through this object's destructor, which cancels
    // the run if end() was not reached.
    PrinterJob run(app, title);
    startPrintPage(app);
    app.printer().printTextBlock(text);
    app.printer().endDoc();
    // A document the printer refuses is reported to this print, not to the next one.
    run.end();
}

TextPrintEnd printTextUnderErrorRule(WindowContext& app, const QString& text,
                                     const QString& title) {
    // Each pass makes a new PrinterJob; the failed one is already destroyed when the error rule
    // asks its question.
    for (;;) {
        try {
            printTextDocument(app, text, title);
            return TextPrintEnd::Printed;
        } catch (const PrintFailure& failure) {
            switch (applyPrintErrorRule(app, failure)) {
                case PrintErrorOutcome::Retry:
                    app.state.useCurrentPrinterSettings = 1;
                    // Leaves only the switch, so the loop prints the text again.
                    break;
                case PrintErrorOutcome::Stop:
                    return TextPrintEnd::Stopped;
                case PrintErrorOutcome::ProgramEnded:
                    return TextPrintEnd::ProgramEnded;
            }
        }
    }
}
