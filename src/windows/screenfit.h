#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps a window within the available geometry of its screen (the screen without panels and
// docks) whenever it is shown: its designed size when that fits; otherwise as large as the
// screen allows, but never below what its layout needs, so every control stays reachable. A
// window the program has placed (a stored position) is moved inside as well; one the window
// manager places is left to it.
void keepOnScreen(QWidget& window);

// The client geometry for a window of geometry `wanted` whose frame adds `frame`, within
// `available`: shrunk to fit, not below `minimum`; moved inside when `placed`.
QRect fittedGeometry(const QRect& wanted, const QSize& minimum, const QMargins& frame,
                     const QRect& available, bool placed);

// The top-left corner moved onto the screen nearest to it when a window of that size would
// show on no screen at all (a store written with another monitor set-up).
QPoint ontoNearestScreen(QPoint topLeft, QSize size);
