/*
 * Loads made-up documents through the main window's Readfileshow, works the preview window's
 * buttons and keys, and compares page text, labels, caret, font size and messages with values
 * worked out here. load() fills the shared state and then runs Readfileshow; expectPage() derives
 * from a page number what both the state and the window must hold. Messages pile up in the test
 * dialogs' record, so a test that provokes one has to empty the record before it can check for
 * silence or for the next message. The column test fills the store itself and measures the
 * laid-out text instead.
 */
#include "windows/preview/frmpreview.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "platform/cp932.h"
#include "testapp.h"
#include "windows/find/frmfind.h"
#include "windows/main/frmzelv.h"

namespace {

// The messages ↑ and ↓ give when there is no page to turn to. The jumps 先頭 and 最後 must stay silent
// even when the page is already showing.
const QString kFirst = QStringLiteral("先頭のページです。");
const QString kLast = QStringLiteral("最後のページです。");

// Line i of a test document: ASCII and full-width text, so decoding is part of every check.
QString lineText(std::int64_t i) { return QStringLiteral("行%1 line").arg(i); }

// What the preview must show for indices first ... last of a document of n lines.
QString expectedPage(std::int64_t n, std::int64_t first, std::int64_t last, int margin) {
    // The range may run past the document. With n = 140 and indices 132 to 197 this gives 8 lines
    // of text and 58 that hold the margin alone, so a page has its full number of lines.
    QString text;
    // A negative margin counts as none, so it is raised to 0 before it becomes a string length.
    const QString pad(margin > 0 ? margin : 0, QLatin1Char(' '));
    for (std::int64_t i = first; i <= last; ++i)
        text += pad + (i < n ? lineText(i) : QString()) + QStringLiteral("\r\n");
    return text;
}

class PreviewTest : public ::testing::Test {
protected:
    // Fills the state as a load does and runs Readfileshow.
    void load(std::int64_t lines, std::int64_t perPage = 66, int margin = 0, int truncated = 0) {
        SharedState& s = t.state();
        // Tests call load() several times on one application; without this the lines of the case
        // before would stay at the head of the store.
        s.document.store.clear();
        for (std::int64_t i = 0; i < lines; ++i)
            s.document.store.append(TestApp::sjis(lineText(i)).toStdString());
        s.document.totalLines = lines;
        s.linesPerPage = perPage;
        s.leftMarginChars = static_cast<std::int16_t>(margin);
        s.document.loadTruncated = truncated != 0;
        // Remembered so that expectPage() can rebuild the expected text of the latest load.
        n_ = lines;
        margin_ = margin;
        // Has to come last: it builds page one from the state set above.
        t.app->windows.zelv().Readfileshow();
    }

    frmpreview& preview() { return t.app->windows.preview(); }
    SharedState& s() { return t.state(); }
    QString shownText() { return preview().view().text(); }

    // The page the window must be showing for page p.
    void expectPage(std::int64_t p) {
        // Line indices count from 0 and pages from 1, so at 66 lines page 3 spans 132 to 197. The
        // last index is not cut to the document's length, even on a short last page.
        const std::int64_t L = s().linesPerPage;
        EXPECT_EQ(s().page.number(), p);
        EXPECT_EQ(s().page.firstLine(), (p - 1) * L);
        EXPECT_EQ(s().page.lastLine(), p * L - 1);
        // The page labels carry a space before the number.
        EXPECT_EQ(preview().lblnowpage->text(), QStringLiteral(" %1").arg(p));
        EXPECT_EQ(shownText(), expectedPage(n_, (p - 1) * L, p * L - 1, margin_));
    }

    void expectOnlyMessage(const QString& text) {
        // An ASSERT leaves only this helper, not the calling test. It stops here when the record
        // is empty, before last() is asked for an entry.
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_EQ(t.dialogs.last().text, text);
        EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
        EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
        EXPECT_EQ(t.dialogs.last().title, QStringLiteral("zelv"));
        // Empties the record so that the next check in the same test counts from zero.
        t.dialogs.shown.clear();
    }

