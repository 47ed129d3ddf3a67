/*
 * Checks the help viewer and the text behind it: how the help file is read, which bracketed
 * headings become topics, and what choosing a topic does to the view and the shared find state.
 * HelpTest writes a Shift-JIS file, opens the viewer through mnuhelp_Click of the main window and
 * reads back list and text, so writing must come before opening. TopicChoiceTest adds a long text
 * and a key counter to observe selection and scrolling. Two further tests feed damaged bytes to
 * the reader directly and take the real data file through the viewer.
 */
#include "windows/help/frmhelp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include "platform/cp932.h"
#include "testapp.h"
#include "windows/help/helpfile.h"
#include "windows/main/frmzelv.h"

namespace {

// Counts the page-down presses that reach a widget.
class PageDownCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_PageDown)
            ++presses;
        // Returning false passes the event on, so the text box still scrolls and the counter only
        // watches.
        return false;
    }
    int presses = 0;
};

class HelpTest : public ::testing::Test {
protected:
    // Stores the text as Shift-JIS under the name the menu command looks for. A second call
    // replaces the file, and the next open() must show the new text.
    void writeHelp(const QString& utf8Text) {
        t.writeFile(QStringLiteral("zelv.txt"), TestApp::sjis(utf8Text));
    }
    void open() { t.app->windows.zelv().mnuhelp_Click(); }
    frmhelp& help() { return t.app->windows.help(); }
    std::vector<QString> topics() {
        std::vector<QString> list;
        for (int i = 0; i < help().cmbhelp->count(); ++i)
            list.push_back(help().cmbhelp->itemText(i));
        return list;
    }

    // The test framework builds a new fixture for each test, so files, windows and recorded
    // messages start out empty.
    TestApp t;
};

