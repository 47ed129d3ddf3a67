/*
 * Pumps Qt's events; quit() also sets a flag, as exit() does nothing without a running loop.
 */
#include "platform/qt/qteventpump.h"

#include <QCoreApplication>

void QtEventPump::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventPump::quit() {
    quitRequested_ = true;
    QCoreApplication::exit(0);
}