    TestApp t;
    std::int64_t n_ = 0;
    int margin_ = 0;
};

TEST_F(PreviewTest, ControlsCarryTheirCaptionsAndTooltips) {
    struct Case {
        const char* name;
        const char* caption;
        const char* tooltip;
    };
    const Case cases[] = {
        {"cmdtop", "先頭", "先頭ページへジャンプ"},
        {"cmdback", "↑", "前ページを表示"},
        {"cmdnext", "↓", "次ページを表示"},
        {"cmdend", "最後", "最後のページへジャンプ"},
        {"cmdbig", "拡大", "画面を拡大表示"},
        {"cmdsmall", "縮小", "画面を縮小表示"},
        {"cmdfind", "検索", "文字列を検索"},
        {"cmdeditpart", "現ページの編集", "現在のページから枚数分の編集"},
        {"cmdeditall", "全ページ編集", "現在のページから枚数分の編集"},
        {"cmdadd", "追加", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞに選択範囲を追加"},
        {"cmdkesu", "消去", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を消去"},
        {"cmdclpedit", "編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を編集"},
        {"cmdprint", "印刷", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を印刷"},
        {"cmdclose", "閉じる", "画面を閉じる"},
    };
    // No document is loaded in this test, so the captions are those of a newly made window.
    frmpreview& w = preview();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("プレビュー"));
    EXPECT_EQ(w.objectName(), QStringLiteral("frmpreview"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tooltip));
        // qstrcmp gives 0 on equality: cmdclose must be the default button, and the other buttons
        // in the table must not be.
        EXPECT_EQ(b->isDefault(), qstrcmp(c.name, "cmdclose") == 0);
    }
    // The tooltip column is only filler here, as labels are checked for text alone. The last three
    // stay empty until a load fills them.
    const Case labels[] = {
        {"Label1", "総ﾍﾟｰｼﾞ数", ""}, {"Label3", "現ﾍﾟｰｼﾞ", ""}, {"Label2", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ処理", ""},
        {"lbltotal", "", ""},        {"lblnowpage", "", ""},    {"lbldata50000", "", ""},
    };
    for (const Case& c : labels) {
        SCOPED_TRACE(c.name);
        auto* l = w.findChild<QLabel*>(QString::fromLatin1(c.name));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), QString::fromUtf8(c.caption));
    }
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        auto* f = w.findChild<QFrame*>(QStringLiteral("Line%1").arg(i));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->frameShape(), i == 7 ? QFrame::VLine : QFrame::HLine);
    }
    QTextEdit* v = w.findChild<QTextEdit*>(QStringLiteral("txtpreview"));
    // The control found by its object name must be the very one the member points to.
    ASSERT_EQ(v, w.txtpreview);
    EXPECT_EQ(v->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(v->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(v->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(v->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_DOUBLE_EQ(w.view().fontSize(), 3.75);
}

TEST_F(PreviewTest, PageCountFollowsTheLinesPerPage) {
    struct Case {
        std::int64_t lines, perPage, pages;
    };
    // The count rounds up: 66 lines fill one page, 67 need a second, 132 still fit in two and 133
    // need a third. No lines make 0 pages, yet page 1 is shown.
    const Case cases[] = {
        {0, 66, 0},   {1, 66, 1},   {65, 66, 1}, {66, 66, 1}, {67, 66, 2},
        {132, 66, 2}, {133, 66, 3}, {10, 1, 10}, {5, 70, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 lines at %2").arg(c.lines).arg(c.perPage).toStdString());
        load(c.lines, c.perPage);
        EXPECT_EQ(preview().lbltotal->text(), QStringLiteral(" %1").arg(c.pages));
        EXPECT_EQ(pageCount(c.lines, c.perPage), c.pages);
        expectPage(1);
    }
    EXPECT_EQ(pageCount(10, 0), 0);  // no page height yet: nothing to count
}

TEST_F(PreviewTest, ReadfileshowShowsPageOneAndRestoresTheCaption) {
    frmzelv& main = t.app->windows.zelv();
    // Sets up the title as it stands during a load, with the caption to return to saved
    // beforehand; Readfileshow has to put that caption back.
    main.captionBeforeProgress = QStringLiteral("zelv");
    main.setWindowTitle(QStringLiteral("ファイル読込中.....しばらくお待ち下さい。"));
    load(200, 66, 3);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("zelv"));
    EXPECT_EQ(s().marginPad, QStringLiteral("   "));
    expectPage(1);
    EXPECT_EQ(preview().view().caret(), 0);
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_FALSE(preview().isVisible());  // the load step shows it, not this
}

TEST_F(PreviewTest, PageTextCarriesTheMarginOnEveryLine) {
    struct Case {
        std::int64_t lines;
        int margin;
        const char* pad;
    };
    // Three lines leave 63 blank ones to check, while 70 lines fill the page with text. The margin
    // of -2 must behave like 0.
    const Case cases[] = {{3, 4, "    "}, {3, 0, ""}, {3, -2, ""}, {70, 1, " "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 lines, margin %2").arg(c.lines).arg(c.margin).toStdString());
        load(c.lines, 66, c.margin);
        const QString pad = QString::fromLatin1(c.pad);
        EXPECT_EQ(s().marginPad, pad);
        const QStringList lines = shownText().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 67);  // 66 lines, each ending in CR LF
        EXPECT_EQ(lines.last(), QString());
        for (int i = 0; i < 66; ++i) {
            SCOPED_TRACE(i);
            // Lines past the document are blank but still carry the margin.
            EXPECT_EQ(lines[i], pad + (i < c.lines ? lineText(i) : QString()));
        }
    }
}

TEST_F(PreviewTest, OnlyTheLoadedPartIsMarked) {
    load(100, 66, 0, 1);
    EXPECT_EQ(preview().lbldata50000->text(), QStringLiteral("以上"));
    // The second load reuses the same window, so a mark left over from the first would show.
    load(100, 66, 0, 0);
    EXPECT_EQ(preview().lbldata50000->text(), QString());
}

TEST_F(PreviewTest, NextStopsWhenTheNewPageWouldStartPastTheEnd) {
    struct Case {
        std::int64_t lines;
        std::int64_t lastPage;
    };
    // With 132 lines a third page would start at index 132, one past the last index 131, so page 2
    // is the end. With 133 lines that index exists and page 3 opens.
    const Case cases[] = {{66, 1}, {67, 2}, {132, 2}, {133, 3}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        load(c.lines, 66, 2);
        for (std::int64_t p = 2; p <= c.lastPage; ++p) {
            preview().cmdnext->click();
            expectPage(p);
        }
        EXPECT_TRUE(t.dialogs.shown.empty());
        // One click beyond the last page must give the message and leave the page as it was.
        preview().cmdnext->click();
        expectOnlyMessage(kLast);
        expectPage(c.lastPage);
    }
}

TEST_F(PreviewTest, BackStopsAtTheFirstPage) {
    // 200 lines make four pages, so both steps forward succeed.
    load(200, 66, 1);
    preview().cmdnext->click();
    preview().cmdnext->click();
    expectPage(3);
    preview().cmdback->click();
    expectPage(2);
    preview().cmdback->click();
    expectPage(1);
    EXPECT_TRUE(t.dialogs.shown.empty());
    preview().cmdback->click();
    expectOnlyMessage(kFirst);
    expectPage(1);
}

// Another file chosen while the preview is open lets the loaded pages go: ↑ then finds no page
// before, and never shows page 0 or -1.
TEST_F(PreviewTest, BackAfterAnotherFileWasChosenShowsNoPageBeforeTheFirst) {
    load(200, 66);
    preview().cmdnext->click();
    preview().show();
    // The answer is set up first because cmdfileselect_Click asks for the file while it runs.
    t.dialogs.chooseFile(t.writeFile(QStringLiteral("other.txt"), "other\r\n"));
    t.app->windows.zelv().cmdfileselect_Click();
    // From page 2, three unchecked steps back would arrive at -1, which the number and the label
    // would both reveal.
    for (int press = 0; press < 3; ++press) {
        preview().cmdback->click();
        EXPECT_GE(s().page.number(), 0);
        EXPECT_FALSE(preview().lblnowpage->text().contains(u'-'))
            << preview().lblnowpage->text().toStdString();
    }
}

TEST_F(PreviewTest, FirstAndLastJumpAndRebuildSilently) {
    load(140, 66, 2);
    preview().cmdend->click();
    expectPage(3);
    EXPECT_EQ(preview().lblnowpage->text(), preview().lbltotal->text());
    // The last page: lines 132 ... 139, then blank lines.
    EXPECT_EQ(shownText(), expectedPage(140, 132, 197, 2));

    // Moves the caret off 0, so that finding it at 0 again proves the page was rebuilt and not
    // just left alone.
    preview().view().setCaret(10);
    preview().cmdend->click();  // already there: the same page again, caret back at 0
    expectPage(3);
    EXPECT_EQ(preview().view().caret(), 0);

    preview().cmdtop->click();
    expectPage(1);
    preview().view().setCaret(10);
    preview().cmdtop->click();
    expectPage(1);
    EXPECT_EQ(preview().view().caret(), 0);
    EXPECT_TRUE(t.dialogs.shown.empty());
}

TEST_F(PreviewTest, EmptyDocumentShowsOneBlankPage) {
    load(0, 66, 2);
    EXPECT_EQ(preview().lbltotal->text(), QStringLiteral(" 0"));
    expectPage(1);
    EXPECT_EQ(shownText(), QStringLiteral("  \r\n").repeated(66));
    preview().cmdnext->click();
    expectOnlyMessage(kLast);
    preview().cmdback->click();
    expectOnlyMessage(kFirst);
    expectPage(1);
    // The last page of no pages would start before the store: the blank first page stands.
    preview().cmdend->click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    expectPage(1);
}

TEST_F(PreviewTest, ZoomStepsOnePointWithinItsLimits) {
    struct Case {
        double from;
        bool larger;
        double to;
        const char* message;
    };
    // The limit is tested before the step, not after it: 29.75 is below 30 and may grow to 30.75,
    // and 2.75 is above 2 and may shrink to 1.75. From 30 upwards, or 2 downwards, the size stays
    // and a message appears.
    const Case cases[] = {
        {29.75, true, 30.75, nullptr},
        {30, true, 30, "これ以上拡大は出来ません。"},
        {30.75, true, 30.75, "これ以上拡大は出来ません。"},
        {3.75, true, 4.75, nullptr},
        {2.75, false, 1.75, nullptr},
        {2, false, 2, "これ以上縮小は出来ません。"},
        {1.75, false, 1.75, "これ以上縮小は出来ません。"},
        {3.75, false, 2.75, nullptr},
    };
    load(100, 66, 2);
    // Page 2 is used so that a zoom that fell back to page 1 would be noticed.
    preview().cmdnext->click();
    const QString page = shownText();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.from).arg(c.larger).toStdString());
        preview().view().setFontSize(c.from);
        (c.larger ? preview().cmdbig : preview().cmdsmall)->click();
        EXPECT_DOUBLE_EQ(preview().view().fontSize(), c.to);
        if (c.message)
            expectOnlyMessage(QString::fromUtf8(c.message));
        else
            EXPECT_TRUE(t.dialogs.shown.empty());
        // Zooming leaves the page alone.
        EXPECT_EQ(shownText(), page);
        EXPECT_EQ(s().page.number(), 2);
    }
}

