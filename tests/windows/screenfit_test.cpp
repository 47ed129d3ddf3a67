/*
 * Tests that windows stay reachable on the screen. fittedGeometry works out size and place from
 * plain numbers, so its cases need no window; the test after it checks the same outcome on real
 * windows when they are shown. ontoNearestScreen returns only a position and leaves the size
 * alone. The tests on the real screen build their expectations from its available geometry, so
 * they hold at different resolutions.
 */
#include "windows/screenfit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "testapp.h"
#include "windows/editor/frmedit.h"
#include "windows/help/frmhelp.h"
#include "windows/preview/frmpreview.h"

namespace {

TEST(ScreenFit, ShrinksToTheRoomButNotBelowTheLayoutAndMovesPlacedWindowsInside) {
    // A 1280 x 1000 screen at scale 2 is 640 x 500 logical pixels; a panel takes 20 of them.
    const QRect screen(0, 20, 640, 480);
    // The frame leaves 640 - 4 - 4 = 632 by 480 - 15 - 4 = 461 for the window itself, and its
    // corner can go no further up or left than (4, 35).
    const QMargins frame(4, 15, 4, 4);
    // Each side becomes the smaller of the wanted size and the room, but at least the minimum: 733
    // is cut to 632, while 900 with a minimum of 700 ends at 700. Only a placed window is moved:
    // one 300 high at y 300 goes up to 500 - 4 - 300 = 196.
    const struct {
        const char* why;
        QRect wanted;
        QSize minimum;
        bool placed;
        QRect fitted;
    } cases[] = {
        {"fits: unchanged", {100, 100, 300, 200}, {100, 100}, true, {100, 100, 300, 200}},
        {"fits, not placed: unchanged", {0, 0, 300, 200}, {100, 100}, false, {0, 0, 300, 200}},
        {"too high: as high as the room", {0, 0, 640, 560}, {300, 400}, false, {0, 0, 632, 461}},
        {"too wide and high", {0, 0, 733, 533}, {500, 300}, false, {0, 0, 632, 461}},
        {"placed too low: moved up", {50, 300, 300, 300}, {100, 100}, true, {50, 196, 300, 300}},
        {"placed off the right: moved in",
         {600, 100, 300, 200},
         {100, 100},
         true,
         {336, 100, 300, 200}},
        {"placed above the panel: moved down",
         {-50, 0, 300, 200},
         {100, 100},
         true,
         {4, 35, 300, 200}},
        {"cannot shrink enough: keeps its minimum, corner on the screen",
         {0, 0, 900, 900},
         {700, 600},
         true,
         {4, 35, 700, 600}},
        {"minimum above the designed size: the designed size stays",
         {0, 0, 200, 100},
         {300, 50},
         false,
         {0, 0, 300, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fittedGeometry(c.wanted, c.minimum, frame, screen, c.placed), c.fitted);
    }
}

// Every window of the program, made larger than the test screen and placed past its corner,
// comes up within the screen with room for its controls.
TEST(ScreenFit, EveryWindowOpensWithinTheScreen) {
    TestApp t;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* windows[] = {&t.app->windows.preview(), &t.app->windows.edit(),
                          &t.app->windows.help()};
    for (QWidget* w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Size and place are spoiled before show(), because showing is the step that must bring
        // the window back inside.
        w->resize(available.size() + QSize(500, 500));
        w->move(available.bottomRight() - QPoint(100, 100));
        w->show();
        EXPECT_TRUE(available.contains(w->geometry()))
            << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x"
            << w->height();
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        w->hide();
    }
}

}  // namespace

// QRect's right() and bottom() are the last pixels inside, so a window 300 wide that ends at the
// edge starts at right() - 299, and one 200 high at bottom() - 199. With 61 columns still showing
// the position is kept; with 4 it is moved, just far enough to bring the whole window in. The
// other coordinate stays when it is already inside.
TEST(StoredPositionOnScreen, MovedOnlyWhenItCannotBeGrabbed) {
    const QRect g = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(300, 200);
    const struct {
        const char* name;
        QPoint at;
        QPoint expected;
    } cases[] = {
        {"inside", g.topLeft() + QPoint(10, 10), g.topLeft() + QPoint(10, 10)},
        {"partly out to the right, title still grabbable", QPoint(g.right() - 60, g.top() + 5),
         QPoint(g.right() - 60, g.top() + 5)},
        {"a sliver at the right edge", QPoint(g.right() - 3, g.top() + 5),
         QPoint(g.right() - 299, g.top() + 5)},
        {"far left and above", QPoint(-5000, -5000), g.topLeft()},
        {"below the bottom", QPoint(g.left() + 20, g.bottom() + 400),
         QPoint(g.left() + 20, g.bottom() - 199)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ontoNearestScreen(c.at, size), c.expected);
    }
}
