#include "windows/print/textblock.h"

#include <QComboBox>

#include "platform/printer.h"
#include "windows/print/printerjob.h"
#include "windows/print/printsetup.h"
#include "app/app.h"
#include "windows/main/frmzelv.h"

void printTextDocument(App& app, const QString& text, const QString& title) {
    PrinterJob run(app, title);
    Papersetup(app, app.windows.zelv().cmbtype->currentText());
    Fontsetup(app);
    app.printer().printTextBlock(text);
    app.printer().endDoc();
    // A document the printer refuses is reported to this print, not to the next one.
    run.end();
}
