#include "print/textblock.h"

#include "platform/printer.h"
#include "print/printerjob.h"

void printTextDocument(const PrintContext& context, const QString& text, const QString& title) {
    PrinterJob run(context, title);
    startPrintPage(context);
    context.printer.printTextBlock(text);
    context.printer.endDoc();
    // A document the printer refuses is reported to this print, not to the next one.
    run.end();
}

PrintOutcome printTextUnderErrorRule(const PrintContext& context, const QString& text,
                                     const QString& title) {
    return printUnderErrorRule(context, [&] {
        printTextDocument(context, text, title);
        return PrintOutcome::Printed;
    });
}
