#include "windows/registry.h"

#include <utility>

#include <QEvent>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmhelp.h"
#include "windows/help/frmver.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "windows/print/frmstop.h"
#include "windows/screenfit.h"

namespace {

// A window has a place of its own once it has been on the screen (it then has a native window).
bool everShown(const QWidget* w) { return w && w->windowHandle(); }

// A top-level widget's position is its frame's, but on X11 the frame's extents are known only
// once the window manager has framed the mapped window, so the first placement puts the client
// area where the frame belongs. Once the window is shown and its frame known, the client area
// is moved by the frame's extents so that the frame lands on the place, kept onto a screen with
// the frame's real size.
class FramePlacement : public QObject {
public:
    // `showing`: made while the window's Show event is delivered, too late to wait for it.
    FramePlacement(QWidget& window, QPoint wanted, bool showing = false)
        : QObject(&window), window_(window), wanted_(wanted) {
        poll_.setInterval(25);
        connect(&poll_, &QTimer::timeout, this, &FramePlacement::settle);
        if (showing)
            poll_.start();
        else
            window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            window_.removeEventFilter(this);
            poll_.start();
        }
        return false;
    }

private:
    void settle() {
        QWindow* handle = window_.windowHandle();
        const QMargins frame = handle ? handle->frameMargins() : QMargins();
        const bool timedOut = ++waited_ >= kMaxWaits;
        // While the window manager frames the window its extents may first come without the
        // title bar: wait until they have stood still for a few polls. Without a frame after a
        // while (no window manager, or one that draws none) the placement already stands.
        if (frame != lastFrame_) {
            lastFrame_ = frame;
            steady_ = 0;
        }
        if (!timedOut && (frame.isNull() || ++steady_ < kSteadyPolls)) return;
        if (handle) {
            const QSize frameSize = window_.size().grownBy(frame);
            const QPoint place = ontoNearestScreen(wanted_, frameSize);
            // A move of our own made before the frame was known may still reach the window
            // manager after this one: look again until the frame stays on its place.
            if (handle->framePosition() != place && moves_ < kMaxMoves) {
                handle->setPosition(place + QPoint(frame.left(), frame.top()));
                ++moves_;
                steady_ = 0;
                if (!timedOut) return;
            }
        }
        poll_.stop();
        deleteLater();
    }

    static constexpr int kMaxWaits = 80;  // two seconds
    static constexpr int kSteadyPolls = 3;
    static constexpr int kMaxMoves = 3;
    QWidget& window_;
    QPoint wanted_;
    QTimer poll_;
    QMargins lastFrame_;
    int waited_ = 0;
    int steady_ = 0;
    int moves_ = 0;
};

void moveFrameTo(QWidget& w, QPoint frameTopLeft, bool showing = false) {
    w.move(ontoNearestScreen(frameTopLeft, w.frameGeometry().size()));
    new FramePlacement(w, frameTopLeft, showing);
}

// A window the program hides and shows again would be placed anew by the window manager, as a
// window that never asked for a place: shown again, it asks for the place it was hidden at.
class HiddenPlace : public QObject {
public:
    explicit HiddenPlace(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->spontaneous()) return false;
        if (event->type() == QEvent::Hide && everShown(&window_)) left_ = window_.pos();
        // Delivered before the window is mapped: the place goes with the mapping.
        if (event->type() == QEvent::Show && left_)
            moveFrameTo(window_, *std::exchange(left_, {}), true);
        return false;
    }

private:
    QWidget& window_;
    std::optional<QPoint> left_;
};

}  // namespace

template <class W>
W& Windows::obtain(W*& slot, WindowId id) {
    if (!slot) {
        slot = new W(app_);
        keepOnScreen(*slot);
        new HiddenPlace(*slot);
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

Windows::Windows(WindowContext& app) : app_(app) {}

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
        case WindowId::Zelv:
            return zelv_;
        case WindowId::Preview:
            return preview_;
        case WindowId::Edit:
            return edit_;
        case WindowId::Find:
            return find_;
        case WindowId::Stop:
            return stop_;
        case WindowId::Startoption:
            return startoption_;
        case WindowId::Help:
            return help_;
        case WindowId::Ver:
            return ver_;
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
