#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "windows/context.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"
#include "windows/main/filedrop.h"
#include "windows/main/frmzelv.h"

void frmedit::dragEnterEvent(QDragEnterEvent* event) { fileDragEvent(event); }

void frmedit::dragMoveEvent(QDragMoveEvent* event) { fileDragEvent(event); }

void frmedit::dropEvent(QDropEvent* event) { fileDragEvent(event); }

bool frmedit::fileDragEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const QMimeData* data = drag->mimeData();
    // Text dragged without files is the box's own business: it is inserted where dropped.
    if (!data || !data->hasUrls()) return false;
    const std::optional<QString> file =
        app_.state.jobRunning ? std::nullopt : droppedTextFile(*data);
    if (!file) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (type != QEvent::Drop) return true;
    // The file takes the box's place: typed text is asked about first, before anything changes.
    // A no there is the answer for this text; the open then asks nothing more.
    WindowContext& app = app_;
    const ChangeAnswer answer = askAboutChanges();
    if (answer == ChangeAnswer::Stay) return true;
    if (answer == ChangeAnswer::NotSaved) rchtext->setModified(false);
    // The open may discard and remake this window: nothing of it is used afterwards.
    app.windows.zelv().editDroppedFile(*file);
    return true;
}
