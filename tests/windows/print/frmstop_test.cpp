/*
 * Pins the fixed parts of the window that windows.stop() hands out on a fresh TestApp: its
 * caption, the button's text, the object names, the label's font and its empty text.
 */
#include "windows/print/frmstop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "testapp.h"

namespace {

TEST(Frmstop, HasItsCaptionButtonAndLabel) {
    TestApp t;
    frmstop& w = t.app->windows.stop();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("印刷中"));
    EXPECT_EQ(w.cmdstop->objectName(), QStringLiteral("cmdstop"));
    EXPECT_EQ(w.cmdstop->text(), QStringLiteral("中止"));
    EXPECT_EQ(w.lblstop->objectName(), QStringLiteral("lblstop"));
    EXPECT_EQ(w.lblstop->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_TRUE(w.lblstop->text().isEmpty());
}

}  // namespace