TEST_F(PreviewTest, CloseHidesTheFindDialogAndThePreview) {
    load(100);
    preview().show();
    t.app->windows.find().show();
    preview().cmdclose->click();
    EXPECT_FALSE(preview().isVisible());
    EXPECT_FALSE(t.app->windows.find().isVisible());
    EXPECT_EQ(s().page.number(), 1);  // the page state survives
}

TEST_F(PreviewTest, CloseWithoutAFindDialogDoesNotMakeOne) {
    load(100);
    preview().show();
    preview().cmdclose_Click();
    EXPECT_FALSE(preview().isVisible());
    // Asks hasFind() because find() returns a reference and so must have a window to give.
    EXPECT_FALSE(t.app->windows.hasFind());
}

TEST_F(PreviewTest, EnterAndEscapeInThePageCloseLikeTheCloseButton) {
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
    // tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // Each round closes both windows, so they are loaded and shown anew for the next key.
        load(100);
        preview().show();
        t.app->windows.find().show();
        preview().txtpreview->setFocus();
        // The key goes to the text control, which would otherwise take it for itself, and not to
        // the window around it.
        QTest::keyClick(preview().txtpreview, key);
        EXPECT_FALSE(preview().isVisible());
        EXPECT_FALSE(t.app->windows.find().isVisible());
    }
}

