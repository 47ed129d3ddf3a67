/*
 * Prints small documents through the page loop and checks what reaches a recording printer, how
 * the run ends and what the windows show afterwards. The window tests fill the line store, change
 * a setting or plant a failure, call the main window's printLoadedDocument and read back the fake
 * printer's documents, one per page. The loop yields to the event pump as each page starts and
 * again while the run is handed on, so a test acts in mid-run by matching the pump count. Dialog
 * answers are queued before the call, because the questions come up inside it. The last fixture
 * calls the loop's free function with hooks of its own.
 */
#include "print/pageloop.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "printfixture.h"
#include "windows/print/frmstop.h"

namespace {

using PageLoop = PrintFixture;

QStringList repeat(const QString& text, int n) {
    QStringList l;
    for (int i = 0; i < n; ++i) l << text;
    return l;
}

QStringList numberedRange(int from, int to) {
    QStringList l;
    for (int i = from; i <= to; ++i) l << QStringLiteral("行%1").arg(i);
    return l;
}

// The number stands after a blank line below the page's lines, so a page of 64 lines is expected
// to record 66 after its start-of-page line.
QStringList withNumber(QStringList lines, int page) {
    lines << QString() << QStringLiteral("- %1 -").arg(page);
    return lines;
}

TEST_F(PageLoop, PagesFollowTheLinesPerPageEjectLinesAndPageNumbers) {
    struct Case {
        const char* name;
        QStringList store;
        int linesPerPage;
        bool pageNumbers;
        std::vector<QStringList> documents;  // lines after each start-of-page blank line
    };
    // A last page that runs out of lines is padded: 67 lines at 66 a page leave one line and 65
    // blanks. A page ended by .EJECT is not padded, but it still gets its number. With 2 lines a
    // page, 一 and 二 fill page 1, so the .EJECT after them makes a page 2 holding nothing but its
    // number, and 三 opens page 3. The match is case-sensitive, so .eject prints as text.
    const Case cases[] = {
        {"66 lines, one page", numbered(66), 66, false, {numbered(66)}},
        {"67 lines, two pages",
         numbered(67),
         66,
         false,
         {numbered(66), QStringList{QStringLiteral("行67")} + repeat(QString(), 65)}},
        {"128 lines numbered",
         numbered(128),
         64,
         true,
         {withNumber(numbered(64), 1), withNumber(numberedRange(65, 128), 2)}},
        {".EJECT inside a line ends the page unprinted",
         {"前", "xx.EJECTyy", "後"},
         66,
         false,
         {QStringList{"前"}, QStringList{"後"} + repeat(QString(), 65)}},
        {".eject prints", {"前", ".eject", "後"}, 4, false, {{"前", ".eject", "後", ""}}},
        {".EJECT first on a page",
         {"一", "二", ".EJECT", "三"},
         2,
         true,
         {withNumber({"一", "二"}, 1), withNumber({}, 2), withNumber({"三", ""}, 3)}},
        {".EJECT twice in a row", {".EJECT", ".EJECT", "一"}, 2, false, {{}, {}, {"一", ""}}},
        {"empty document", {}, 66, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture and its printer serve all the cases, and the printer adds to its list, so
        // the pages of the case before must go first.
        t.printer.documents.clear();
        fillStore(c.store, c.linesPerPage);
        main().printLoadedDocument(c.pageNumbers);
        // This has to stop the test on a mismatch, because the loop below indexes the printer's
        // list by the expected count.
        ASSERT_EQ(t.printer.documents.size(), c.documents.size());
        for (size_t d = 0; d < c.documents.size(); ++d) {
            SCOPED_TRACE(d);
            EXPECT_EQ(textsOf(t.printer.documents[d]), c.documents[d]);
            EXPECT_FALSE(t.printer.documents[d].killed);
        }
        EXPECT_FALSE(t.printer.open());
        EXPECT_FALSE(t.app->windows.stop().isVisible());
        EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
    }
}

// Three lines at two a page with numbers give two documents of five lines each: the start-of-page
// blank, two body lines, an empty line and the page number. Both pages must have the same layout
// although page 2 has just one line of text.
TEST_F(PageLoop, LinesCarryMarginFontAndPositions) {
    fillStore(numbered(3), 2);
    main().setWindowTitle(QStringLiteral("ファイル印刷中.....しばらくお待ち下さい。"));
    main().printLoadedDocument(true);
    ASSERT_EQ(t.printer.documents.size(), 2u);
    for (const auto& doc : t.printer.documents) {
        EXPECT_EQ(doc.paperSize, 9);
        EXPECT_EQ(doc.orientation, 1);
        const auto& lines = doc.pages.at(0).lines;
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].text, QStringLiteral(" "));
        EXPECT_EQ(lines[0].font, QStringLiteral("PrinterFont"));
        EXPECT_EQ(lines[0].x, 0);
        // On page 2 the second body line is padding, yet it is held to the same margin, font and
        // size as real text. The position grows by 240 a line at size 12, counted from the
        // start-of-page line at index 0, so the page number at index 4 stands at 960.
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(lines[i].x, 570);
            EXPECT_EQ(lines[i].font, QStringLiteral("ＭＳ ゴシック"));
            EXPECT_EQ(lines[i].size, 12);
            EXPECT_EQ(lines[i].y, i * 240);
        }
        EXPECT_TRUE(lines[3].empty);
        EXPECT_EQ(lines[4].x, t.printer.pageWidth() / 2);
        EXPECT_EQ(lines[4].y, 4 * 240);
    }
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
}

