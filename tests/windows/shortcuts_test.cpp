/*
 * Drives the program's keyboard and wheel shortcuts through real Qt events and checks their effect
 * on shared state, windows, dialogs and files. The fixture loads a document of 200 lines and a
 * help file, then each test activates a window, sends keys to one of its controls and reads the
 * result. Events are handled before the sending call returns, so answers to dialogs have to be
 * queued first and results can be checked at once. Opening another window can take the activation
 * away, which is why tests activate theirs again between keys.
 */
#include <functional>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include "testapp.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmhelp.h"
#include "windows/help/frmver.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"

namespace {

// Keys go to the focused control of the active window, as typing does; a shortcut only fires
// in the active window.
void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    // A failed ASSERT returns from this helper only; the calling test records the failure and goes
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Qt counts 120 as one notch of an ordinary wheel, and a positive delta turns away from the user.
// The event goes straight to the target, so unlike a shortcut key it needs no active window.
void ctrlWheel(QWidget* target, int delta) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Googletest builds this fixture anew for each test, so page, zoom, queued answers and open
// windows do not carry over from one to the next.
class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharedState& s = t.state();
        for (int i = 0; i < 200; ++i)
            s.document.store.append(QStringLiteral("line %1").arg(i).toStdString());
        // Lines are readable only below totalLines, so filling the store is not enough.
        s.document.totalLines = 200;
        s.linesPerPage = 66;
        t.app->windows.zelv().Readfileshow();
        // The help file beside the program, so F1 has something to show.
        t.writeFile(QStringLiteral("zelv.txt"),
                    TestApp::sjis(QStringLiteral("ヘルプ\r\n【使い方】\r\n")));
    }
    frmpreview& preview() { return t.app->windows.preview(); }
    frmedit& editor() { return t.app->windows.edit(); }
    SharedState& s() { return t.state(); }
    // hasHelp() is asked first because help() creates the window when there is none, and a mere
    // check must not do that.
    bool helpShown() { return t.app->windows.hasHelp() && t.app->windows.help().isVisible(); }
    bool findShown() { return t.app->windows.hasFind() && t.app->windows.find().isVisible(); }

    TestApp t;
};

