/*
 * Tests how a print failure is answered and how a plain text is printed, against the recording
 * printer and scripted dialogs of a shared fixture. applyPrintErrorRule turns a PrintFailure into
 * Retry, Stop or ProgramEnded: number 380 asks the user, while 1001 is reported and ends the
 * program. printTextDocument prints one text as one document in one run and throws PrintFailure
 * when the paper is refused. Answers are queued before the call that asks for them, and the checks
 * then read what the dialogs, printer and windows recorded.
 */
#include "windows/print/printerror.h"

#include <QLabel>
#include <QPushButton>

#include "print/printfixture.h"
#include "windows/print/frmstop.h"
#include "windows/print/textblock.h"

namespace {

using ErrorRule = PrintFixture;

// Yes sets useCurrentPrinterSettings to 1 and returns Retry, which leaves the second attempt to
// the caller.
TEST_F(ErrorRule, RefusalAnsweredYesRetriesWithThePrintersOwnPaper) {
    t.dialogs.answer(MsgResult::Yes);
    EXPECT_EQ(applyPrintErrorRule(*t.app, PrintFailure{380}), PrintErrorOutcome::Retry);
    EXPECT_EQ(t.state().useCurrentPrinterSettings, 1);
    // Exactly one question may be asked; the ASSERT ends the test if there was none, as last()
    // needs an entry to read.
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(
        t.dialogs.last().text,
        QStringLiteral(
            "このプリンタは、指定のサイズで印刷ができません。現在のプリンタ設定で印刷しますか？"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("印刷エラー"));
}

// No returns Stop just as Cancel does, but the main window stays hidden. The flag is still 0, so
// declining leaves the printer settings alone.
TEST_F(ErrorRule, RefusalAnsweredNoStops) {
    t.printer.printLine(QStringLiteral("x"));
    t.dialogs.answer(MsgResult::No);
    EXPECT_EQ(applyPrintErrorRule(*t.app, PrintFailure{380}), PrintErrorOutcome::Stop);
    EXPECT_EQ(t.state().useCurrentPrinterSettings, 0);
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(t.app->ended());
}

TEST_F(ErrorRule, RefusalAnsweredCancelDiscardsAndRaisesTheMainWindow) {
    // Cancel must have an open document to discard: the one this line starts is documents[0],
    // which has to end up killed.
    t.printer.printLine(QStringLiteral("x"));
    t.dialogs.answer(MsgResult::Cancel);
    main().startedWithFile = 1;  // the editor and clipboard paths return even then
    EXPECT_EQ(applyPrintErrorRule(*t.app, PrintFailure{380}), PrintErrorOutcome::Stop);
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_TRUE(t.printer.documents[0].killed);
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(t.app->ended());
}

TEST_F(ErrorRule, AnyOtherFailureEndsTheProgram) {
    // Both windows are shown first, so finding them hidden afterwards proves that the rule hid
    // them.
    main().show();
    t.app->windows.stop().show();
    t.printer.printLine(QStringLiteral("x"));
    // All three values reappear in the message: number and source run together as 1001zelv, and
    // the description follows after a single CR.
    const PrintFailure failure{1001, QStringLiteral("印刷ジョブが受け付けられませんでした"),
                               QStringLiteral("zelv")};
    EXPECT_EQ(applyPrintErrorRule(*t.app, failure), PrintErrorOutcome::ProgramEnded);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text,
              QStringLiteral("ｴﾗｰ番号  1001zelv でｴﾗｰが発生しました。ﾌﾟﾛｸﾞﾗﾑを終了します。\r"
                             "印刷ジョブが受け付けられませんでした"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("ｴﾗｰ"));
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_TRUE(t.printer.documents[0].killed);
    EXPECT_TRUE(t.app->ended());
    EXPECT_TRUE(t.eventPump.quitCalled);
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(t.app->windows.stop().isVisible());
}

using TextBlock = PrintFixture;

TEST_F(TextBlock, PrintsTheTextAsOneDocumentWithoutMargin) {
    // These choices decide the layout checked below: Ｂ５縦 gives paper size 13 with orientation 1,
    // and optmin together with chksmall gives text of size 7.
    main().cmbtype->setEditText(QStringLiteral("Ｂ５縦"));
    main().optmin->setChecked(true);
    main().chksmall->setChecked(true);
    printTextDocument(*t.app, QStringLiteral("一行目\r\n二行目"), QStringLiteral("memo.txt"));
    ASSERT_EQ(t.printer.documents.size(), 1u);
    // The document is the whole of one run named as asked, closed when it ends.
    ASSERT_EQ(t.printer.runs.size(), 1u);
    EXPECT_EQ(t.printer.runs[0].title, QStringLiteral("memo.txt"));
    EXPECT_TRUE(t.printer.runs[0].ended);
    EXPECT_EQ(t.printer.runs[0].endDocument, 1u);
    const auto& d = t.printer.documents[0];
    EXPECT_EQ(d.paperSize, 13);
    EXPECT_EQ(d.orientation, 1);
    const auto& lines = d.pages.at(0).lines;
    // Two lines of text make three printed lines, because a single space at size 12 goes out
    // first. The CR LF only splits the text and is not printed.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, QStringLiteral(" "));
    EXPECT_EQ(lines[0].size, 12);
    for (int i : {1, 2}) {
        EXPECT_EQ(lines[i].x, 0);
        EXPECT_EQ(lines[i].font, QStringLiteral("ＭＳ 明朝"));
        EXPECT_EQ(lines[i].size, 7);
    }
    EXPECT_EQ(lines[1].text, QStringLiteral("一行目"));
    EXPECT_EQ(lines[2].text, QStringLiteral("二行目"));
    EXPECT_FALSE(t.printer.open());
}

TEST_F(TextBlock, ALongTextContinuesOnPagesOfTheSameDocument) {
    // Three pages for 25 lines means that 9 to 12 lines fit on a page. Comparing all the texts as
    // well catches a line lost, repeated or reordered at a page break.
    t.printer.pageHeight = 240 * 10;
    QStringList lines = numbered(25);
    printTextDocument(*t.app, lines.join(QStringLiteral("\r\n")), QStringLiteral("t"));
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_EQ(t.printer.documents[0].pages.size(), 3u);
    EXPECT_EQ(textsOf(t.printer.documents[0]), lines);
}

TEST_F(TextBlock, RefusedPaperLeavesNothingOpen) {
    // No paper is chosen here, so the refusal hits the size asked for by default. The failure must
    // reach the caller as an exception, with the run cancelled and no document begun.
    t.printer.refusedPaper = {9};
    EXPECT_THROW(printTextDocument(*t.app, QStringLiteral("x"), QStringLiteral("t")), PrintFailure);
    EXPECT_FALSE(t.printer.open());
    EXPECT_TRUE(t.printer.documents.empty());
    // The run is cancelled, not left open for the next print.
    ASSERT_EQ(t.printer.runs.size(), 1u);
    EXPECT_TRUE(t.printer.runs[0].cancelled);
}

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
