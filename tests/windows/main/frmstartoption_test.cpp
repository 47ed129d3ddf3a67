/*
 * Checks the small dialog that appears when the program is started with a file name: what it
 * shows, and where each of its choices leads. A test puts the file name on the fake command line,
 * runs the main window's Form_Load, and then works on the dialog this call has shown in place of
 * the main window. Edit and a returning print job hand over to the main window; cancelling ends
 * the program. Cases with their own settings or ending build a fresh TestApp.
 */
#include "windows/main/frmstartoption.h"

#include <gtest/gtest.h>
#include <utility>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "testapp.h"
#include "windows/main/frmzelv.h"

namespace {

class StartOption : public ::testing::Test {
protected:
    // Starts the program with this command-line text.
    void startWith(const QString& commandLine) {
        // The command line has to be in place before Form_Load, which reads it to decide between
        // the main window and this dialog.
        t.programInfo.args = commandLine;
        main().Form_Load();
    }
    frmzelv& main() { return t.app->windows.zelv(); }
    frmstartoption& dialog() { return t.app->windows.startoption(); }
    TestApp t;
};

TEST_F(StartOption, ControlsAsDesigned) {
    frmstartoption& d = dialog();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("下記テキストの処理を選択して下さい。"));
    const struct {
        QWidget* w;
        const char* caption;
    } controls[] = {
        {d.cmdstartedit, "編集"},         {d.cmdstartprint, "印刷"}, {d.cmdstartCAN, "ｷｬﾝｾﾙ"},
        {d.Label2, "ﾃﾞｰﾀｻｲｽﾞ( byte) ："}, {d.Label3, "印刷設定 ："},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.caption);
        // The table mixes buttons and labels. qobject_cast gives null for a widget that is not a
        // push button, and the text is then read from a label.
        const QString text = qobject_cast<QPushButton*>(c.w)
                                 ? qobject_cast<QPushButton*>(c.w)->text()
                                 : qobject_cast<QLabel*>(c.w)->text();
        EXPECT_EQ(text, QString::fromUtf8(c.caption));
    }
    // Each value reads after its caption, on the caption's line.
    const std::pair<QLabel*, QLabel*> captioned[] = {{d.Label2, d.lblstartfilesize},
                                                     {d.Label3, d.lblstartyoushi}};
    for (auto [caption, value] : captioned) {
        SCOPED_TRACE(value->objectName().toStdString());
        EXPECT_EQ(value->y(), caption->y());
        // right() is the caption's last pixel column, x + width - 1, so a value may start directly
        // after it but not overlap it.
        EXPECT_GT(value->x(), caption->geometry().right());
    }
    // family() returns the family asked for, not the installed font that stands in for it, so this
    // holds on machines without these fonts.
    for (QWidget* w :
         std::initializer_list<QWidget*>{d.cmdstartedit, d.cmdstartprint, d.cmdstartCAN,
                                         d.lblstartcommand, d.lblstartfilesize, d.Label2})
        EXPECT_EQ(w->font().family(), QStringLiteral("ＭＳ Ｐゴシック"))
            << w->objectName().toStdString();
    for (QLabel* l : {d.lblstartcommand, d.lblstartfilesize, d.lblstartyoushi})
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(d.cmdstartedit->isDefault());
    EXPECT_EQ(d.cmdstartedit->nextInFocusChain(), d.cmdstartprint);
    EXPECT_EQ(d.cmdstartprint->nextInFocusChain(), d.cmdstartCAN);
}

TEST_F(StartOption, StartedWithAFileShowsTheDialogInstead) {
    // The settings lines are read as paper, left margin, line adjustment and font. With no
    // Zelv.dat the summary falls back to Ａ４縦, 10mm and ＭＳ ゴシック. A space after the font name is
    // kept, and a missing file leaves the size empty but still brings up the dialog.
    const struct {
        const char* name;
        QByteArray settings;
        bool quoted;
        bool exists;
        const char* size;
        const char* summary;
    } cases[] = {
        {"default settings",
         {},
         false,
         true,
         "1,234",
         "用紙 [Ａ４縦] 左余白 [10mm] ﾌｫﾝﾄ [ＭＳ ゴシック]"},
        {"font line as read", TestApp::sjis("Ｂ５横\r\n7\r\n0\r\nＭＳ ゴシック \r\n"), false, true,
         "1,234", "用紙 [Ｂ５横] 左余白 [7mm] ﾌｫﾝﾄ [ＭＳ ゴシック ]"},
        {"quoted path",
         {},
         true,
         true,
         "1,234",
         "用紙 [Ａ４縦] 左余白 [10mm] ﾌｫﾝﾄ [ＭＳ ゴシック]"},
        {"missing file", {}, false, false, "", "用紙 [Ａ４縦] 左余白 [10mm] ﾌｫﾝﾄ [ＭＳ ゴシック]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp run;
        if (!c.settings.isEmpty()) run.writeFile("Zelv.dat", c.settings);
        // The name contains a space, so the unquoted cases with an existing file also show that
        // the command line is taken as one path and not split at blanks.
        const QString path =
            c.exists ? run.writeFile("my file.txt", QByteArray(1234, 'x')) : run.path("gone.txt");
        run.programInfo.args = c.quoted ? QLatin1Char('"') + path + QLatin1Char('"') : path;
        frmzelv& w = run.app->windows.zelv();
        w.Form_Load();
        frmstartoption& d = run.app->windows.startoption();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.isModal());
        // path has no quotes here, so the quoted case passes only if the quotes are taken off.
        EXPECT_EQ(d.lblstartcommand->text(), QStringLiteral("<< ") + path + QStringLiteral(" >>"));
        EXPECT_EQ(d.lblstartfilesize->text(), QString::fromUtf8(c.size));
        EXPECT_EQ(d.lblstartyoushi->text(), QString::fromUtf8(c.summary));
        EXPECT_TRUE(w.startedWithFile);
        EXPECT_EQ(w.cmbrecentfiles->currentText(), path);
    }
}