TEST_F(HelpTest, ViewerHasItsControls) {
    frmhelp& h = help();
    EXPECT_EQ(h.windowTitle(), QStringLiteral("ヘルプ"));
    EXPECT_EQ(h.Label1->text(), QStringLiteral("見たい項目を選択して下さい。"));
    EXPECT_EQ(h.cmdclose->text(), QStringLiteral("閉じる"));
    EXPECT_EQ(h.txthelp->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(h.txthelp->font().pointSizeF(), 9.0);
    EXPECT_NE(h.txthelp->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (const char* name : {"Label1", "cmbhelp", "txthelp", "cmdclose"})
        EXPECT_NE(h.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(HelpTest, TwoHeadingsAreListedInOrderAndTheFirstIsShown) {
    writeHelp(QStringLiteral(
        "Zelv の使い方\r\n\r\n【ファイルの選択】\r\n本文です。\r\n【印刷】\r\n終わり"));
    open();
    EXPECT_EQ(topics(), (std::vector<QString>{QStringLiteral("【ファイルの選択】"),
                                              QStringLiteral("【印刷】")}));
    EXPECT_EQ(help().cmbhelp->currentText(), QStringLiteral("【ファイルの選択】"));
    // The file ends without a line end, yet the shown text has CR LF after the last line too.
    EXPECT_EQ(
        help().view().text(),
        QStringLiteral(
            "Zelv の使い方\r\n\r\n【ファイルの選択】\r\n本文です。\r\n【印刷】\r\n終わり\r\n"));
    EXPECT_TRUE(help().isVisible());
    EXPECT_TRUE(t.dialogs.shown.empty());
    // The viewer opens at the top of the text; the search state is the scan's.
    EXPECT_EQ(help().view().caret(), 0);
    EXPECT_EQ(help().view().selectedText(), QString());
    EXPECT_EQ(help().txthelp->verticalScrollBar()->value(), 0);
    // The scan for topics uses the shared find state and leaves it at the last heading found, with
    // the first-step flag off.
    EXPECT_EQ(t.state().find.lastPos, help().view().text().indexOf(QStringLiteral("【印刷】")));
    EXPECT_FALSE(t.state().find.isFirst);
}

TEST_F(HelpTest, EveryLineEndReadsAsCrLf) {
    // CR LF, a lone LF and a lone CR each count as one line end. In "a\r\r\n\n" that makes three:
    // a CR, a CR LF and an LF. A last line without an end gets one, but an empty file stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"a\r\n【一】\r\nb\r\n", "a\r\n【一】\r\nb\r\n"},
        {"a\n【一】\nb", "a\r\n【一】\r\nb\r\n"},
        {"a\r【一】\rb\r", "a\r\n【一】\r\nb\r\n"},
        {"a\r\r\n\n【一】", "a\r\n\r\n\r\n【一】\r\n"},
        {"", ""},
    };
    for (auto [file, shown] : cases) {
        SCOPED_TRACE(file);
        writeHelp(QString::fromUtf8(file));
        open();
        EXPECT_EQ(help().view().text(), QString::fromUtf8(shown));
        EXPECT_TRUE(help().isVisible());
    }
}

TEST_F(HelpTest, TopicScanCases) {
    // The x in front keeps a heading off the first character, where it would not count, and also
    // shows that a heading need not begin a line. In "x【【二重】" the scan goes on right after the
    // first bracket, so the inner bracket opens a second topic that ends at the same closing one.
    // A closing bracket before any opening one is passed over.
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        // A bracketed title at the very first character is not a topic.
        {"【ヘルプ】\r\n【一】\r\n【二】\r\n", {"【一】", "【二】"}},
        {"x【一】", {"【一】"}},
        {"見出しのない本文だけ\r\n", {}},
        // A heading that occurs twice is listed twice; headings may follow each other.
        {"x【同じ】【同じ】\r\n【別】", {"【同じ】", "【同じ】", "【別】"}},
        // An opening bracket never closed is not a topic; the opening still completes.
        {"x【一】\r\n【閉じない", {"【一】"}},
        {"x【【二重】", {"【【二重】", "【二重】"}},
        {"x】【一】", {"【一】"}},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        writeHelp(QString::fromUtf8(file));
        open();
        std::vector<QString> want;
        for (const char* e : expected) want.push_back(QString::fromUtf8(e));
        EXPECT_EQ(topics(), want);
        // The first topic becomes the current one; with no topics the current text is empty and
        // front() is not called.
        EXPECT_EQ(help().cmbhelp->currentText(), want.empty() ? QString() : want.front());
        EXPECT_TRUE(help().isVisible());
    }
}

TEST_F(HelpTest, NoHeadingsGiveAnEmptyListButTheTextIsShown) {
    writeHelp(QStringLiteral("説明だけの\r\nヘルプ\r\n"));
    open();
    EXPECT_EQ(help().cmbhelp->count(), 0);
    EXPECT_EQ(help().cmbhelp->currentText(), QString());
    EXPECT_EQ(help().view().text(), QStringLiteral("説明だけの\r\nヘルプ\r\n"));
    // With no heading to find, the flag stays set and the position stays 0, unlike after a scan
    // that found one.
    EXPECT_TRUE(t.state().find.isFirst);
    EXPECT_EQ(t.state().find.lastPos, 0);
}

// Headings far into a long file are listed like the others.
TEST_F(HelpTest, HeadingsPastTheFirst32767CharactersAreListed) {
    QString text = QStringLiteral("x【最初】\r\n");
    // Each line has 17 characters and a CR LF, so 2500 of them make 47500 and put the last heading
    // well past 32767.
    for (int i = 0; i < 2500; ++i) text += QStringLiteral("これは長いヘルプの本文の一行です。\r\n");
    text += QStringLiteral("【最後】\r\n");
    ASSERT_GT(text.size(), 40000);
    writeHelp(text);
    open();
    EXPECT_EQ(topics(),
              (std::vector<QString>{QStringLiteral("【最初】"), QStringLiteral("【最後】")}));
}

TEST_F(HelpTest, MissingHelpFileGivesTheMessage) {
    // Names with and without an extension lead to the same message, so the extension is dropped
    // before .txt is added. The "tool" case shows that both names in the message follow the
    // program and are not fixed.
    const std::pair<const char*, const char*> cases[] = {
        {"zelv", "zelv.txt が zelv.exe と同じディレクトリに見つかりません。"},
        {"zelv.bin", "zelv.txt が zelv.exe と同じディレクトリに見つかりません。"},
        {"tool", "tool.txt が tool.exe と同じディレクトリに見つかりません。"},
    };
    for (auto [program, message] : cases) {
        SCOPED_TRACE(program);
        // Each case has its own application, as the program name must be set before the menu
        // command and the message count must start at zero.
        TestApp run;
        run.programInfo.fileName = QString::fromLatin1(program);
        run.app->windows.zelv().mnuhelp_Click();
        ASSERT_EQ(run.dialogs.shown.size(), 1u);
        EXPECT_EQ(run.dialogs.last().text, QString::fromUtf8(message));
        EXPECT_EQ(run.dialogs.last().buttons, MsgButtons::Ok);
        EXPECT_EQ(run.dialogs.last().icon, MsgIcon::None);
        EXPECT_EQ(run.dialogs.last().title, QStringLiteral("zelv"));
        // hasHelp is asked first because help() hands out a viewer even when none has been opened.
        EXPECT_FALSE(run.app->windows.hasHelp() && run.app->windows.help().isVisible());
    }
}

TEST_F(HelpTest, DeletedBetweenTwoOpeningsGivesTheMessageTheSecondTime) {
    writeHelp(QStringLiteral("x【一】\r\n"));
    open();
    ASSERT_TRUE(t.dialogs.shown.empty());
    help().cmdclose->click();
    EXPECT_FALSE(help().isVisible());
    ASSERT_TRUE(QFile::remove(t.path(QStringLiteral("zelv.txt"))));
    open();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text,
              QStringLiteral("zelv.txt が zelv.exe と同じディレクトリに見つかりません。"));
    // The failed opening must not bring back the viewer with the text of the first one.
    EXPECT_FALSE(help().isVisible());
}

// A pipe or a folder under the help file's name is refused at once, never waited on.
TEST_F(HelpTest, SomethingThatIsNotAFileGivesTheMessage) {
    // Opening a pipe for reading normally blocks until something opens it for writing. With no
    // writer here, a reader that did not look at the kind of file first would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.path(QStringLiteral("zelv.txt"))).constData(), 0600), 0);
    open();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    // The pipe has to go before a folder can take the same name.
    ASSERT_TRUE(QFile::remove(t.path(QStringLiteral("zelv.txt"))));
    ASSERT_TRUE(QDir(t.dir.path()).mkdir(QStringLiteral("zelv.txt")));
    open();
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_EQ(t.dialogs.last().text,
              QStringLiteral("zelv.txt が zelv.exe と同じディレクトリに見つかりません。"));
}

TEST_F(HelpTest, ReadsTheFileAgainAtEachOpening) {
    writeHelp(QStringLiteral("x【一】\r\n"));
    open();
    writeHelp(QStringLiteral("x【二】\r\n【三】\r\n"));
    open();
    // The second opening replaces the list; 【一】 of the first file must be gone.
    EXPECT_EQ(topics(), (std::vector<QString>{QStringLiteral("【二】"), QStringLiteral("【三】")}));
}

// A long line wraps at the viewer's edge: the text scrolls up and down only.
TEST_F(HelpTest, LongLinesWrapWithoutASidewaysScrollBar) {
    writeHelp(QStringLiteral("【長い行】\r\n") + QString(6000, u'あ') + QStringLiteral("\r\n"));
    open();
    frmhelp& h = help();
    h.show();
    // Lets pending layout and show events run, so that the scroll bar ranges read below belong to
    // the visible window.
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.txthelp->horizontalScrollBar()->isVisible());
    EXPECT_EQ(h.txthelp->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(h.txthelp->verticalScrollBar()->maximum(), 0);
}

TEST(HelpFile, BytesThatAreNotShiftJisAreKept) {
    TestApp t;
    QByteArray bytes = TestApp::sjis(QStringLiteral("x【一】"));
    bytes += "\x82\r\n";  // a lead byte cut off by the line end
    bytes += TestApp::sjis(QStringLiteral("【二】"));
    const QString path = t.writeFile(QStringLiteral("h.txt"), bytes);
    const std::optional<QString> text = readHelpText(path);
    ASSERT_TRUE(text);
    // The cut-off lead byte becomes one U+FFFD and must not swallow the CR after it as its second
    // half. Otherwise the line end before 【二】 would be damaged.
    EXPECT_EQ(*text, QStringLiteral("x【一】\uFFFD\r\n【二】\r\n"));
    EXPECT_EQ(scanHelpTopics(*text).size(), 2u);
}

class TopicChoiceTest : public HelpTest {
protected:
    void SetUp() override {
        // This title line also keeps the first heading off the first character, where it would not
        // be listed.
        QString text = QStringLiteral("Zelv ヘルプ\r\n");
        text += QStringLiteral("【はじめに】\r\n");
        for (int i = 0; i < 200; ++i) text += QStringLiteral("はじめにの本文 %1\r\n").arg(i);
        text += QStringLiteral("【印刷】\r\n");
        for (int i = 0; i < 200; ++i) text += QStringLiteral("印刷の本文 %1\r\n").arg(i);
        writeHelp(text);
        open();
        help().resize(600, 400);
        // Installed after the opening, so only keys sent by a later choice are counted.
        help().txthelp->installEventFilter(&counter);
    }
    // Qt emits activated only for a choice made by the user and not for setCurrentIndex, so the
    // signal is sent by hand after the index is set.
    void choose(int index) {
        help().cmbhelp->setCurrentIndex(index);
        Q_EMIT help().cmbhelp->activated(index);
    }
    // Gives the number of the text block under a point just inside the top left corner, which is
    // the first line in view.
    int topBlock() { return help().txthelp->cursorForPosition(QPoint(4, 4)).blockNumber(); }

    // As a member of the derived class it is destroyed before the windows in t. Qt drops the event
    // filter of a deleted object by itself.
    PageDownCounter counter;
};

TEST_F(TopicChoiceTest, OpensAtTheTopOfTheText) {
    // SetUp has opened the viewer once already, so this checks that a repeated opening goes to the
    // top as well.
    open();
    EXPECT_EQ(help().txthelp->verticalScrollBar()->value(), 0);
    EXPECT_EQ(topBlock(), 0);
    EXPECT_EQ(help().cmbhelp->currentText(), QStringLiteral("【はじめに】"));
}

TEST_F(TopicChoiceTest, FirstTopicIsSelectedWithoutAKeystroke) {
    choose(0);
    EXPECT_EQ(counter.presses, 0);
    EXPECT_EQ(help().view().selectedText(), QStringLiteral("【はじめに】"));
    // The heading stands right after the first line, and the 2 skips that line's CR LF.
    EXPECT_EQ(help().view().text().indexOf(QStringLiteral("【はじめに】")),
              help().view().text().indexOf(QStringLiteral("\r\n")) + 2);
    // The scan at opening left the find state at the last heading, so these values show that a
    // choice resets it.
    EXPECT_TRUE(t.state().find.isFirst);
    EXPECT_EQ(t.state().find.lastPos, 0);
}

TEST_F(TopicChoiceTest, LaterTopicGetsOnePageDownThatBringsItToTheTop) {
    choose(1);
    // The keystroke has been handled by the time the choice returns.
    EXPECT_EQ(counter.presses, 1);
    // Block 0 is the title, 1 the first heading and 2 to 201 its 200 lines, which makes 202 the
    // second heading.
    EXPECT_EQ(topBlock(), 202);  // the block of "【印刷】"
    const int heading = help().view().text().indexOf(QStringLiteral("【印刷】"));
    EXPECT_GT(help().view().caret(), heading);  // the page down moved the caret on
    EXPECT_TRUE(t.state().find.isFirst);
    EXPECT_EQ(t.state().find.lastPos, 0);
    choose(0);
    // Going back to the first topic sends no key, so the count stays at one.
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(help().view().selectedText(), QStringLiteral("【はじめに】"));
}

// The help file the build puts beside the program.
TEST(ShippedHelpFile, IsCodePage932WithCrLfAndListsItsTopics) {
    QFile f(QStringLiteral(ZELV_SOURCE_DIR "/data/zelv.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString decoded = cp932::decode(bytes);
    EXPECT_FALSE(decoded.contains(QChar(0xFFFD)));
    bool ok = false;
    // Encoding the decoded text must give the same bytes again. This catches a character stored
    // under a code that the encoder would not choose, which the U+FFFD check above cannot see.
    EXPECT_EQ(cp932::encode(decoded, &ok), bytes);
    EXPECT_TRUE(ok);
    // Equal counts of LF and CR LF mean that no LF stands alone, and the next line shows the same
    // for CR.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
    // Must come before front(), which may not be called on an empty string.
    ASSERT_FALSE(decoded.isEmpty());
    // A bracket as the very first character would keep that heading out of the topic list.
    EXPECT_NE(decoded.front(), QChar(u'【'));

    TestApp t;
    // The bytes are written as read, without another encoding step, so the viewer gets exactly the
    // file checked above.
    t.writeFile(QStringLiteral("zelv.txt"), bytes);
    t.app->windows.zelv().mnuhelp_Click();
    ASSERT_TRUE(t.dialogs.shown.empty());
    frmhelp& h = t.app->windows.help();
    EXPECT_GE(h.cmbhelp->count(), 15);
    QStringList listed;
    for (int i = 0; i < h.cmbhelp->count(); ++i) listed << h.cmbhelp->itemText(i);
    for (const char* topic : {"【メイン画面】", "【プレビュー画面】", "【編集画面】", "【検索】",
                              "【クリップボード集め】", "【カラー】", "【トラブルシューティング】"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(topic))) << topic;
    // Every topic can be chosen.
    for (int i = 0; i < h.cmbhelp->count(); ++i) {
        h.cmbhelp->setCurrentIndex(i);
        // Calls the handler directly, since setting the index alone does not count as a choice by
        // the user.
        h.cmbhelp_Click();
    }
}

}  // namespace
