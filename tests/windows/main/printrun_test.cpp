#include <QComboBox>

#include "printfixture.h"
#include "windows/main/frmzelv.h"
#include "windows/print/frmstop.h"

namespace {

// What the main window does with the way a text-block print of the editor or the clipboard
// ended.
class TextBlockPrint : public PrintFixture {
protected:
    TextPrintEnd print() { return main().printTextBlock(QStringLiteral("一行目"), "memo.txt"); }
    // The chosen paper refused, the printer's own accepted.
    void refusePaper() {
        main().cmbtype->setEditText(QStringLiteral("Ａ３縦"));
        t.printer.refusedPaper = {8};
        t.printer.paperSize_ = 9;
    }
};

TEST_F(TextBlockPrint, RefusalAnsweredYesPrintsAndKeepsThePrintersPaper) {
    refusePaper();
    t.dialogs.answer(MsgResult::Yes);
    EXPECT_EQ(print(), TextPrintEnd::Printed);
    EXPECT_TRUE(t.state().useCurrentPrinterSettings);
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_EQ(t.printer.documents[0].paperSize, 9);
}

TEST_F(TextBlockPrint, RefusalAnsweredNoStops) {
    refusePaper();
    t.dialogs.answer(MsgResult::No);
    EXPECT_EQ(print(), TextPrintEnd::Stopped);
    EXPECT_FALSE(t.state().useCurrentPrinterSettings);
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(t.app->ended());
}

TEST_F(TextBlockPrint, RefusalAnsweredCancelRaisesTheMainWindow) {
    refusePaper();
    t.dialogs.answer(MsgResult::Cancel);
    main().startedWithFile = true;  // the editor and clipboard paths return even then
    EXPECT_EQ(print(), TextPrintEnd::Stopped);
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(t.app->ended());
}

TEST_F(TextBlockPrint, AnyOtherFailureEndsTheProgram) {
    main().show();
    t.app->windows.stop().show();
    t.printer.failAtLine = 2;  // the text's line, after the page start's blank line
    t.printer.failure = PrintFailure{1001, QStringLiteral("印刷ジョブが受け付けられませんでした"),
                                     QStringLiteral("zelv")};
    EXPECT_EQ(print(), TextPrintEnd::ProgramEnded);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("ｴﾗｰ番号  1001zelv")));
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_TRUE(t.printer.documents[0].killed);
    EXPECT_TRUE(t.app->ended());
    EXPECT_TRUE(t.eventPump.quitCalled);
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(t.app->windows.stop().isVisible());
}

}  // namespace