TEST_F(PageLoop, EachPageReadsTheSettingsAfresh) {
    fillStore(numbered(4), 2);
    // Pump 1 comes after page 1 has read its settings but before its text is sent. Page 1 must
    // therefore still print at size 12 on paper 9, and the change shows from page 2 on: paper 13,
    // orientation 2, size 7.
    t.eventPump.onPump = [&](int pump) {
        if (pump == 1) {
            main().cmbtype->setEditText(QStringLiteral("Ｂ５横"));
            main().chksmall->setChecked(true);
        }
    };
    main().printLoadedDocument(false);
    ASSERT_EQ(t.printer.documents.size(), 2u);
    EXPECT_EQ(t.printer.documents[0].paperSize, 9);
    EXPECT_EQ(t.printer.documents[0].pages[0].lines[1].size, 12);
    EXPECT_EQ(t.printer.documents[1].paperSize, 13);
    EXPECT_EQ(t.printer.documents[1].orientation, 2);
    EXPECT_EQ(t.printer.documents[1].pages[0].lines[1].size, 7);
}

TEST_F(PageLoop, ProgressLabelShowsThePageBeingPrinted) {
    fillStore(numbered(6), 2);
    QStringList labels;
    // Samples the label at each line sent to the printer. Three pages of a blank and two text
    // lines give nine samples, so 1, 4 and 7 are the first text line of each page. Samples 0, 3
    // and 6 belong to the start-of-page line, which goes out before the yield, and are left
    // unchecked.
    t.printer.onLine = [&](int) { labels << t.app->windows.stop().lblstop->text(); };
    t.eventPump.onPump = [&](int) { EXPECT_TRUE(t.app->windows.stop().isVisible()); };
    main().printLoadedDocument(false);
    EXPECT_EQ(t.eventPump.pumps, 3);
    ASSERT_EQ(labels.size(), 9);
    EXPECT_EQ(labels[1], QStringLiteral(" 1 ページを印刷中"));
    EXPECT_EQ(labels[4], QStringLiteral(" 2 ページを印刷中"));
    EXPECT_EQ(labels[7], QStringLiteral(" 3 ページを印刷中"));
}

