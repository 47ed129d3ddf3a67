/*
 * Prints short texts through printTextDocument and printTextUnderErrorRule into a test printer
 * that records its runs, documents, pages and lines, then checks that record. Each test sets up
 * the settings, paper or dialog answer first, because the print call consumes them before it
 * returns. A refusal must leave a cancelled run and no document.
 */
#include "print/textblock.h"

#include "printfixture.h"

namespace {

class TextBlock : public ::testing::Test, public PrintDoubles {};

TEST_F(TextBlock, PrintsTheTextAsOneDocumentWithoutMargin) {
    start.settings = PrintSettings{QStringLiteral("Ｂ５縦"), FontOption::Mincho, true, 10};
    printTextDocument(context, QStringLiteral("一行目\r\n二行目"), QStringLiteral("memo.txt"));
    ASSERT_EQ(printer.documents.size(), 1u);
    // The document is the whole of one run named as asked, closed when it ends.
    ASSERT_EQ(printer.runs.size(), 1u);
    EXPECT_EQ(printer.runs[0].title, QStringLiteral("memo.txt"));
    EXPECT_TRUE(printer.runs[0].ended);
    EXPECT_EQ(printer.runs[0].endDocument, 1u);
    const auto& d = printer.documents[0];
    EXPECT_EQ(d.paperSize, 13);
    EXPECT_EQ(d.orientation, 1);
    const auto& lines = d.pages.at(0).lines;
    // Two lines of text give three records: index 0 holds a single space at size 12, so the text
    // itself starts at index 1.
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
    EXPECT_FALSE(printer.open());
    EXPECT_EQ(pageStarts, 1);
}

TEST_F(TextBlock, ALongTextContinuesOnPagesOfTheSameDocument) {
    // At 240 to a line this height holds ten lines, so 25 lines fill pages of 10, 10 and 5.
    printer.pageHeight = 240 * 10;
    QStringList lines = PrintRun::numbered(25);
    printTextDocument(context, lines.join(QStringLiteral("\r\n")), QStringLiteral("t"));
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_EQ(printer.documents[0].pages.size(), 3u);
    EXPECT_EQ(PrintRun::textsOf(printer.documents[0]), lines);
}

TEST_F(TextBlock, RefusedPaperLeavesNothingOpen) {
    printer.refusedPaper = {9};
    EXPECT_THROW(printTextDocument(context, QStringLiteral("x"), QStringLiteral("t")),
                 PrintFailure);
    EXPECT_FALSE(printer.open());
    EXPECT_TRUE(printer.documents.empty());
    // The run is cancelled, not left open for the next print.
    ASSERT_EQ(printer.runs.size(), 1u);
    EXPECT_TRUE(printer.runs[0].cancelled);
}

// A refused paper answered Yes prints the text again with the printer's own paper, as one run
// of its own.
TEST_F(TextBlock, UnderTheErrorRuleARefusalAnsweredYesPrintsWithThePrintersPaper) {
    start.settings.paperType = QStringLiteral("Ａ３縦");
    printer.refusedPaper = {8};
    // The printer's own paper differs from the refused 8, so a document with 9 can only come from
    // the second attempt.
    printer.paperSize_ = 9;
    dialogs.answer(MsgResult::Yes);
    EXPECT_EQ(printTextUnderErrorRule(context, QStringLiteral("x"), QStringLiteral("t")),
              PrintOutcome::Printed);
    EXPECT_TRUE(start.keepPrinterPaper);
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_EQ(printer.documents[0].paperSize, 9);
    ASSERT_EQ(printer.runs.size(), 2u);
    EXPECT_TRUE(printer.runs[0].cancelled);
    EXPECT_TRUE(printer.runs[1].ended);
}

}  // namespace