TEST_F(ShortcutTest, PreviewKeysRunTheButtonsCommands) {
    activate(preview());
    // A text box has its own use for PgDn and Ctrl+End, so sending the keys there shows that the
    // page commands win over it.
    QWidget* page = preview().txtpreview;
    page->setFocus();
    // The zoom checks are relative to this size: plus and = each add 1 and minus takes 1 off,
    // giving start + 1, start + 2 and start + 1.
    const double startSize = preview().view().fontSize();
    // The steps form one sequence, each starting from the page or size the last one left: pages go
    // 2, 3, 2, 4, 1. Moving or dropping a step changes what the later ones must expect.
    const struct {
        const char* why;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> expect;
    } steps[] = {
        {"PgDn: the next page", Qt::Key_PageDown, Qt::NoModifier,
         [&] {
             EXPECT_EQ(s().page.number(), 2);
             EXPECT_EQ(preview().lblnowpage->text(), " 2");
         }},
        {"PgDn again", Qt::Key_PageDown, Qt::NoModifier, [&] { EXPECT_EQ(s().page.number(), 3); }},
        {"PgUp: the page before", Qt::Key_PageUp, Qt::NoModifier,
         [&] {
             EXPECT_EQ(s().page.number(), 2);
             EXPECT_EQ(s().page.firstLine(), 66);
         }},
        {"Ctrl+End: the last page", Qt::Key_End, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(s().page.number(), 4);
             EXPECT_EQ(s().page.firstLine(), 198);
         }},
        {"Ctrl+Home: the first page", Qt::Key_Home, Qt::ControlModifier,
         [&] {
             EXPECT_EQ(s().page.number(), 1);
             EXPECT_EQ(s().page.firstLine(), 0);
         }},
        {"Ctrl+plus: larger", Qt::Key_Plus, Qt::ControlModifier,
         [&] { EXPECT_DOUBLE_EQ(preview().view().fontSize(), startSize + 1); }},
        {"Ctrl+=: larger too", Qt::Key_Equal, Qt::ControlModifier,
         [&] { EXPECT_DOUBLE_EQ(preview().view().fontSize(), startSize + 2); }},
        {"Ctrl+minus: smaller", Qt::Key_Minus, Qt::ControlModifier,
         [&] { EXPECT_DOUBLE_EQ(preview().view().fontSize(), startSize + 1); }},
        {"Ctrl+F: the find dialog", Qt::Key_F, Qt::ControlModifier,
         [&] {
             EXPECT_TRUE(findShown());
             EXPECT_EQ(s().editor.working, WorkingWindow::Preview);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        activate(preview());
        QTest::keyClick(page, static_cast<Qt::Key>(step.key), step.modifiers);
        step.expect();
    }
    // The streamed last() is evaluated only when the check fails, and then there is a dialog to
    // read.
    EXPECT_TRUE(t.dialogs.shown.empty()) << t.dialogs.last().text.toStdString();
    // The captions stay as they were.
    EXPECT_EQ(preview().cmdnext->text(), QStringLiteral("↓"));
    EXPECT_EQ(preview().cmdtop->text(), QStringLiteral("先頭"));
    EXPECT_EQ(preview().cmdbig->text(), QStringLiteral("拡大"));

    // The find dialog opened by the last step may hold the activation, so the preview takes it
    // back before F1.
    activate(preview());
    QTest::keyClick(page, Qt::Key_F1);
    EXPECT_TRUE(helpShown());
}

TEST_F(ShortcutTest, PgDnOnTheLastPageSaysSoAndStays) {
    activate(preview());
    QTest::keyClick(preview().txtpreview, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End has already reached page 4, so this key has nowhere to go. The single dialog
    // counted below also shows that the jump to the end gave no message.
    QTest::keyClick(preview().txtpreview, Qt::Key_PageDown);
    EXPECT_EQ(s().page.number(), 4);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("最後のページです。"));
}

TEST_F(ShortcutTest, CtrlWheelZoomsThePreviewByNotchesAndStopsQuietlyAtTheLimits) {
    // A scroll area receives its wheel events on the viewport, not on the outer widget.
    QWidget* viewport = preview().txtpreview->viewport();
    const double start = preview().view().fontSize();
    ctrlWheel(viewport, 120);
    EXPECT_DOUBLE_EQ(preview().view().fontSize(), start + 1);
    // A touchpad's small turns add up to one notch.
    for (int i = 0; i < 3; ++i) ctrlWheel(viewport, 40);
    EXPECT_DOUBLE_EQ(preview().view().fontSize(), start + 2);
    // Two notches in one event must count as two steps, undoing both enlargements above.
    ctrlWheel(viewport, -240);
    EXPECT_DOUBLE_EQ(preview().view().fontSize(), start);
    // Eighty notches of one point each are meant to run well past the limit. The exact limits are
    // not pinned: the smallest size must lie below the start and the largest above 20, and neither
    // end may open a dialog.
    for (int i = 0; i < 80; ++i) ctrlWheel(viewport, -120);
    const double smallest = preview().view().fontSize();
    EXPECT_LT(smallest, start);
    for (int i = 0; i < 80; ++i) ctrlWheel(viewport, 120);
    EXPECT_GT(preview().view().fontSize(), 20);
    EXPECT_TRUE(t.dialogs.shown.empty());
    // The page number does not move with the zoom.
    EXPECT_EQ(s().page.number(), 1);
}

TEST_F(ShortcutTest, EditorKeysSaveFindAndPrint) {
    s().editBuffer = QStringLiteral("編集テキスト\r\n");
    // The editor takes its text from editBuffer when reloaded, so the buffer has to be filled
    // first.
    editor().frmeditReload();
    activate(editor());
    QWidget* box = editor().rchtext;
    box->setFocus();

    const QString target = t.path(QStringLiteral("saved.txt"));
    // The file choice is queued now because the save dialog is answered while the key is still
    // being handled.
    t.dialogs.chooseFile(target);
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    // The file is compared as bytes: the text must be saved in Shift_JIS with its CR LF kept.
    EXPECT_EQ(TestApp::readFile(target), TestApp::sjis(QStringLiteral("編集テキスト\r\n")));
    EXPECT_EQ(editor().view().text(), QStringLiteral("編集テキスト\r\n"))
        << "Ctrl+S typed nothing into the text";

    activate(editor());
    QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(findShown());
    EXPECT_EQ(s().editor.working, WorkingWindow::Editor);

    activate(editor());
    // Ctrl+P asks before printing. Answering No lets the test confirm by its title that the right
    // question came up, while the printer gets no document.
    t.dialogs.answer(MsgResult::No);
    QTest::keyClick(box, Qt::Key_P, Qt::ControlModifier);
    ASSERT_FALSE(t.dialogs.shown.empty());
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("全印刷"));
    EXPECT_TRUE(t.printer.documents.empty());

    activate(editor());
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_TRUE(helpShown());
    EXPECT_EQ(editor().cmdsave->text(), QStringLiteral("保存"));
}

TEST_F(ShortcutTest, F1OnTheMainWindowAndEscInTheHelpAndVersionBox) {
    frmzelv& main = t.app->windows.zelv();
    activate(main);
    // The key goes to the combo box, not to the window, so F1 must work while a child control has
    // the focus.
    QTest::keyClick(main.cmbrecentfiles, Qt::Key_F1);
    ASSERT_TRUE(helpShown());
    EXPECT_EQ(main.mnuhelp->text(), QStringLiteral("ヘルプ"));

    frmhelp& help = t.app->windows.help();
    activate(help);
    QTest::keyClick(help.txthelp, Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());

    // The main window is hidden first, so that seeing it at the end can only come from closing the
    // version box.
    main.hide();
    frmver& ver = t.app->windows.ver();
    activate(ver);
    QTest::keyClick(ver.cmdok, Qt::Key_Escape);
    EXPECT_FALSE(ver.isVisible());
    EXPECT_TRUE(main.isVisible()) << "Esc answers like OK, which brings the main window back";
}

}  // namespace
