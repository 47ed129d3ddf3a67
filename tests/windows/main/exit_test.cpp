#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>

#include "testapp.h"
#include "windows/main/frmzelv.h"

namespace {

class Exit : public ::testing::Test {
protected:
    void SetUp() override { main().Form_Load(); }
    frmzelv& main() { return t.app->windows.zelv(); }
    void expectEnded() {
        EXPECT_TRUE(t.app->ended());
        EXPECT_TRUE(t.eventPump.quitCalled);
        EXPECT_FALSE(t.app->windows.hasZelv());
        EXPECT_FALSE(t.app->windows.hasPreview());
        EXPECT_FALSE(t.app->windows.hasStop());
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
    main().move(30, 60);
    t.state().formColor = QStringLiteral("blue");
    main().cmdend->click();

    const QByteArray dat = TestApp::readFile(t.path("Zelv.dat"));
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
    t.userStore.setZelv("RecentFile1", "/kept.txt");
    main().cmdend_Click();
    EXPECT_EQ(t.userStore.zelv("RecentFile1"), QStringLiteral("/kept.txt"));
    EXPECT_EQ(t.userStore.zelv("RecentFile2"), QString());
    EXPECT_FALSE(t.userStore.zelv("verTop").isEmpty());
    expectEnded();
}

TEST_F(Exit, ReadOnlySettingsFileStillExits) {
    const QByteArray old = TestApp::readFile(t.path("Zelv.dat"));
    ASSERT_EQ(::chmod(t.path("Zelv.dat").toLocal8Bit().constData(), 0444), 0);
    main().cmbtype->setEditText(QStringLiteral("Ａ３縦"));
    main().cmdend_Click();
    EXPECT_EQ(TestApp::readFile(t.path("Zelv.dat")), old);
    EXPECT_TRUE(t.dialogs.shown.empty());
    expectEnded();
}

TEST_F(Exit, CloseButtonRunsTheExit) {
    main().show();
    main().close();
    EXPECT_FALSE(t.userStore.zelv("zelvTop").isEmpty());
    expectEnded();
}

TEST_F(Exit, DuringAJobTheWindowsOutliveIt) {
    t.state().jobRunning = true;
    main().cmdend_Click();
    EXPECT_TRUE(t.app->ended());
    EXPECT_TRUE(t.state().ending) << "the job stops at its next yield";
    EXPECT_TRUE(t.app->windows.hasZelv());
    EXPECT_FALSE(main().isVisible());
}

}  // namespace