// "中止" pressed while page 2 prints acts at the next yield, right after page 3 started.
TEST_F(PageLoop, ConfirmedStopReleasesTheStartedPageAndEndsTheJob) {
    fillStore(numbered(10), 2);
    t.eventPump.onPump = [&](int pump) {
        if (pump == 3) t.app->windows.stop().cmdstop->click();
    };
    main().printLoadedDocument(false);
    ASSERT_EQ(t.printer.documents.size(), 3u);
    EXPECT_EQ(textsOf(t.printer.documents[1]), (QStringList{"行3", "行4"}));
    EXPECT_EQ(textsOf(t.printer.documents[2]), QStringList{});
    // The one line is the start-of-page blank, which textsOf leaves out. It shows that the yield
    // comes between starting a page and sending its text. The page is released, not killed, so it
    // still comes out as an empty sheet.
    EXPECT_EQ(t.printer.documents[2].pages[0].lines.size(), 1u);
    EXPECT_FALSE(t.printer.documents[2].killed);
    EXPECT_TRUE(t.state().stopRequested);
    // The count stays at 3: after a confirmed stop the loop neither starts another page nor waits
    // for the hand-on with further yields.
    EXPECT_EQ(t.eventPump.pumps, 3);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("印刷を中止しますか？"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("印刷中止"));
    EXPECT_FALSE(t.app->windows.stop().isVisible());
    EXPECT_TRUE(t.app->windows.stop().lblstop->text().isEmpty());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
    EXPECT_FALSE(t.app->ended());
}

// The question is asked while page 2 starts. Cancel must leave that page and the rest untouched,
// so 10 lines at 2 a page still give all 5 documents.
TEST_F(PageLoop, CancelledStopLetsPrintingGoOn) {
    fillStore(numbered(10), 2);
    t.dialogs.answer(MsgResult::Cancel);
    t.eventPump.onPump = [&](int pump) {
        if (pump == 2) t.app->windows.stop().cmdstop->click();
    };
    main().printLoadedDocument(false);
    EXPECT_EQ(t.printer.documents.size(), 5u);
    EXPECT_FALSE(t.state().stopRequested);
}

TEST_F(PageLoop, StartedWithFileEndsTheProgramAfterTheLastPage) {
    fillStore(numbered(3), 2);
    main().startedWithFile = true;
    main().show();
    main().printLoadedDocument(false);
    EXPECT_EQ(t.printer.documents.size(), 2u);
    EXPECT_TRUE(t.app->ended());
    EXPECT_TRUE(t.eventPump.quitCalled);
    EXPECT_FALSE(main().isVisible());
}

// Unlike a confirmed stop, which releases the page just started, the program's ending kills it:
// page 2 is recorded as killed, and no third yield follows.
TEST_F(PageLoop, EndingWhileAPageStartsDropsItAndStops) {
    fillStore(numbered(10), 2);
    t.eventPump.onPump = [&](int pump) {
        if (pump == 2) t.app->endProgram();
    };
    main().printLoadedDocument(false);
    ASSERT_EQ(t.printer.documents.size(), 2u);
    EXPECT_TRUE(t.printer.documents[1].killed);
    EXPECT_EQ(t.eventPump.pumps, 2);
}

TEST_F(PageLoop, WaitsForThePagesToBeHandedOnWithEventsRunning) {
    fillStore(numbered(4), 2);
    t.printer.handOnPolls = 3;
    main().printLoadedDocument(false);
    // Two yields for the two page starts, then one for each of the three polls the fake printer
    // needs before the run is handed on. The flush comes once, not once per poll.
    EXPECT_EQ(t.eventPump.pumps, 2 + 3);
    EXPECT_EQ(t.printer.flushes, 1);
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
}

TEST_F(PageLoop, AFailureMetByTheStopButtonWhileWaitingIsNotLost) {
    fillStore(numbered(4), 2);
    t.printer.handOnPolls = 3;
    // Pages 1 and 2 use up pumps 1 and 2, so pump 3 is the first yield of the wait. The failure
    // arises inside the button's click, outside the loop's own printer calls, and must still be
    // carried back and reported: the stop question is the first dialog, the error the second.
    t.eventPump.onPump = [&](int pump) {
        if (pump != 3) return;
        t.printer.failOnEndDoc = true;
        t.app->windows.stop().cmdstop->click();
    };
    main().printLoadedDocument(false);
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("ｴﾗｰ番号  482")));
}

