/*
 * Checks the version window's fixed texts and named parts, then the path from the main window's
 * menu handler to this window and back through its OK button.
 */
#include "windows/help/frmver.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "testapp.h"
#include "windows/main/frmzelv.h"

namespace {

TEST(VersionBox, HasItsTextsAndLines) {
    TestApp t;
    frmver& v = t.app->windows.ver();
    EXPECT_EQ(v.windowTitle(), QStringLiteral("ZELV"));
    EXPECT_EQ(v.Label1->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_TRUE(v.lblversion->font().bold());
    EXPECT_FALSE(v.Label3->text().isEmpty());
    EXPECT_FALSE(v.Label4->text().isEmpty());
    EXPECT_EQ(v.cmdok->text(), QStringLiteral("OK"));
    // The lookup goes by object name, so a control that exists but carries no name fails here too;
    // the streamed name tells which one.
    for (const char* name :
         {"Label1", "lblversion", "Label3", "Label4", "Line1", "Line2", "Line3", "Line4", "cmdok"})
        EXPECT_NE(v.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST(VersionBox, MenuShowsItAndOkHidesItAndShowsTheMainWindow) {
    TestApp t;
    frmzelv& main = t.app->windows.zelv();
    main.mnuver_Click();
    frmver& v = t.app->windows.ver();
    // The two windows take turns: while one is visible the other is hidden.
    EXPECT_TRUE(v.isVisible());
    EXPECT_FALSE(main.isVisible());
    v.cmdok->click();
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(main.isVisible());
    main.hide();
}

}  // namespace
