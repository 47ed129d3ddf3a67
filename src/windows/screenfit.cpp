#include "windows/screenfit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Before the window manager has framed a window its frame is unknown: room for a title bar
// and borders, in device pixels (a window manager draws them unscaled).
const QMargins kFrameGuess(8, 40, 8, 8);

QMargins frameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    if (frame != client)
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    const qreal ratio = window.devicePixelRatioF();
    auto logical = [ratio](int device) { return static_cast<int>(std::ceil(device / ratio)); };
    return QMargins(logical(kFrameGuess.left()), logical(kFrameGuess.top()),
                    logical(kFrameGuess.right()), logical(kFrameGuess.bottom()));
}

QScreen* screenOf(const QWidget& window) {
    if (window.testAttribute(Qt::WA_Moved))
        if (QScreen* s = QGuiApplication::screenAt(window.geometry().center())) return s;
    return window.screen();
}

void fit(QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    const bool placed = window.testAttribute(Qt::WA_Moved);
    const QRect fitted = fittedGeometry(window.geometry(), minimum, frameOf(window),
                                        screen->availableGeometry(), placed);
    if (fitted.size() != window.size()) window.resize(fitted.size());
    // move() places the frame's corner; the fitted geometry is the client's.
    const QMargins frame = frameOf(window);
    const QPoint corner = fitted.topLeft() - QPoint(frame.left(), frame.top());
    if (placed && corner != window.pos()) window.move(corner);
}

class ScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show comes before the window is mapped, so the window appears in its fitted place.
        if (event->type() == QEvent::Show && watched == parent())
            fit(*static_cast<QWidget*>(watched));
        return false;
    }
};

qint64 distanceSquared(QPoint p, const QRect& r) {
    const qint64 dx =
        p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy =
        p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

}  // namespace

QRect fittedGeometry(const QRect& wanted, const QSize& minimum, const QMargins& frame,
                     const QRect& available, bool placed) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    QSize size = wanted.size();
    size = size.boundedTo(room).expandedTo(minimum).expandedTo(QSize(1, 1));
    // A window larger than its designed size is never made; one that cannot shrink to the
    // room keeps the size its controls need.
    size = size.boundedTo(wanted.size().expandedTo(minimum));
    QRect result(wanted.topLeft(), size);
    if (!placed) return result;
    const int left = available.left() + frame.left();
    const int top = available.top() + frame.top();
    const int right = available.right() - frame.right() - size.width() + 1;
    const int bottom = available.bottom() - frame.bottom() - size.height() + 1;
    // When even the fitted window is larger than the room, its top left corner stays on the
    // screen: the title bar can be grabbed.
    result.moveLeft(std::max(left, std::min(wanted.left(), right)));
    result.moveTop(std::max(top, std::min(wanted.top(), bottom)));
    return result;
}

void keepOnScreen(QWidget& window) { window.installEventFilter(new ScreenFit(&window)); }

QPoint ontoNearestScreen(QPoint topLeft, QSize size) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return topLeft;
    // On a screen means its title bar can be grabbed: enough of its top strip shows.
    const QRect titleStrip(topLeft, QSize(std::max(size.width(), 1), 20));
    const int grabWidth = std::min(titleStrip.width(), 40);
    QRect nearest;
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* s : screens) {
        const QRect g = s->availableGeometry();
        const QRect shown = g.intersected(titleStrip);
        if (shown.width() >= grabWidth && shown.height() >= 10) return topLeft;
        const qint64 d = distanceSquared(topLeft, g);
        if (d < best) best = d, nearest = g;
    }
    const int x =
        std::max(nearest.left(), std::min(topLeft.x(), nearest.right() - size.width() + 1));
    const int y =
        std::max(nearest.top(), std::min(topLeft.y(), nearest.bottom() - size.height() + 1));
    return QPoint(x, y);
}
