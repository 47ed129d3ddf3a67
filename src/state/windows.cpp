#include "state/windows.h"

#include <QWidget>
#include <QWindow>

#include "settings/storedstate.h"

#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmhelp.h"
#include "windows/help/frmver.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "print/frmstop.h"

namespace {

// A window has a place of its own once it has been on the screen (it then has a native window).
bool everShown(const QWidget* w) { return w && w->windowHandle(); }

void moveFrameTo(QWidget& w, QPoint frameTopLeft) {
    // A top-level widget's position is its frame's: move() places the frame, and on X11 the
    // window manager is asked to put the frame (not the client area) there.
    w.move(ontoNearestScreen(frameTopLeft, w.frameGeometry().size()));
}

}  // namespace

template <class W>
W& Windows::obtain(W*& slot, WindowId id) {
    if (!slot) {
        slot = new W(app_);
        if (const std::optional<QPoint>& p = places_[static_cast<int>(id)]) moveFrameTo(*slot, *p);
    }
    return *slot;
}

template <class W>
void Windows::discard(W*& slot, WindowId id) {
    if (!slot) return;
    W* w = slot;
    slot = nullptr;
    if (everShown(w)) places_[static_cast<int>(id)] = w->pos();
    w->hide();
    w->deleteLater();
}

Windows::Windows(App& app) : app_(app) {}

Windows::~Windows() {
    // At the end of a run nothing of ours is on the stack any more: delete at once.
    delete ver_;
    delete help_;
    delete startoption_;
    delete stop_;
    delete find_;
    delete edit_;
    delete preview_;
    delete zelv_;
}

frmzelv& Windows::zelv() { return obtain(zelv_, WindowId::Zelv); }
frmpreview& Windows::preview() { return obtain(preview_, WindowId::Preview); }
frmedit& Windows::edit() { return obtain(edit_, WindowId::Edit); }
frmFind& Windows::find() { return obtain(find_, WindowId::Find); }
frmstop& Windows::stop() { return obtain(stop_, WindowId::Stop); }
frmstartoption& Windows::startoption() { return obtain(startoption_, WindowId::Startoption); }
frmhelp& Windows::help() { return obtain(help_, WindowId::Help); }
frmver& Windows::ver() { return obtain(ver_, WindowId::Ver); }

void Windows::discardZelv() { discard(zelv_, WindowId::Zelv); }
void Windows::discardPreview() { discard(preview_, WindowId::Preview); }
void Windows::discardEdit() { discard(edit_, WindowId::Edit); }
void Windows::discardFind() { discard(find_, WindowId::Find); }
void Windows::discardStop() { discard(stop_, WindowId::Stop); }
void Windows::discardStartoption() { discard(startoption_, WindowId::Startoption); }
void Windows::discardHelp() { discard(help_, WindowId::Help); }
void Windows::discardVer() { discard(ver_, WindowId::Ver); }

void Windows::hideAll() {
    QWidget* all[] = {ver_, help_, startoption_, stop_, find_, edit_, preview_, zelv_};
    for (QWidget* w : all)
        if (w) w->hide();
}

QWidget* Windows::existing(WindowId id) const {
    switch (id) {
        case WindowId::Zelv: return zelv_;
        case WindowId::Preview: return preview_;
        case WindowId::Edit: return edit_;
        case WindowId::Find: return find_;
        case WindowId::Stop: return stop_;
        case WindowId::Startoption: return startoption_;
        case WindowId::Help: return help_;
        case WindowId::Ver: return ver_;
    }
    return nullptr;
}

std::optional<QPoint> Windows::place(WindowId id) const {
    const QWidget* w = existing(id);
    if (everShown(w)) return w->pos();
    return places_[static_cast<int>(id)];
}

void Windows::setPlace(WindowId id, QPoint frameTopLeft) {
    places_[static_cast<int>(id)] = frameTopLeft;
    QWidget* w = existing(id);
    if (w && !everShown(w)) moveFrameTo(*w, frameTopLeft);
}
