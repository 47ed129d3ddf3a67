#include <QCloseEvent>

#include "state/app.h"
#include "windows/main/frmzelv.h"

void frmzelv::cmdend_Click() { app_.endProgram(); }

void frmzelv::closeEvent(QCloseEvent* event) {
    event->ignore();
    cmdend_Click();
}
