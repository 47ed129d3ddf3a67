/*
 * Checks the steps that prepare the printer for a job, each called on a fake printer whose state
 * is then read back: Papersetup sets paper and orientation, Fontsetup starts the page and selects
 * the font, and Marginset moves the print position to the right. The settings come from the form's
 * widgets, so a test sets those before it calls printSettings.
 */
#include "print/printsetup.h"

#include "printfixture.h"

namespace {

using PrintSetup = PrintFixture;

TEST_F(PrintSetup, PapersetupAppliesThePaperTable) {
    struct Case {
        const char* type;
        int paper;
        int orientation;
    } cases[] = {
        {"Ａ３横", 8, 2}, {"Ａ３縦", 8, 1}, {"Ｂ４横", 12, 2},  {"Ｂ４縦", 12, 1},
        {"Ａ４横", 9, 2}, {"Ａ４縦", 9, 1}, {"Ｂ５横", 13, 2},  {"Ｂ５縦", 13, 1},
        {"A4縦", 12, 2},  {"", 12, 2},      {"Ａ４縦 ", 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Values to start from, so that a name outside the table, such as one with half-width
        // letters or a blank at the end, has to be set to 12 and 2 and not just left alone.
        t.printer.paperSize_ = 9;
        t.printer.orientation_ = 1;
        Papersetup(t.printer, QString::fromUtf8(c.type), false);
        EXPECT_EQ(t.printer.paperSize(), c.paper);
        EXPECT_EQ(t.printer.orientation(), c.orientation);
    }
}

TEST_F(PrintSetup, PapersetupKeepsThePrintersOwnPaperWhenAsked) {
    t.printer.paperSize_ = 13;
    t.printer.orientation_ = 2;
    // Refuses the very paper the name asks for, so even an attempt to set it would fail.
    t.printer.refusedPaper = {8};
    Papersetup(t.printer, QStringLiteral("Ａ３縦"), true);
    EXPECT_EQ(t.printer.paperSize(), 13);
    EXPECT_EQ(t.printer.orientation(), 2);
}

TEST_F(PrintSetup, PapersetupPassesTheRefusalOn) {
    t.printer.refusedPaper = {12};
    try {
        Papersetup(t.printer, QStringLiteral("Ｂ４縦"), false);
        FAIL() << "no failure";
    } catch (const PrintFailure& f) {
        EXPECT_EQ(f.number, 380);
    }
}

TEST_F(PrintSetup, FontsetupStartsThePageAndSelectsTheFont) {
    struct Case {
        const char* option;
        bool small;
        const char* font;
        double size;
    } cases[] = {
        {"optgo", true, "ＭＳ ゴシック", 7},   {"optgo", false, "ＭＳ ゴシック", 12},
        {"optmin", false, "ＭＳ 明朝", 12},    {"optmin", true, "ＭＳ 明朝", 7},
        {"optizon", false, "PrinterFont", 12}, {"optizon", true, "PrinterFont", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.small ? " small" : ""));
        // A new printer for each case, so its first page holds only what this call printed.
        TestApp fresh;
        fresh.state().printerFontName = QStringLiteral("PrinterFont");
        frmzelv& m = fresh.app->windows.zelv();
        m.findChild<QRadioButton*>(QString::fromLatin1(c.option))->setChecked(true);
        m.chksmall->setChecked(c.small);
        // Away from the origin, so the blank found at 0, 0 below shows that the position was
        // reset.
        fresh.printer.setCurrentX(900);
        fresh.printer.setCurrentY(4000);
        Fontsetup(fresh.printer, printSettings(m), fresh.state().printerFontName,
                  QStringLiteral("a.txt"));
        EXPECT_EQ(fresh.printer.fontName(), QString::fromUtf8(c.font));
        EXPECT_EQ(fresh.printer.fontSize(), c.size);
        ASSERT_TRUE(fresh.printer.open());
        const auto& lines = fresh.printer.current().pages.at(0).lines;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, QStringLiteral(" "));
        // The opening blank is printed in the printer's own font at 12 points, whatever was
        // chosen; the chosen font and size are set after it.
        EXPECT_EQ(lines[0].font, QStringLiteral("PrinterFont"));
        EXPECT_EQ(lines[0].size, 12);
        EXPECT_EQ(lines[0].x, 0);
        EXPECT_EQ(lines[0].y, 0);
    }
}

TEST_F(PrintSetup, FontsetupWithoutAFontOptionDoesNothing) {
    TestApp fresh;
    Fontsetup(fresh.printer, printSettings(fresh.app->windows.zelv()),
              QStringLiteral("PrinterFont"), QStringLiteral("a.txt"));
    // No radio button is checked, so no page is started and the font stays as it was.
    EXPECT_FALSE(fresh.printer.open());
    EXPECT_EQ(fresh.printer.fontName(), QStringLiteral("Courier"));
}

TEST_F(PrintSetup, MarginsetMovesBy57TwipsPerMillimetre) {
    struct Case {
        const char* margin;
        int start;
        int x;
    } cases[] = {{"0", 0, 0}, {"1", 0, 57}, {"10", 0, 570}, {"10", 100, 670}, {"574", 0, 32718}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        main().txtleftmage->setText(QString::fromLatin1(c.margin));
        // The margin is added to the position and does not replace it: 100 + 10 * 57 = 670.
        t.printer.setCurrentX(c.start);
        Marginset(t.printer, printSettings(main()).marginMillimetres);
        EXPECT_EQ(t.printer.currentX(), c.x);
    }
}

}  // namespace
