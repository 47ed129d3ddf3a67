/*
 * Drives the find dialog inside a test application and checks its controls, what an opening takes
 * over and what a cancel hands back. A test gets the dialog from windows.find(), in some cases
 * after cmdFind_Click of the preview or the editor has opened it, and compares its widgets with
 * the shared find state. That state outlives the dialog: text and case flag are stored in
 * t.state().find, so a dialog opened after a cancel is filled from there.
 */
#include "windows/find/frmfind.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "findfixture.h"
#include "windows/editor/frmedit.h"

namespace {

TEST(frmFind, ControlsAsDesigned) {
    TestApp t;
    frmFind& f = t.app->windows.find();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("文字列の検索"));
    struct Control {
        QWidget* widget;
        const char* name;
        QString text;
        QString tooltip;
    };
    const Control controls[] = {
        {f.Label1, "Label1", f.Label1->text(), QString()},
        {f.Text1, "Text1", QString(), QStringLiteral("検索する文字列を入力します")},
        {f.chkCase, "chkCase", f.chkCase->text(), QStringLiteral("大文字と小文字を区別します")},
        {f.cmdFind, "cmdFind", f.cmdFind->text(), QStringLiteral("検索を開始します")},
        {f.cmdcancel, "cmdcancel", f.cmdcancel->text(), QStringLiteral("検索の終了")},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.widget->toolTip(), c.tooltip);
    }
    EXPECT_EQ(f.Label1->text(), QStringLiteral("検索する文字列(&N):"));
    EXPECT_EQ(f.chkCase->text(), QStringLiteral("大文字と小文字を区別する(&C)"));
    EXPECT_EQ(f.cmdFind->text(), QStringLiteral("検索(&F)"));
    EXPECT_EQ(f.cmdcancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    EXPECT_EQ(f.Label1->buddy(), f.Text1);
    EXPECT_TRUE(f.cmdFind->isDefault());
    // A dialog that is not modal leaves the preview and the editor usable while it is open, so the
    // user can move the caret between two searches.
    EXPECT_FALSE(f.isModal());
}

TEST(frmFind, FindButtonEnabledExactlyWhenThereIsText) {
    TestApp t;
    frmFind& f = t.app->windows.find();
    EXPECT_FALSE(f.cmdFind->isEnabled());
    // Cleared by hand, so the check below proves that changing the text sets isFirst again by
    // itself.
    t.state().find.isFirst = false;
    f.Text1->setText(QStringLiteral("a"));
    EXPECT_TRUE(f.cmdFind->isEnabled());
    EXPECT_TRUE(t.state().find.isFirst);
    f.Text1->clear();
    EXPECT_FALSE(f.cmdFind->isEnabled());
}

TEST(frmFind, CaseBoxSetsTheFlag) {
    TestApp t;
    frmFind& f = t.app->windows.find();
    QTest::mouseClick(f.chkCase, Qt::LeftButton);
    EXPECT_TRUE(t.state().find.matchCase);
    QTest::mouseClick(f.chkCase, Qt::LeftButton);
    EXPECT_FALSE(t.state().find.matchCase);
}

TEST(frmFind, SelectionOrLastTextFillsText1) {
    TestApp t;
    loadLines(t.state(), sjLines({"alpha beta", "gamma"}), 2);
    showPage(t, 1, 0);
    frmpreview& p = t.app->windows.preview();
    t.state().find.text = QStringLiteral("before");
    t.state().find.matchCase = true;
    // In "alpha beta" the caret at 6 with length 4 covers "beta". That selection must win over the
    // "before" kept in the find state.
    p.view().setCaret(6);
    p.view().setSelectionLength(4);
    p.cmdFind_Click();
    frmFind& f = t.app->windows.find();
    EXPECT_EQ(f.Text1->text(), QStringLiteral("beta"));
    EXPECT_TRUE(f.chkCase->isChecked());
    EXPECT_TRUE(t.state().find.isFirst);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(t.state().editor.working, WorkingWindow::Preview);

    // With nothing selected, the second opening falls back to find.text. It still holds "before",
    // so filling the box with "beta" the first time did not store it.
    p.view().setCaret(0);
    t.state().find.isFirst = false;
    p.cmdFind_Click();
    EXPECT_EQ(f.Text1->text(), QStringLiteral("before"));
    EXPECT_TRUE(t.state().find.isFirst);
}

TEST(frmFind, EditorOpeningSearchesTheEditor) {
    TestApp t;
    frmedit& e = t.app->windows.edit();
    e.show();
    e.view().setText(QStringLiteral("one two"));
    e.view().setCaret(4);
    e.view().setSelectionLength(3);
    // Starts from the wrong window, so the check fails unless the opening itself switches the
    // search target to the editor.
    t.state().editor.working = WorkingWindow::Preview;
    e.cmdFind_Click();
    EXPECT_EQ(t.state().editor.working, WorkingWindow::Editor);
    EXPECT_EQ(t.app->windows.find().Text1->text(), QStringLiteral("two"));
}

// ｷｬﾝｾﾙ, Esc and the window's close button all end the dialog the same way.
TEST(frmFind, CancelKeepsTextAndCaseForTheNextOpening) {
    enum class How { Button, Escape, CloseButton };
    for (How how : {How::Button, How::Escape, How::CloseButton}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Each way of closing gets its own application, so text and case flag left by one way
        // cannot make the next one pass.
        TestApp t;
        frmedit& e = t.app->windows.edit();
        e.show();
        e.cmdFind_Click();
        frmFind& f = t.app->windows.find();
        f.Text1->setText(QStringLiteral("typed"));
        f.chkCase->setChecked(true);
        t.state().find.matchCase = false;  // the cancel itself records the box
        if (how == How::Button) QTest::mouseClick(f.cmdcancel, Qt::LeftButton);
        if (how == How::Escape) QTest::keyClick(f.Text1, Qt::Key_Escape);
        if (how == How::CloseButton) f.close();
        EXPECT_FALSE(t.app->windows.hasFind());
        // Carries out pending deferred deletions at once, as no event loop runs here. From this
        // point f is not used again; the next opening fetches its dialog anew.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(t.state().find.text, QStringLiteral("typed"));
        EXPECT_TRUE(t.state().find.matchCase);

        e.cmdFind_Click();
        frmFind& again = t.app->windows.find();
        EXPECT_EQ(again.Text1->text(), QStringLiteral("typed"));
        EXPECT_TRUE(again.chkCase->isChecked());
        EXPECT_TRUE(again.cmdFind->isEnabled());
    }
}

TEST(frmFind, EnterInText1Searches) {
    TestApp t;
    frmedit& e = t.app->windows.edit();
    e.show();
    e.view().setText(QStringLiteral("xyz"));
    e.cmdFind_Click();
    frmFind& f = t.app->windows.find();
    f.Text1->setText(QStringLiteral("y"));
    // The key goes to the line edit and not to the button, so the path from Enter in the box to a
    // search is covered.
    QTest::keyClick(f.Text1, Qt::Key_Return);
    EXPECT_EQ(e.view().selectedText(), QStringLiteral("y"));
    EXPECT_EQ(t.state().find.text, QStringLiteral("y"));
}

}  // namespace
