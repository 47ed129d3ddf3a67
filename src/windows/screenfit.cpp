#include "windows/screenfit.h"

#include <algorithm>
#include <cmath>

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
