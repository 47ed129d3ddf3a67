/*
 * Exercises the ways out of the program: the end button, its handler called directly, the window's
 * close, and an exit asked for in the middle of a load. Form_Load runs first, then a test fills in
 * controls or state, triggers the exit and reads Zelv.dat and the user store. An exit that goes
 * through ends with the windows gone, which expectEnded checks. Cancelling the question about
 * unsaved text, or the save dialog after it, leaves the program running.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "testapp.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"

namespace {

class Exit : public ::testing::Test {
protected:
    void SetUp() override { main().Form_Load(); }
    frmzelv& main() { return t.app->windows.zelv(); }
    // Uses the has... queries, so that checking does not itself ask for a window. Call it last,
    // because main() should not be used once the window is gone.
    void expectEnded() {
        EXPECT_TRUE(t.app->ended());
        EXPECT_TRUE(t.eventPump.quitCalled);
        EXPECT_FALSE(t.app->windows.hasZelv());
        EXPECT_FALSE(t.app->windows.hasPreview());
        EXPECT_FALSE(t.app->windows.hasStop());
        // No event loop runs in the test, so objects waiting for deleteLater are destroyed here,
        // while the TestApp still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TestApp t;
};

TEST_F(Exit, WritesSettingsAndStoredStateThenEnds) {
    main().cmbrecentfiles->setEditText(QStringLiteral("/docs/a.txt"));
    main().cmbtype->setEditText(QStringLiteral("Ｂ４横"));
    main().txtleftmage->setText(QStringLiteral("20"));
    main().cmbpage->setEditText(QStringLiteral("+5"));
    main().optmin->setChecked(true);
    // Positions are stored at 15 units to the pixel: 60 from the top becomes "900" and 30 from the
    // left becomes "450". Loading has to divide again to arrive at the same point.
    main().move(30, 60);
    t.state().formColor = QStringLiteral("blue");
    main().cmdend->click();

    const QByteArray dat = TestApp::readFile(t.path("Zelv.dat"));
    // The file closes with paper, margin, page box and font, one per line, in this order. The page
    // box text is kept as typed, with its plus sign.
    EXPECT_TRUE(dat.endsWith(TestApp::sjis("Ｂ４横\r\n20\r\n+5\r\nＭＳ 明朝\r\n")));
    EXPECT_TRUE(dat.startsWith(QByteArray(48, '#') + "\r\n"));
    EXPECT_EQ(t.state().fontChoice, QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(t.userStore.zelv("RecentFile1"), QStringLiteral("/docs/a.txt"));
    EXPECT_EQ(t.userStore.zelv("zelvTop"), QStringLiteral("900"));
    EXPECT_EQ(t.userStore.zelv("zelvLeft"), QStringLiteral("450"));
    EXPECT_EQ(t.userStore.zelv("FormColor"), QStringLiteral("blue"));
    expectEnded();

    // The next start shows what was saved.
    TestApp next;
    // Both stores have to be filled before Form_Load, which reads them into the controls.
    next.writeFile("Zelv.dat", dat);
    next.userStore.values = t.userStore.values;
    frmzelv& w = next.app->windows.zelv();
    w.Form_Load();
    EXPECT_EQ(w.cmbtype->currentText(), QStringLiteral("Ｂ４横"));
    EXPECT_TRUE(w.optmin->isChecked());
    EXPECT_EQ(w.cmbrecentfiles->itemText(0), QStringLiteral("/docs/a.txt"));
    EXPECT_EQ(w.pos(), QPoint(30, 60));
    EXPECT_EQ(next.state().formColor, QStringLiteral("blue"));
}

TEST_F(Exit, EmptyFileBoxKeepsTheRecentFiles) {
    // The file box stays empty in this test, so the exit has nothing to put in front of the stored
    // entry; the kept path must neither be overwritten nor move to the second place.
    t.userStore.setZelv("RecentFile1", "/kept.txt");
    main().cmdend_Click();
    EXPECT_EQ(t.userStore.zelv("RecentFile1"), QStringLiteral("/kept.txt"));
    EXPECT_EQ(t.userStore.zelv("RecentFile2"), QString());
    EXPECT_TRUE(t.userStore.zelv("verTop").isEmpty()) << "never shown, no place kept";
    expectEnded();
}

TEST_F(Exit, ReadOnlySettingsFileStillExits) {
    const QByteArray old = TestApp::readFile(t.path("Zelv.dat"));
    // The permission is taken away after loading, so it is the write at exit that fails. The exit
    // then goes on without showing a box, and the old bytes stay.
    ASSERT_EQ(::chmod(t.path("Zelv.dat").toLocal8Bit().constData(), 0444), 0);
    main().cmbtype->setEditText(QStringLiteral("Ａ３縦"));
    main().cmdend_Click();
    EXPECT_EQ(TestApp::readFile(t.path("Zelv.dat")), old);
    EXPECT_TRUE(t.dialogs.shown.empty());
    expectEnded();
}

TEST_F(Exit, CloseButtonRunsTheExit) {
    main().show();
    // Closing the window has to store its position and end the program just as the end button
    // does.
    main().close();
    EXPECT_FALSE(t.userStore.zelv("zelvTop").isEmpty());
    expectEnded();
}

// The editor's text differs from what it was opened with: the exit asks first.
TEST_F(Exit, UnsavedEditorTextIsAskedAbout) {
    const struct {
        const char* name;
        MsgResult answer;
        std::optional<QString> saveAs;  // the name chosen in the save dialog
        bool ends;
    } cases[] = {
        {"いいえ drops the text", MsgResult::No, std::nullopt, true},
        {"キャンセル keeps the program and the text", MsgResult::Cancel, std::nullopt, false},
        {"はい, save dialog cancelled", MsgResult::Yes, std::nullopt, false},
        {"はい, saved", MsgResult::Yes, QStringLiteral("saved.txt"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp run;
        frmzelv& w = run.app->windows.zelv();
        w.Form_Load();
        // editBuffer is the text the editor is compared with, so it is set before the editor is
        // filled; "before" against "after" counts as a change.
        run.state().editBuffer = QStringLiteral("before");
        typeText(run.app->windows.edit(), QStringLiteral("after"));
        run.dialogs.answer(c.answer);
        // With no file chosen here, the save dialog counts as cancelled, and after はい that keeps
        // the program running.
        if (c.saveAs) run.dialogs.chooseFile(run.path(*c.saveAs));
        w.cmdend_Click();
        ASSERT_FALSE(run.dialogs.shown.empty());
        EXPECT_EQ(run.dialogs.shown[0].text,
                  QStringLiteral("内容が変更になっています。保存しますか？？"));
        EXPECT_EQ(run.dialogs.shown[0].title, QStringLiteral("保存確認"));
        EXPECT_EQ(run.dialogs.shown[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(run.app->ended(), c.ends);
        if (!c.ends) {
            // An exit that was called off must leave the typed text in the editor.
            EXPECT_EQ(run.app->windows.edit().view().text(), QStringLiteral("after"));
        }
        if (c.saveAs) {
            EXPECT_EQ(TestApp::readFile(run.path(*c.saveAs)), QByteArray("after"));
        }
        if (!c.ends) {
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.windowTitle(), QStringLiteral("ZELV"));
        }
        // Deferred deletions are carried out inside the loop, before this case's TestApp is
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "終了" pressed while the preview reads: the read stops at its next yield, then the program ends;
// the window whose handler runs the read is not deleted under it.
TEST_F(Exit, DuringALoadTheLoadStopsAndTheProgramEnds) {
    QByteArray text;
    // The text must be long enough for the read to yield at least once, since the exit is pressed
    // from inside that yield.
    for (int i = 0; i < 5000; ++i) text += "line\r\n";
    main().cmbrecentfiles->setEditText(t.writeFile("long.txt", text));
    int pumpsAtExit = 0;
    t.eventPump.onPump = [&](int pumps) {
        // Presses the button at the first yield only; later yields would otherwise press it again.
        if (pumpsAtExit == 0) {
            pumpsAtExit = pumps;
            main().cmdend_Click();
        }
    };
    main().cmdpreview_Click();
    EXPECT_EQ(pumpsAtExit, 1);
    EXPECT_EQ(t.eventPump.pumps, 1) << "no further yield after the exit";
    EXPECT_TRUE(t.app->ended());
    // expectEnded does not fit here: the main window still exists, because its own handler has
    // only just returned.
    EXPECT_TRUE(t.app->windows.hasZelv());
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(t.app->windows.preview().isVisible());
    EXPECT_FALSE(t.userStore.zelv("zelvTop").isEmpty());
}

}  // namespace