// Once the page loop has ended, the run is still being handed on and 中止 still shows: a
// confirmed stop then cancels the run (none of it has reached the printer) rather than doing
// nothing while every page prints.
TEST_F(PageLoop, AStopWhileTheRunIsHandedOnCancelsIt) {
    fillStore(numbered(4), 2);
    // Far more polls than the 10 yields allowed below, so a low count proves that the stop cut the
    // wait short and that it did not simply run out.
    t.printer.handOnPolls = 50;
    t.eventPump.onPump = [&](int pump) {
        if (pump == 3) t.app->windows.stop().cmdstop->click();
    };
    main().printLoadedDocument(false);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.shown[0].text, QStringLiteral("印刷を中止しますか？"));
    ASSERT_EQ(t.printer.runs.size(), 1u);
    EXPECT_TRUE(t.printer.runs[0].cancelled);
    EXPECT_FALSE(t.printer.runs[0].ended);
    EXPECT_LT(t.eventPump.pumps, 10);
    EXPECT_FALSE(t.app->windows.stop().isVisible());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
}

// Both pages are sent without trouble and the refusal comes with the flush after them. It must end
// as a failure in mid-page does: one error message, then the end of the program.
TEST_F(PageLoop, APageThePrinterRefusedAfterItsEndGoesThroughTheRule) {
    fillStore(numbered(4), 2);
    main().show();
    t.printer.failOnFlush = true;
    main().printLoadedDocument(false);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("ｴﾗｰ番号  482")));
    EXPECT_TRUE(t.app->ended());
}

class RefusedPaper : public PrintFixture {
protected:
    // Sets up the refusal for the chosen paper: Ａ３縦 asks for paper 8, which the printer turns
    // down, while its own setting is paper 9, orientation 1. Five lines at two a page make a full
    // run three documents. The main window is shown so that the tests can tell whether it stays,
    // returns or goes.
    RefusedPaper() {
        fillStore(numbered(5), 2);
        main().cmbtype->setEditText(QStringLiteral("Ａ３縦"));
        t.printer.refusedPaper = {8};
        t.printer.paperSize_ = 9;
        t.printer.orientation_ = 1;
        main().show();
    }
    void expectQuestion(const FakeDialogs::Shown& s) {
        EXPECT_EQ(s.text, QStringLiteral("このプリンタは、指定のサイズで印刷ができません。現在のプ"
                                         "リンタ設定で印刷しますか？"));
        EXPECT_EQ(s.buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(s.icon, MsgIcon::Information);
        EXPECT_EQ(s.title, QStringLiteral("印刷エラー"));
    }
};

TEST_F(RefusedPaper, YesPrintsEverythingWithThePrintersOwnPaper) {
    t.dialogs.answer(MsgResult::Yes);
    main().printLoadedDocument(false);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    expectQuestion(t.dialogs.shown[0]);
    // The Yes is kept in the shared state, so one answer serves the whole run: three pages print
    // on the printer's own paper after a single question, although the type box still says Ａ３縦.
    EXPECT_TRUE(t.state().useCurrentPrinterSettings);
    ASSERT_EQ(t.printer.documents.size(), 3u);
    for (const auto& d : t.printer.documents) {
        EXPECT_EQ(d.paperSize, 9);
        EXPECT_EQ(d.orientation, 1);
    }
    EXPECT_EQ(textsOf(t.printer.documents[0]), (QStringList{"行1", "行2"}));
}

TEST_F(RefusedPaper, YesAfterARefusalOnPage2RestartsFromPage1) {
    main().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    // Page 1 goes out on Ａ４縦, and the switch during its yield makes page 2 the first to be
    // refused. Yes then starts again from page 1 and does not resume at page 2, which gives 1 + 3
    // = 4 documents, the first two of them both numbered 1.
    t.eventPump.onPump = [&](int pump) {
        if (pump == 1) main().cmbtype->setEditText(QStringLiteral("Ａ３縦"));
    };
    t.dialogs.answer(MsgResult::Yes);
    main().printLoadedDocument(true);
    ASSERT_EQ(t.printer.documents.size(), 4u);
    EXPECT_EQ(textsOf(t.printer.documents[0]), withNumber({"行1", "行2"}, 1));
    EXPECT_EQ(textsOf(t.printer.documents[1]), withNumber({"行1", "行2"}, 1));
    EXPECT_EQ(textsOf(t.printer.documents[3]), withNumber({"行5", ""}, 3));
    EXPECT_TRUE(t.app->windows.stop().isHidden());
}

TEST_F(RefusedPaper, NoEndsTheJobWithTheCaptionRestored) {
    main().setWindowTitle(QStringLiteral("ファイル印刷中.....しばらくお待ち下さい。"));
    t.dialogs.answer(MsgResult::No);
    main().printLoadedDocument(false);
    EXPECT_TRUE(t.printer.documents.empty());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
    EXPECT_FALSE(t.app->windows.stop().isVisible());
    EXPECT_FALSE(t.app->ended());
}

TEST_F(RefusedPaper, CancelReturnsToTheMainWindow) {
    // Hidden beforehand, so that its being visible at the end proves that Cancel brings the window
    // back.
    main().hide();
    main().setWindowTitle(QStringLiteral("ファイル印刷中.....しばらくお待ち下さい。"));
    t.dialogs.answer(MsgResult::Cancel);
    main().printLoadedDocument(false);
    EXPECT_TRUE(t.printer.documents.empty());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("ZELV"));
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(t.app->windows.stop().isVisible());
    EXPECT_FALSE(t.app->ended());
}

