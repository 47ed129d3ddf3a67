// The main window's drag and drop: a text file dropped anywhere on it is chosen as the file (what
// a drag carries is judged in filedrop.cpp).
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include "windows/context.h"
#include "windows/main/filedrop.h"
#include "windows/main/frmzelv.h"

namespace {

// While a load or a print job runs the file choice is off, and so is the drop.
bool acceptable(const WindowContext& app, const QMimeData* data) {
    return !app.state.jobRunning && data && droppedTextFile(*data);
}

}  // namespace

void frmzelv::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptable(app_, event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmzelv::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptable(app_, event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmzelv::dropEvent(QDropEvent* event) {
    if (!acceptable(app_, event->mimeData())) {
        event->ignore();
        return;
    }
    takeChosenFile(*droppedTextFile(*event->mimeData()));
    event->acceptProposedAction();
}

void frmzelv::editDroppedFile(const QString& path) {
    if (app_.state.jobRunning) return;
    takeChosenFile(path);
    cmdedit_Click();
}
