/*
 * Drives the main window's preview command by calling its click handler directly, with the file
 * path, paper, margin and adjustment typed into the controls first. A test then reads the outcome
 * from the shared state, the recorded message boxes and the windows. Answers to boxes are given
 * before the click that raises them, and work during a load is injected through the event pump's
 * callback, which runs inside that click.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "testapp.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"

namespace {

// The handler changes the window title while it loads, so a title equal to this one afterwards
// shows that it was put back.
const QString kCaption = QStringLiteral("ZELV");

class PreviewCommand : public testing::Test {
protected:
    // Starts each test from values the command accepts, so that a test needs to set only the path
    // and whatever it varies.
    PreviewCommand() : main(t.app->windows.zelv()) {
        main.setWindowTitle(kCaption);
        main.cmbtype->setCurrentText(QStringLiteral("Ａ４縦"));
        main.txtleftmage->setText(QStringLiteral("10"));
        main.cmbpage->setCurrentText(QStringLiteral("0"));
    }

    // The file holds lines × (length + 2) bytes because of the CR LF endings: three lines of the
    // default text make 18 bytes.
    QString writeLines(const QString& name, int lines, const QByteArray& line = "line") {
        return t.writeFile(name, (line + "\r\n").repeated(lines));
    }

    // The one box shown, with its text, buttons, icon and title.
    void expectOnlyBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                       MsgIcon icon = MsgIcon::None, const QString& title = "zelv") {
        // The count covers every box since the list was last cleared, and stopping here keeps
        // last() from being asked of an empty list. The assertion leaves only this helper, so the
        // calling test goes on.
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_EQ(t.dialogs.last().text, text);
        EXPECT_EQ(t.dialogs.last().buttons, buttons);
        EXPECT_EQ(t.dialogs.last().icon, icon);
        EXPECT_EQ(t.dialogs.last().title, title);
    }

    // Asks whether a preview exists before fetching it, so the check does not call preview() when
    // there is none.
    bool previewShown() {
        return t.app->windows.hasPreview() && t.app->windows.preview().isVisible();
    }

    // Must stay declared before main: members are initialised in declaration order, and main is a
    // reference obtained from t.
    TestApp t;
    frmzelv& main;
};

TEST_F(PreviewCommand, RefusalsBeforeAnythingIsLoaded) {
    const QString file = writeLines("doc.txt", 3);
    const struct {
        const char* name;
        QString path;
        const char* paper;
        const char* margin;
        const char* adjust;
        QString message;
    } cases[] = {
        {"empty path", "", "Ａ４縦", "10", "0", "印刷するテキストファイルを選択して下さい。"},
        {"missing file", t.path("none.txt"), "Ａ４縦", "10", "0",
         t.path("none.txt") + "は存在しません。"},
        {"a folder", t.dir.path(), "Ａ４縦", "10", "0", t.dir.path() + "は存在しません。"},
        {"wrong paper", file, "Ａ５縦", "10", "0",
         "用紙選択が間違っています。選択し直して下さい。"},
        {"margin not a number", file, "Ａ４縦", "1cm", "0",
         "左余白には、0 以上の整数 (mm 単位) を入力して下さい。"},
        {"margin too large", file, "Ａ４縦", "182", "0",
         "左余白が大きすぎます。この用紙では 0 から 181 mm までの値を入力して下さい。"},
        {"adjustment not in the list", file, "Ａ４縦", "10", "+12",
         "行数調整は、-10 から +10 までの一覧の中から選択して下さい。"},
    };
    // The cases share one fixture, so each pass clears the boxes and sets all four inputs again;
    // otherwise a bad value would carry over and raise the wrong message. The margin 182 is one
    // past the 181 mm that its message still allows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.dialogs.shown.clear();
        main.cmbrecentfiles->setCurrentText(c.path);
        main.cmbtype->setCurrentText(QString::fromUtf8(c.paper));
        main.txtleftmage->setText(QString::fromUtf8(c.margin));
        main.cmbpage->setCurrentText(QString::fromUtf8(c.adjust));
        main.cmdpreview_Click();
        expectOnlyBox(c.message);
        EXPECT_EQ(main.windowTitle(), kCaption);
        EXPECT_EQ(t.state().document.loadedFile, QString());
        EXPECT_EQ(t.state().document.totalLines, 0);
        EXPECT_FALSE(previewShown());
        EXPECT_FALSE(t.state().jobRunning);
        EXPECT_TRUE(main.cmdpreview->isEnabled());
    }
}

TEST_F(PreviewCommand, RefusedMarginKeepsTheLoadedDocument) {
    const QString file = writeLines("doc.txt", 3);
    main.cmbrecentfiles->setCurrentText(file);
    main.cmdpreview_Click();
    ASSERT_EQ(t.state().document.totalLines, 3);
    // A marker text: if the refused click got as far as showing the file size, it would be
    // overwritten.
    main.lbldatasize->setText("-");
    main.txtleftmage->setText("x");
    main.cmdpreview_Click();
    // No reuse question, no change: only the refusal.
    expectOnlyBox(QStringLiteral("左余白には、0 以上の整数 (mm 単位) を入力して下さい。"));
    EXPECT_EQ(t.state().document.totalLines, 3);
    EXPECT_EQ(t.state().document.loadedFile, file);
    EXPECT_EQ(t.state().lineWidthBytes, 87);
    EXPECT_EQ(main.lbldatasize->text(), "-");
    EXPECT_EQ(main.windowTitle(), kCaption);
}

TEST_F(PreviewCommand, LoadsAndShowsThePreview) {
    const QString file = writeLines("doc.txt", 100, QByteArray(100, 'x'));  // 10,200 bytes
    main.cmbrecentfiles->setCurrentText(file);
    // The editor is left open in another mode on purpose, so the checks below show that the
    // command hides it and resets both modes to the whole file.
    t.app->windows.edit().show();
    t.state().editor = {.mode = EditorMode::Clipboard, .base = EditorMode::Page};
    main.cmdpreview_Click();

    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_EQ(main.lbldatasize->text(), QStringLiteral("10,200"));
    EXPECT_EQ(t.state().document.loadedFile, file);
    EXPECT_EQ(t.state().lineWidthBytes, 87);
    EXPECT_EQ(t.state().linesPerPage, 66);
    EXPECT_EQ(t.state().leftMarginChars, 5);
    EXPECT_EQ(t.state().document.totalLines, 200);  // every line cut into 87 + 13 bytes
    EXPECT_FALSE(t.state().document.loadTruncated);
    EXPECT_EQ(t.state().editor.mode, EditorMode::WholeFile);
    EXPECT_EQ(t.state().editor.base, EditorMode::WholeFile);
    EXPECT_EQ(t.state().editor.working, WorkingWindow::Preview);
    EXPECT_EQ(main.windowTitle(), kCaption);
    EXPECT_FALSE(t.app->windows.edit().isVisible());
    EXPECT_TRUE(previewShown());
    EXPECT_GE(t.eventPump.pumps, 1);
    EXPECT_FALSE(t.state().jobRunning);
}

TEST_F(PreviewCommand, ReuseKeepsTheOldWrappingAndCancelReads) {
    const QString file = writeLines("doc.txt", 10, QByteArray(100, 'x'));
    main.cmbrecentfiles->setCurrentText(file);
    main.cmdpreview_Click();
    ASSERT_EQ(t.state().document.totalLines, 20);

    // A new margin changes the page geometry; OK keeps the stored lines.
    writeLines("doc.txt", 3);
    main.txtleftmage->setText("0");
    main.chkpage->setChecked(true);
    t.dialogs.answer(MsgResult::Ok);
    main.cmdpreview_Click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("再読込確認"));
    EXPECT_EQ(t.state().document.totalLines, 20);
    // The page length is recalculated even when the lines are reused.
    EXPECT_EQ(t.state().linesPerPage, 64);
    EXPECT_EQ(main.windowTitle(), kCaption);

    // In this box Cancel does not abandon the command; it declines the reuse and has the file read
    // again.
    t.dialogs.answer(MsgResult::Cancel);
    main.cmdpreview_Click();
    EXPECT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_EQ(t.state().document.totalLines, 3);
    EXPECT_TRUE(previewShown());
}

TEST_F(PreviewCommand, BigFileAnswers) {
    const QString file = t.path("big.txt");
    {
        // The inner block destroys the QFile, which flushes and closes it before the command reads
        // the file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("abcd\r\n").repeated(400000));  // 2,400,000 bytes, 400,000 lines
    }
    main.cmbrecentfiles->setCurrentText(file);

    t.dialogs.answer(MsgResult::Cancel);
    main.cmdpreview_Click();
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("BigData読込Masege"));
    // The size is shown before the question, so it stands even though the load was cancelled.
    EXPECT_EQ(main.lbldatasize->text(), QStringLiteral("2,400,000"));
    EXPECT_EQ(main.windowTitle(), kCaption);
    EXPECT_EQ(t.state().document.totalLines, 0);
    EXPECT_FALSE(previewShown());

    t.dialogs.answer(MsgResult::Yes);
    main.cmdpreview_Click();
    // Yes loads only the beginning of the file and marks the document as truncated.
    EXPECT_EQ(t.state().document.totalLines, 50001);
    EXPECT_TRUE(t.state().document.loadTruncated);
    EXPECT_EQ(main.windowTitle(), kCaption);
    EXPECT_TRUE(previewShown());

    // Answers are used in the order given. The file is already loaded, so the reuse question comes
    // first and the size question second; Cancel here leads on to the second box, while Cancel to
    // the size question above ended the command.
    t.dialogs.answer(MsgResult::Cancel);  // read again
    t.dialogs.answer(MsgResult::No);      // everything
    main.cmdpreview_Click();
    EXPECT_EQ(t.state().document.totalLines, 400000);
    EXPECT_FALSE(t.state().document.loadTruncated);
}

TEST_F(PreviewCommand, NoSecondJobWhileLoading) {
    const QString file = writeLines("doc.txt", 500);
    main.cmbrecentfiles->setCurrentText(file);
    // Starts at -1 so that a callback that never ran cannot pass for a nested click that showed no
    // box.
    int nestedBoxes = -1;
    QString captionDuringLoad;
    bool disabledDuringLoad = false;
    t.eventPump.onPump = [&](int) {
        captionDuringLoad = main.windowTitle();
        disabledDuringLoad = !main.cmdpreview->isEnabled() && t.state().jobRunning;
        // Only boxes raised by the nested click are counted, as the difference before and after
        // it.
        const size_t before = t.dialogs.shown.size();
        main.cmdpreview_Click();  // refused: the store has one writer
        nestedBoxes = static_cast<int>(t.dialogs.shown.size() - before);
    };
    main.cmdpreview_Click();
    EXPECT_EQ(nestedBoxes, 0);
    EXPECT_TRUE(disabledDuringLoad);
    // The page caption follows the first yield; while it runs the reading caption stands.
    EXPECT_EQ(captionDuringLoad, QStringLiteral("ファイル読込中.....しばらくお待ち下さい。"));
    // The full count shows that the nested click did not disturb the running load.
    EXPECT_EQ(t.state().document.totalLines, 500);
    EXPECT_EQ(main.windowTitle(), kCaption);
    EXPECT_TRUE(main.cmdpreview->isEnabled());
}

TEST_F(PreviewCommand, EndingDuringTheLoadStopsIt) {
    const QString file = writeLines("doc.txt", 500);
    main.cmbrecentfiles->setCurrentText(file);
    // Sets the flag from inside the load, at a yield; the command then gives up quietly, with no
    // box, no preview and no file recorded as loaded.
    t.eventPump.onPump = [&](int) { t.state().ending = true; };
    main.cmdpreview_Click();
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(t.state().document.loadedFile, QString());
    EXPECT_TRUE(t.dialogs.shown.empty());
}

}  // namespace
