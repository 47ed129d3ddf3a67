#include "windows/print/textblock.h"

#include "app/app.h"
#include "platform/printer.h"
#include "windows/print/printerjob.h"

void printTextDocument(App& app, const QString& text, const QString& title) {
    PrinterJob run(app, title);
    startPrintPage(app);
    app.printer().printTextBlock(text);
    app.printer().endDoc();
    // A document the printer refuses is reported to this print, not to the next one.
    run.end();
}