TEST_F(StartOption, EnterChoosesEdit) {
    const QString path = t.writeFile("a.txt", QByteArray(2048, 'a'));
    startWith(path);
    // Emptied so that the size seen below must come from the edit choice and not from start-up.
    main().lbldatasize->setText(QString());
    QTest::keyClick(&dialog(), Qt::Key_Return);
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(main().cmbrecentfiles->currentText(), path);
    EXPECT_EQ(main().lbldatasize->text(), QStringLiteral("2,048"));
    EXPECT_FALSE(t.app->ended());
}

// "ｷｬﾝｾﾙ", Esc and the window's close button all end the program without writing anything.
TEST_F(StartOption, CancelEndsWithoutWriting) {
    const QByteArray settings = TestApp::sjis("#mine\r\nＡ３横\r\n30\r\n+1\r\nＭＳ 明朝\r\n");
    const struct {
        const char* name;
        std::function<void(frmstartoption&)> act;
    } ways[] = {
        {"button", [](frmstartoption& d) { d.cmdstartCAN->click(); }},
        {"Esc", [](frmstartoption& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](frmstartoption& d) { d.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TestApp run;
        run.writeFile("Zelv.dat", settings);
        run.programInfo.args = run.writeFile("a.txt", "abc");
        run.app->windows.zelv().Form_Load();
        way.act(run.app->windows.startoption());
        EXPECT_TRUE(run.app->ended());
        EXPECT_TRUE(run.eventPump.quitCalled);
        EXPECT_FALSE(run.app->windows.hasZelv());
        EXPECT_FALSE(run.app->windows.hasStartoption());
        EXPECT_EQ(TestApp::readFile(run.path("Zelv.dat")), settings);
        EXPECT_EQ(run.userStore.writes, 0);
        // deleteLater() only posts an event, which would wait without a running event loop.
        // Sending such events here deletes the objects concerned while run still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// When the print job comes back without ending the program, the main window takes over.
TEST_F(StartOption, PrintThatReturnsShowsTheMainWindow) {
    const struct {
        const char* name;
        QByteArray settings;
        bool clearBox;
        const char* message;
    } cases[] = {
        {"paper type not among the eight", TestApp::sjis("Ａ５縦\r\n10\r\n0\r\nＭＳ ゴシック\r\n"),
         false, "用紙選択が間違っています。選択し直して下さい。"},
        {"no file named", {}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp run;
        if (!c.settings.isEmpty()) run.writeFile("Zelv.dat", c.settings);
        run.programInfo.args = run.writeFile("a.txt", "abc\r\n");
        frmzelv& w = run.app->windows.zelv();
        w.Form_Load();
        // Form_Load has put the path into the box, so it can only be emptied afterwards.
        if (c.clearBox) w.cmbrecentfiles->setEditText(QString());
        frmstartoption& d = run.app->windows.startoption();
        d.cmdstartprint->click();
        ASSERT_FALSE(run.app->ended());
        ASSERT_FALSE(run.dialogs.shown.empty());
        if (c.message) {
            EXPECT_EQ(run.dialogs.last().text, QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(w.isVisible());
        // Three letters and CR LF make 5 bytes. The size is shown even when the file box was
        // emptied.
        EXPECT_EQ(w.lbldatasize->text(), QStringLiteral("5"));
    }
}

// While the print job chosen here runs, the dialog's other choices wait; closing it ends the
// program at the job's next yield, without deleting the windows the job still uses.
TEST_F(StartOption, WhileItsPrintJobRuns) {
    startWith(t.writeFile("a.txt", "abc\r\n"));
    // Set by hand in place of a real job, so that both clicks arrive while one seems to run.
    t.state().jobRunning = true;
    dialog().cmdstartedit->click();
    dialog().cmdstartprint->click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_FALSE(main().isVisible());
    dialog().close();
    EXPECT_TRUE(t.app->ended());
    // Without a job the same close() removes both windows, as CancelEndsWithoutWriting expects;
    // the flag set above is what keeps them.
    EXPECT_TRUE(t.app->windows.hasZelv());
    EXPECT_TRUE(t.app->windows.hasStartoption());
    EXPECT_EQ(t.userStore.writes, 0);
}

}  // namespace
