#include "print/textblock.h"

#include <QComboBox>

#include "platform/printer.h"
#include "print/printerjob.h"
#include "print/printsetup.h"
#include "state/app.h"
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