TEST_F(RefusedPaper, CancelEndsTheProgramWhenStartedWithAFile) {
    main().startedWithFile = true;
    t.dialogs.answer(MsgResult::Cancel);
    main().printLoadedDocument(false);
    EXPECT_TRUE(t.app->ended());
    EXPECT_TRUE(t.eventPump.quitCalled);
}

TEST_F(RefusedPaper, ASecondRefusalAsksAgain) {
    // The printer's own paper is refused too: every Yes meets the refusal once more.
    t.printer.paperSize_ = 8;
    // Answers are taken in the order they are queued. The Yes leads to the same refusal on the
    // printer's own paper, and the No is what ends the asking.
    t.dialogs.answer(MsgResult::Yes);
    t.dialogs.answer(MsgResult::No);
    main().printLoadedDocument(false);
    EXPECT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_TRUE(t.printer.documents.empty());
}

TEST_F(PageLoop, AnyOtherFailureReportsItAndEndsTheProgram) {
    fillStore(numbered(10), 2);
    main().show();
    // Page 1 takes three lines, its blank and two of text, so a count of 5 falls within page 2.
    t.printer.failAtLine = 5;  // the blank line and first text line of page 2 came before
    t.printer.failure =
        PrintFailure{1002, QStringLiteral("出力先に書き込めません"), QStringLiteral("zelv")};
    main().printLoadedDocument(false);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    // The failure's source follows its number with no space between them, and the description
    // stands after a bare carriage return.
    EXPECT_EQ(t.dialogs.last().text,
              QStringLiteral("ｴﾗｰ番号  1002zelv でｴﾗｰが発生しました。ﾌﾟﾛｸﾞﾗﾑを終了します。\r"
                             "出力先に書き込めません"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("ｴﾗｰ"));
    ASSERT_EQ(t.printer.documents.size(), 2u);
    // The page being printed is killed, while page 1 had already been completed. The loop must not
    // leave a half-printed document open when the program ends.
    EXPECT_TRUE(t.printer.documents[1].killed);
    EXPECT_TRUE(t.app->ended());
    EXPECT_FALSE(main().isVisible());
    EXPECT_FALSE(t.app->windows.stop().isVisible());
}

TEST_F(PageLoop, AFailureOfTheStopActionGoesThroughTheRule) {
    fillStore(numbered(10), 2);
    // Here the failure comes from the stop button's own release of page 2, after the question has
    // been confirmed. The loop must treat it as a printer failure, not as a plain stop, so the
    // program ends.
    t.eventPump.onPump = [&](int pump) {
        if (pump == 2) {
            t.printer.failOnEndDoc = true;
            t.app->windows.stop().cmdstop->click();
        }
    };
    main().printLoadedDocument(false);
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("ｴﾗｰ番号  482")));
    EXPECT_TRUE(t.app->ended());
}

