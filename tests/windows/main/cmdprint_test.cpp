/*
 * Drives the main window's print button from end to end: a numbered Shift-JIS document goes in,
 * and the pages recorded by the test printer, the boxes shown and the settings file come out. The
 * fixture puts the page controls in a known state, then writeDocument creates the file and enters
 * its path in the file box. A click runs the whole job before it returns, so answers and pump
 * hooks have to be set up before it. With no answer queued, the print question lets the job go on.
 * The results are then read from the same TestApp, which holds the dialogs, the printer, the event
 * pump and the ended flag.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/cp932.h"
#include "printfixture.h"
#include "windows/jobscope.h"
#include "windows/print/frmstop.h"

namespace {

// The print command from the main window's button: checks, the settings file, loading, the
// print question and the page loop, on a Shift-JIS file in the program's folder.
struct CommandRun : PrintRun {
    // With the page-number box off, a page carries 66 text lines; with it on, 64. The two zeros
    // turn up again in the settings file, margin first and then the page box, so changing them
    // here breaks the settings checks below.
    CommandRun() {
        main().cmbpage->setEditText(QStringLiteral("0"));
        main().chkpage->setChecked(false);
        main().txtleftmage->setText(QStringLiteral("0"));
    }

    QString writeDocument(int lines) {
        QByteArray bytes;
        // The text is encoded as CP932 with CRLF ends, so the job has to decode the file before
        // the recorded pages can equal numbered().
        for (const QString& line : numbered(lines)) bytes += cp932::encode(line) + "\r\n";
        const QString p = t.writeFile(QStringLiteral("文書.txt"), bytes);
        main().cmbrecentfiles->setEditText(p);
        return p;
    }

    // Zelv.dat is decoded from CP932 first, so that Japanese paper and font names can be searched
    // for as ordinary strings.
    QString settingsFile() const {
        return cp932::decode(TestApp::readFile(t.path(QStringLiteral("Zelv.dat"))));
    }

    void expectInform(const QString& text) {
        // A failed ASSERT leaves this helper but not the calling test; it is here so that last()
        // is not reached with an empty list.
        ASSERT_FALSE(t.dialogs.shown.empty());
        EXPECT_EQ(t.dialogs.last().text, text);
        EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
        EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
        EXPECT_EQ(t.dialogs.last().title, kAppTitle);
    }
};

// CommandRun is a plain struct rather than a gtest fixture, so a test can also build further ones
// as locals when it needs a fresh program.
class PrintCommand : public ::testing::Test, public CommandRun {};

TEST_F(PrintCommand, PrintsEveryPageAfterTheQuestion) {
    const QString path = writeDocument(67);
    main().show();
    main().cmdprint->click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("プリンタの電源は入ってますか？") + path +
                                         QStringLiteral("を印刷します、よろしいですか？"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("印刷処理"));
    ASSERT_EQ(t.printer.documents.size(), 2u);
    EXPECT_EQ(textsOf(t.printer.documents[0]), numbered(66));
    // 67 lines at 66 to a page leave one line for the second page, which is filled up with 65
    // blank lines to the full 66.
    EXPECT_EQ(textsOf(t.printer.documents[1]), QStringList{"行67"} + QStringList(65, QString()));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
    EXPECT_FALSE(t.app->windows.stop().isVisible());
    EXPECT_FALSE(t.app->ended());
    EXPECT_FALSE(t.state().jobRunning);
    EXPECT_TRUE(settingsFile().contains(QStringLiteral("Ａ４縦\r\n0\r\n0\r\nＭＳ ゴシック")));
    EXPECT_EQ(t.state().fontChoice, QStringLiteral("ＭＳ ゴシック"));
}

TEST_F(PrintCommand, ShowsTheProgressCaptionWhilePrinting) {
    writeDocument(3);
    QString during;
    // The hook runs while the job yields, the one moment at which the progress caption can be
    // seen; after the click the title is back to normal.
    t.eventPump.onPump = [&](int) { during = main().windowTitle(); };
    main().cmdprint->click();
    EXPECT_EQ(during, QStringLiteral("ファイル印刷中.....しばらくお待ち下さい。"));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
}

TEST_F(PrintCommand, NoAtTheQuestionReturnsAndCancelEndsTheProgram) {
    writeDocument(3);
    // Answers are used up in the order they are queued, one for each box the click brings up.
    t.dialogs.answer(MsgResult::No);
    main().cmdprint->click();
    EXPECT_TRUE(t.printer.documents.empty());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(t.app->ended());

    t.dialogs.answer(MsgResult::Ok);  // the reuse question: the document is loaded now
    t.dialogs.answer(MsgResult::Cancel);
    main().cmdprint->click();
    EXPECT_TRUE(t.printer.documents.empty());
    EXPECT_TRUE(t.app->ended());
    EXPECT_TRUE(t.eventPump.quitCalled);
    EXPECT_FALSE(main().isVisible());
}

TEST_F(PrintCommand, ChecksEndTheJobAfterTheSettingsFileIsWritten) {
    struct Case {
        const char* name;
        std::function<void(CommandRun&)> arrange;
        QString message;
    };
    // This path lies in the fixture's own folder and no file is created there, so it is missing
    // for the separate CommandRun of the case too.
    const QString missing = t.path(QStringLiteral("無い.txt"));
    const Case cases[] = {
        {"no path", [](CommandRun& f) { f.main().cmbrecentfiles->setEditText(QString()); },
         QStringLiteral("印刷するテキストファイルを選択して下さい。")},
        {"no font",
         [](CommandRun& f) {
             // Qt does not let the checked button of an exclusive group be unchecked, so
             // exclusivity has to go first; otherwise setChecked(false) would do nothing and a
             // font would still be chosen.
             f.main().optgo->setAutoExclusive(false);
             f.main().optgo->setChecked(false);
         },
         QStringLiteral("フォントを選択して下さい。")},
        {"missing file", [&](CommandRun& f) { f.main().cmbrecentfiles->setEditText(missing); },
         missing + QStringLiteral("は存在しません。")},
        {"wrong paper",
         [](CommandRun& f) { f.main().cmbtype->setEditText(QStringLiteral("A4縦")); },
         QStringLiteral("用紙選択が間違っています。選択し直して下さい。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new program per case keeps the box count and the settings file free of what earlier
        // cases did.
        CommandRun f;
        f.writeDocument(3);
        // Set before arrange, so that the wrong-paper case can replace it.
        f.main().cmbtype->setEditText(QStringLiteral("Ｂ５縦"));
        c.arrange(f);
        f.main().cmdprint->click();
        f.expectInform(c.message);
        EXPECT_EQ(f.t.dialogs.shown.size(), 1u);
        EXPECT_TRUE(f.t.printer.documents.empty());
        EXPECT_EQ(f.main().windowTitle(), QStringLiteral("ZELV"));
        EXPECT_FALSE(f.t.app->ended());
        // In the wrong-paper case this looks for the rejected "A4縦" itself, which shows that the
        // file is written before the paper is checked.
        EXPECT_TRUE(f.settingsFile().contains(f.main().cmbtype->currentText() +
                                              QStringLiteral("\r\n0\r\n0\r\n")));
    }
}

TEST_F(PrintCommand, StartedWithFileEndsAfterTheLastPageOrAMissingFile) {
    writeDocument(3);
    main().startedWithFile = true;
    main().cmdprint->click();
    EXPECT_EQ(t.printer.documents.size(), 1u);
    EXPECT_TRUE(t.app->ended());

    // The first program has ended by now, so the missing file is tried in a second one.
    CommandRun f;
    const QString missing = f.t.path(QStringLiteral("無い.txt"));
    f.main().cmbrecentfiles->setEditText(missing);
    f.main().startedWithFile = true;
    f.main().cmdprint->click();
    f.expectInform(missing + QStringLiteral("は存在しません。処理を終了します。"));
    EXPECT_TRUE(f.t.app->ended());
}

TEST_F(PrintCommand, AnUnwritableSettingsFileDoesNotStopTheJob) {
    writeDocument(3);
    // The folder is changed after the document was written, so the document can still be read
    // while Zelv.dat has no folder to go to.
    t.programInfo.dir = t.path(QStringLiteral("no/such/folder"));
    main().cmdprint->click();
    EXPECT_EQ(t.printer.documents.size(), 1u);
}

TEST_F(PrintCommand, RefusedWhileAnotherJobRuns) {
    writeDocument(3);
    {
        // The scope marks a job as running for the length of this block. The handler is called
        // directly, so the refusal seen is its own and not the button's.
        JobScope other(*t.app);
        main().cmdprint_Click();
    }
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_TRUE(t.printer.documents.empty());
}

TEST_F(PrintCommand, PageNumbersFollowTheCheckBox) {
    writeDocument(128);
    main().chkpage->setChecked(true);
    main().cmdprint->click();
    ASSERT_EQ(t.printer.documents.size(), 2u);
    QStringList second = numbered(128).mid(64);
    second << QString() << QStringLiteral("- 2 -");
    EXPECT_EQ(textsOf(t.printer.documents[1]), second);
}

}  // namespace