TEST_F(PreviewTest, EveryCharacterStandsInTheColumnsItPrintsIn) {
    // The state is filled by hand because load() writes Shift-JIS, which cannot hold several of
    // these characters. n_ stays 0, so expectPage() does not fit this test.
    SharedState& st = t.state();
    st.document.store.clear();
    st.document.store.setEncoding(TextEncoding::Utf8);
    // The third line is written as separate literals because b and c are hex digits and would
    // otherwise be read as part of the \x escapes.
    const QStringList lines = {
        QStringLiteral("café ¥100 ‾x−y"), QStringLiteral("αβ 😀 한국 ∑x"),
        QStringLiteral("a\x0C" "b\x1B" "c|"), QStringLiteral("日本語 abc ｱｲｳ"),
        QStringLiteral("e\u0301x か\u3099y 👍\U0001F3FDz 🇯🇵w")};
    for (const QString& l : lines) st.document.store.append(l.toUtf8().toStdString());
    st.document.totalLines = lines.size();
    st.linesPerPage = 66;
    st.leftMarginChars = 0;
    t.app->windows.zelv().Readfileshow();
    QTextDocument* doc = preview().txtpreview->document();
    doc->documentLayout()->documentSize();  // lays the page out
    // The width of a space is the unit: a cluster with n columns before it must start n such
    // widths from the line's beginning, within one pixel.
    const qreal column = QFontMetricsF(doc->defaultFont()).horizontalAdvance(QLatin1Char(' '));
    for (int b = 0; b < lines.size(); ++b) {
        SCOPED_TRACE(lines[b].toStdString());
        const QTextBlock block = doc->findBlockByNumber(b);
        ASSERT_TRUE(block.layout() && block.layout()->lineCount() > 0);
        const QTextLine line = block.layout()->lineAt(0);
        int columns = 0;
        // This is the displayed text, in which control characters are already replaced by their
        // pictures, so the columns are counted on those.
        const QString text = block.text();
        cp932::ClusterScan clusters;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Positions count UTF-16 units, as cursorToX does, so a surrogate pair is joined into
            // one character here and its second half skipped at the loop's end.
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            // A character that continues a cluster is neither measured nor given columns, so what
            // follows it must stand as if it were not there.
            if (clusters.startsCluster(c)) {
                // Each cluster starts where its columns say.
                EXPECT_NEAR(line.cursorToX(static_cast<int>(i)) - line.cursorToX(0),
                            columns * column, 1.0)
                    << "before character " << i;
                columns += cp932::columnsOf(c);
            }
            if (pair) ++i;
        }
        // Checks the width of the last cluster too, which has no following start to reveal it.
        EXPECT_NEAR(line.naturalTextWidth(), columns * column, 1.0);
    }
    // Control characters show as their pictures, one for one.
    EXPECT_EQ(doc->findBlockByNumber(2).text(), QStringLiteral("a\u240Cb\u241Bc|"));
}

}  // namespace