// The main print job is one run named after the loaded file; a 中止 ends it with the pages
// before, a failure cancels it.
TEST_F(PageLoop, TheJobIsOneRunNamedAfterTheLoadedFile) {
    // A run is either ended or cancelled. A stop on page 2 counts as ended, with the page just
    // started among its 2 documents. The count given for the failing case is not compared, because
    // a cancelled run has no final document count to check.
    struct Case {
        const char* name;
        int stopAtPump;  // 0: none
        bool fail;
        std::size_t documents;
        bool ended;
    } cases[] = {
        {"printed", 0, false, 5, true},
        {"stopped on page 2", 2, false, 2, true},
        {"failed", 0, true, 0, false},
    };
    // The cases share one app, so what the case before left behind is cleared first: the stopped
    // case leaves stopRequested set, and the pump count must restart for stopAtPump to match
    // again. The count is 1 at the first yield, so a stopAtPump of 0 matches nothing. The failing
    // case stands last because a failure ends the program.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.printer.runs.clear();
        t.printer.documents.clear();
        t.dialogs.shown.clear();
        t.state().stopRequested = false;
        t.state().document.loadedFile = QStringLiteral("/data/月報.txt");
        fillStore(numbered(10), 2);
        t.printer.failOnEndDoc = c.fail;
        t.eventPump.pumps = 0;
        t.eventPump.onPump = [&](int pump) {
            if (pump == c.stopAtPump) t.app->windows.stop().cmdstop->click();
        };
        main().show();
        main().printLoadedDocument(false);
        ASSERT_EQ(t.printer.runs.size(), 1u);
        EXPECT_EQ(t.printer.runs[0].title, QStringLiteral("月報.txt"));
        EXPECT_EQ(t.printer.runs[0].ended, c.ended);
        EXPECT_EQ(t.printer.runs[0].cancelled, !c.ended);
        if (c.ended) {
            EXPECT_EQ(t.printer.runs[0].endDocument, c.documents);
        }
    }
}

// What the printer has to say about a run (where its PDF goes, a printer that has gone) is a
// message box; started with a file, it goes to the standard output instead.
TEST_F(PageLoop, PrinterNoticesAreShownOrWrittenToTheStandardOutput) {
    const QString notice = QStringLiteral("印刷結果を PDF ファイルに保存します: /tmp/x/月報.pdf");
    // The order matters: with startedWithFile set, the program ends after its last page, so that
    // round has to come second in the shared app.
    for (const bool startedWithFile : {false, true}) {
        SCOPED_TRACE(startedWithFile);
        t.dialogs.shown.clear();
        fillStore(numbered(4), 2);
        main().startedWithFile = startedWithFile;
        bool told = false;
        // The callback runs for each line sent, and the flag keeps the notice to one, which the
        // single dialog or single output line below depends on.
        t.printer.onLine = [&](int) {
            if (!told) t.printer.notices << notice;
            told = true;
        };
        testing::internal::CaptureStdout();
        main().printLoadedDocument(false);
        const std::string out = testing::internal::GetCapturedStdout();
        // The callback refers to told, which goes out of scope at the end of this round, so it
        // must be removed before then.
        t.printer.onLine = nullptr;
        if (startedWithFile) {
            EXPECT_TRUE(t.dialogs.shown.empty());
            EXPECT_EQ(out, notice.toLocal8Bit().toStdString() + "\n");
        } else {
            ASSERT_EQ(t.dialogs.shown.size(), 1u);
            EXPECT_EQ(t.dialogs.shown[0].text, notice);
            EXPECT_EQ(out, "");
        }
    }
}

