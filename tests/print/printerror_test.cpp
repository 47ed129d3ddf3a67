/*
 * Checks what printUnderErrorRule does with a failed print: ask, print again, stop, discard or end
 * the program. run() hands it a print that opens a document and throws the given failures one at a
 * time, and the tests then read the outcome, the dialogs shown, the printer's documents and
 * keepPrinterPaper. Failure 380 asks the user and can lead to another attempt; 1001 is reported
 * and ends the run. The doubles keep their records between runs, so a test that loops clears them
 * first.
 */
#include "print/printerror.h"

#include "printfixture.h"

namespace {

const QString kRefusalQuestion = QStringLiteral(
    "このプリンタは、指定のサイズで印刷ができません。現在のプリンタ設定で印刷しますか？");

class ErrorRule : public ::testing::Test, public PrintDoubles {
protected:
    // A print that opens a document and then fails with each failure in turn, then prints.
    PrintOutcome run(std::vector<PrintFailure> failures) {
        return printUnderErrorRule(context, [&] {
            ++prints;
            printer.printLine(QStringLiteral("x"));
            if (!failures.empty()) {
                const PrintFailure f = failures.front();
                // Copied and removed before the throw, so the next attempt meets the next failure,
                // or prints once none is left.
                failures.erase(failures.begin());
                throw f;
            }
            return PrintOutcome::Printed;
        });
    }
    int prints = 0;
};

TEST_F(ErrorRule, ARefusedPaperAsksAndActsOnTheAnswer) {
    struct Case {
        const char* name;
        std::vector<MsgResult> answers;
        PrintOutcome outcome;
        // Attempts, failed ones included: Yes gives 2, one refused and one printed.
        int prints;
        bool keepsPrinterPaper;
        bool discarded;
    } cases[] = {
        {"Yes prints again with the printer's own paper",
         {MsgResult::Yes},
         PrintOutcome::Printed,
         2,
         true,
         false},
        {"No stops", {MsgResult::No}, PrintOutcome::Stopped, 1, false, false},
        {"Cancel discards the document",
         {MsgResult::Cancel},
         PrintOutcome::Cancelled,
         1,
         false,
         true},
        {"a second refusal asks again",
         {MsgResult::Yes, MsgResult::No},
         PrintOutcome::Stopped,
         2,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        printer.documents.clear();
        // A Yes in an earlier case leaves this set.
        start.keepPrinterPaper = false;
        prints = 0;
        for (MsgResult a : c.answers) dialogs.answer(a);
        // One refusal for each answer: with {Yes} the second attempt succeeds, with {Yes, No} it
        // is refused too.
        std::vector<PrintFailure> failures(c.answers.size(), PrintFailure{380});
        EXPECT_EQ(run(failures), c.outcome);
        EXPECT_EQ(prints, c.prints);
        EXPECT_EQ(start.keepPrinterPaper, c.keepsPrinterPaper);
        ASSERT_EQ(dialogs.shown.size(), c.answers.size());
        for (const FakeDialogs::Shown& s : dialogs.shown) {
            EXPECT_EQ(s.text, kRefusalQuestion);
            EXPECT_EQ(s.buttons, MsgButtons::YesNoCancel);
            EXPECT_EQ(s.icon, MsgIcon::Information);
            EXPECT_EQ(s.title, QStringLiteral("印刷エラー"));
        }
        // The document opened by printLine is listed only when it is discarded.
        EXPECT_EQ(printer.documents.size(), c.discarded ? 1u : 0u);
        if (c.discarded) {
            EXPECT_TRUE(printer.documents[0].killed);
        }
    }
}

TEST_F(ErrorRule, AnyOtherFailureIsReportedAndEndsTheProgram) {
    const PrintFailure failure{1001, QStringLiteral("印刷ジョブが受け付けられませんでした"),
                               QStringLiteral("zelv")};
    EXPECT_EQ(run({failure}), PrintOutcome::EndProgram);
    EXPECT_EQ(prints, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // Number, source and text of the failure in one message, the text after a bare carriage
    // return.
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("ｴﾗｰ番号  1001zelv でｴﾗｰが発生しました。ﾌﾟﾛｸﾞﾗﾑを終了します。\r"
                             "印刷ジョブが受け付けられませんでした"));
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::Ok);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("ｴﾗｰ"));
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_TRUE(printer.documents[0].killed);
    EXPECT_FALSE(start.keepPrinterPaper);
}

}  // namespace