// The page loop on its own, with the dialog and the program's ending as plain values: how each
// way of ending comes back to the window that started the job.
struct PageLoopOutcome : ::testing::Test, PrintDoubles {
    PageLoopOutcome() {
        const QStringList lines = PrintRun::numbered(6);
        store.reset(lines.size(), 0);
        for (const QString& line : lines) {
            const QByteArray b = cp932::encode(line);
            store.append(std::string_view(b.constData(), b.size()));
        }
        printer.pageHeight = 1000000;
    }
    // Each hook counts, records or reads a field, so a test steers the loop by setting plain
    // values. Taking the stop failure also empties it, so one failure is reported once and does
    // not reach the next run. Six lines at two a page make three pages.
    PrintOutcome print() {
        const PageLoopHooks hooks{
            pump,
            [this] { ++stopShown; },
            [this](std::int64_t page) { pagesShown.push_back(page); },
            [this] { return stopRequested; },
            [this] { return std::exchange(stopFailure, std::nullopt); },
            [this] { return ending; },
        };
        return printLoadedDocument(context, PrintedLines{store, 6, 2, false},
                                   QStringLiteral("月報.txt"), hooks);
    }

    LineStore store;
    FakeEventPump pump;
    int stopShown = 0;
    std::vector<std::int64_t> pagesShown;
    bool stopRequested = false;
    std::optional<PrintFailure> stopFailure;
    bool ending = false;
};

TEST_F(PageLoopOutcome, EachWayOfEndingIsReported) {
    using Act = void (*)(PageLoopOutcome&);
    // A page number is shown only after the yield that follows the page's start. Anything that
    // ends the run at the second start therefore leaves 2 documents but just page 1 shown.
    struct Case {
        const char* name;
        Act atSecondPageStart;  // while the second page start yields
        bool refusePaper;       // the chosen paper refused, answered Cancel
        PrintOutcome outcome;
        std::vector<std::int64_t> pagesShown;
        std::size_t documents;
    } cases[] = {
        {"printed", nullptr, false, PrintOutcome::Printed, {1, 2, 3}, 3},
        // As 中止 does: the page started last comes out, then the job stops.
        {"stopped",
         [](PageLoopOutcome& f) {
             f.printer.endDoc();
             f.stopRequested = true;
         },
         false,
         PrintOutcome::Stopped,
         {1},
         2},
        {"program ending",
         [](PageLoopOutcome& f) { f.ending = true; },
         false,
         PrintOutcome::ProgramEnding,
         {1},
         2},
        {"stop action failed",
         [](PageLoopOutcome& f) { f.stopFailure = PrintFailure{1002}; },
         false,
         PrintOutcome::EndProgram,
         {1},
         2},
        {"refused paper cancelled", nullptr, true, PrintOutcome::Cancelled, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What one case changes is put back here, except stopFailure, which the hook in print()
        // has already emptied by reading it.
        printer.documents.clear();
        printer.refusedPaper.clear();
        if (c.refusePaper) {
            printer.refusedPaper = {9};
            dialogs.answer(MsgResult::Cancel);
        }
        pagesShown.clear();
        stopShown = 0;
        stopRequested = ending = false;
        pump.pumps = 0;
        // The second yield belongs to the start of page 2, so an action taken there finds that
        // page's document open.
        pump.onPump = [&](int n) {
            if (n == 2 && c.atSecondPageStart) c.atSecondPageStart(*this);
        };
        EXPECT_EQ(print(), c.outcome);
        // Holds for the refused paper too, where no page is started: the stop window comes up once
        // per run, before the paper is tried.
        EXPECT_EQ(stopShown, 1);
        EXPECT_EQ(pagesShown, c.pagesShown);
        EXPECT_EQ(printer.documents.size(), c.documents);
        EXPECT_FALSE(printer.open());
    }
}

}  // namespace
