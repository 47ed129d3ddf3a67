/*
 * Checks what one search step does to the editor, the preview and the shared find state. Tests
 * either press the button of the open dialog or set the state by hand and call Stringfind
 * directly, then read back selection, page and messages. The editor tests settle where a step
 * starts, and the ThreePages tests settle how it moves between pages. The last test compares a
 * first step from every page with referenceWalk, a plain page-by-page search.
 */
#include "windows/find/stringfind.h"

#include <gtest/gtest.h>
#include <random>

#include <QCheckBox>
#include <QLineEdit>

#include "findfixture.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"

namespace {

QString notFoundText(const QString& s) {
    return QStringLiteral("文字列 \"") + s + QStringLiteral("\" が見つかりません。");
}

// What a press left behind: the offset selected (-1 = the not-found message) and its length.
struct Press {
    int offset;
    int length;
};

// One press of "検索(&F)" in the open dialog; reads back what the view shows.
Press press(TestApp& t, TextView& view) {
    // Messages of earlier presses stay in the list, so only a growth in its size tells that this
    // press showed one.
    const size_t before = t.dialogs.shown.size();
    t.app->windows.find().cmdFind_Click();
    if (t.dialogs.shown.size() > before) {
        // The message is built from find.text, so this also shows that the press stored the typed
        // text in the state first.
        EXPECT_EQ(t.dialogs.last().text, notFoundText(t.state().find.text));
        EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
        EXPECT_EQ(t.dialogs.last().title, kAppTitle);
        return {-1, 0};
    }
    return {selStart(view), static_cast<int>(view.selectedText().size())};
}

struct EditorCase {
    const char* name;
    QString text;
    int caret;
    QString pattern;
    bool matchCase;
    std::vector<int> offsets;  // per press; -1 = the not-found message
};

TEST(StringfindEditor, StepRuleTable) {
    // The offsets show the step rule. In "xaax" the first press finds 1, the next starts one past
    // it and finds 2, the third has nothing left from 3 on, and the fourth repeats the message
    // instead of wrapping round. In "aaaa" the hits for "aa" are 0, 1 and 2, so a step goes on
    // from one past the start of the last match, not from its end. In "a\r\nb\r\nab" the first b
    // is at 3 and the last at 7, because both characters of a line end count.
    const EditorCase cases[] = {
        {"abc finds ABC ignoring case", "xABCx", 0, "abc", false, {1, -1}},
        {"abc misses ABC with the box ticked", "xABCx", 0, "abc", true, {-1}},
        {"x a a x: 1, 2, then the message twice", "xaax", 0, "a", false, {1, 2, -1, -1}},
        {"overlapping runs", "aaaa", 0, "aa", false, {0, 1, 2, -1}},
        {"full-width letters fold",
         QStringLiteral("あｘＡＢｃ"),
         0,
         QStringLiteral("ａｂＣ"),
         false,
         {2, -1}},
        {"full-width letters keep case when asked",
         QStringLiteral("ａｂｃＡＢＣ"),
         0,
         QStringLiteral("ＡＢＣ"),
         true,
         {3, -1}},
        {"the first step finds a match at the caret", "abab", 2, "ab", false, {2, -1}},
        {"offsets count CR LF as two", "a\r\nb\r\nab", 0, "b", false, {3, 7, -1}},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp t;
        frmedit& edit = t.app->windows.edit();
        edit.show();
        edit.view().setText(c.text);
        edit.view().setCaret(c.caret);
        edit.cmdFind_Click();
        EXPECT_EQ(t.state().editor.working, WorkingWindow::Editor);
        frmFind& f = t.app->windows.find();
        // A new text marks the next press as a first step, which looks from the caret inclusive.
        // With the caret at 2 in "abab" the hit is therefore 2.
        f.Text1->setText(c.pattern);
        f.chkCase->setChecked(c.matchCase);
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            SCOPED_TRACE(i);
            Press p = press(t, edit.view());
            EXPECT_EQ(p.offset, c.offsets[i]);
            if (p.offset >= 0) {
                // Folding maps one character to one, so the selection is as long as the pattern
                // even where the case differs.
                EXPECT_EQ(p.length, c.pattern.size());
            }
            // The flag is off after a miss as well, so a further press continues the search rather
            // than beginning a new one.
            EXPECT_FALSE(t.state().find.isFirst);
        }
    }
}

TEST(StringfindEditor, MovedCaretSearchesFromThereInclusive) {
    TestApp t;
    frmedit& edit = t.app->windows.edit();
    edit.show();
    edit.view().setText(QStringLiteral("a a a a"));
    edit.cmdFind_Click();
    t.app->windows.find().Text1->setText(QStringLiteral("a"));
    EXPECT_EQ(press(t, edit.view()).offset, 0);
    // The matches are at 0, 2, 4 and 6. Going on from the last match would give 2, and stepping
    // past the caret would give 6. A moved caret must give 4, the match right at it, and only the
    // next press goes on to 6.
    edit.view().setCaret(4);
    EXPECT_EQ(press(t, edit.view()).offset, 4);
    EXPECT_EQ(press(t, edit.view()).offset, 6);
}

TEST(StringfindEditor, NotFoundLeavesSelectionAndRecordsCaret) {
    TestApp t;
    frmedit& edit = t.app->windows.edit();
    edit.show();
    edit.view().setText(QStringLiteral("xaax"));
    edit.view().setCaret(1);
    edit.view().setSelectionLength(2);
    t.state().find.text = QStringLiteral("q");
    t.state().find.isFirst = true;
    // Called without the dialog: pattern and first-step flag come from the shared state set above.
    Stringfind(*t.app);
    ASSERT_EQ(t.dialogs.texts().size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("文字列 \"q\" が見つかりません。"));
    EXPECT_EQ(edit.view().selectedText(), QStringLiteral("aa"));
    // The recorded position is the start of the selection left in place, 1, although nothing was
    // found.
    EXPECT_EQ(t.state().find.lastPos, 1);
}

// Three pages of three lines.
struct ThreePages : ::testing::Test {
    // The document is cut into pages of three lines before the preview shows one of them, so a
    // test must call this before open().
    void load(const QStringList& lines, int page) {
        loadLines(t.state(), sjLines(lines), 3);
        showPage(t, page);
    }
    // Opens the dialog on the preview, then sets the pattern. The text change marks the next press
    // as a first step.
    void open(const QString& pattern) {
        preview().cmdFind_Click();
        t.app->windows.find().Text1->setText(pattern);
    }
    frmpreview& preview() { return t.app->windows.preview(); }
    QString searchPage(int page) {
        QString text;
        // Page p holds the lines from (p - 1) * 3 to p * 3 - 1. Page 3 thus runs from 6 to 8, one
        // line more than the eight some tests load, and its text still has three line ends.
        for (int i = (page - 1) * 3; i < page * 3; ++i)
            text += t.state().document.line(i) + QStringLiteral("\r\n");
        return text;
    }
    void expectOnPage(int page) {
        SharedState& s = t.state();
        EXPECT_EQ(s.page.number(), page);
        EXPECT_EQ(s.page.firstLine(), (page - 1) * 3);
        // The last line is inclusive and follows from the page number alone, so a short last page
        // reports 8 as well.
        EXPECT_EQ(s.page.lastLine(), page * 3 - 1);
        EXPECT_EQ(preview().lblnowpage->text(), QLatin1Char(' ') + QString::number(page));
        EXPECT_EQ(preview().view().text(), searchPage(page));
    }
    TestApp t;
};

TEST_F(ThreePages, StringOnlyBeforeTheShownPageEndsOnTheLastPageWithTheMessage) {
    load({"needle", "a", "b", "c", "d", "e", "f", "g"}, 2);
    open("needle");
    // The only match is on page 1 and the search starts on page 2. It goes forward only, so it
    // must end on page 3 with the message instead of wrapping round to the match.
    EXPECT_EQ(press(t, preview().view()).offset, -1);
    expectOnPage(3);
    EXPECT_EQ(t.state().find.lastPos, 0);
}

TEST_F(ThreePages, StringOnlyOnPageThreeMovesThePreviewThere) {
    load({"a", "b", "c", "d", "e", "f", "g", "xx needle"}, 1);
    open("NEEDLE");
    Press p = press(t, preview().view());
    expectOnPage(3);
    EXPECT_EQ(p.offset, 3 + 3);  // "g" CR LF, then "xx "
    EXPECT_EQ(p.length, 6);
    EXPECT_EQ(t.state().find.lastPos, 6);
}

TEST_F(ThreePages, RepeatedPressesWalkThroughTheMatchesAcrossPages) {
    load({"n", "xn", "a", "b", "c", "d", "nn", "e"}, 1);
    open("n");
    struct Want {
        int page;
        int offset;
    };
    // Page 1 reads "n", "xn", "a", which puts the matches at 0 and 4. Page 2 has none and is
    // passed over within one press. "nn" opens page 3 with matches at 0 and 1, and the fifth press
    // finds nothing more and stays there.
    const Want wants[] = {{1, 0}, {1, 4}, {3, 0}, {3, 1}, {3, -1}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.offset);
        EXPECT_EQ(press(t, preview().view()).offset, w.offset);
        expectOnPage(w.page);
    }
}

TEST_F(ThreePages, FirstPressFindsAMatchAtTheStartOfTheShownPage) {
    load({"a", "b", "c", "needle", "e", "f"}, 2);
    open("needle");
    // The match is the very first character of page 2, so a first step that began one past the
    // caret would miss it.
    EXPECT_EQ(press(t, preview().view()).offset, 0);
    expectOnPage(2);
}

TEST_F(ThreePages, HiddenPreviewEndsTheStepWithAMessage) {
    load({"a", "b", "c", "d", "e", "needle"}, 1);
    open("needle");
    preview().hide();  // as the whole-file edit leaves it
    // Clicked directly instead of through press(), which expects the not-found text and would fail
    // on this other message.
    t.app->windows.find().cmdFind_Click();
    ASSERT_EQ(t.dialogs.texts().size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("検索する画面が表示されていません。"));
    EXPECT_EQ(t.state().page.number(), 1);
    EXPECT_EQ(t.state().page.firstLine(), 0);
    // A refused step does not use up the first-step flag, so the next search still begins as a
    // first one.
    EXPECT_TRUE(t.state().find.isFirst);
}

TEST_F(ThreePages, PreviewSearchWaitsWhileALoadOrPrintRuns) {
    load({"a", "b", "c", "d", "e", "needle"}, 1);
    open("needle");
    t.state().jobRunning = true;
    // The press is dropped silently: no message appears, and the preview stays on page 1.
    t.app->windows.find().cmdFind_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_EQ(t.state().page.firstLine(), 0);
    EXPECT_EQ(t.state().page.number(), 1);
}

TEST_F(ThreePages, NothingLoadedSaysNotFound) {
    // No lines and a page length of zero. The step must neither divide by that length nor advance
    // by it forever, but end with the plain message.
    loadLines(t.state(), {}, 0);
    showPage(t, 1);
    open("x");
    EXPECT_EQ(press(t, preview().view()).offset, -1);
}

// The page-by-page walk as plainly as it can be written: every page from the one given, each
// searched whole with QString; the answer is the page and offset of the first match, or the
// last page and -1.
struct WalkEnd {
    std::int64_t first;
    int offset;
};

WalkEnd referenceWalk(const SharedState& s, std::int64_t first, const QString& pattern,
                      bool matchCase) {
    const std::int64_t lines = s.linesPerPage;
    for (;;) {
        QString page;
        for (std::int64_t i = first; i < first + lines; ++i)
            page += s.document.line(i) + QStringLiteral("\r\n");
        // Each page is searched by itself, so a match never spans two pages. Without case, the
        // offset comes from the upper-cased page and fits the shown text only while upper-casing
        // keeps the length.
        const int at =
            matchCase ? page.indexOf(pattern) : page.toUpper().indexOf(pattern.toUpper());
        if (at >= 0) return {first, at};
        // Stops on the page that reaches the end of the document. With 160 lines and 7 a page, the
        // page starting at 147 still goes on, while the one at 154 is the last.
        if (first + lines >= s.document.totalLines) return {first, -1};
        first += lines;
    }
}

TEST(StringfindPreview, SameEndAsThePageByPageWalk) {
    for (unsigned seed : {1u, 2u}) {
        // Seed 1 gives 7 lines a page and seed 2 gives 10. The 160 lines then make 23 pages with a
        // short last one, or 16 full pages.
        const int perPage = static_cast<int>(4 + seed * 3);
        const std::vector<std::string> doc = fragmentLines(seed, 160);
        for (const QString& pattern : cp932Patterns()) {
            for (bool matchCase : {false, true}) {
                TestApp t;
                loadLines(t.state(), doc, perPage);
                t.state().find.matchCase = matchCase;
                t.state().find.text = pattern;
                const std::int64_t pages = (160 + perPage - 1) / perPage;
                for (std::int64_t page = 1; page <= pages; ++page) {
                    SCOPED_TRACE(testing::Message()
                                 << "seed " << seed << " pattern " << pattern.toStdString()
                                 << " case " << matchCase << " page " << page);
                    showPage(t, static_cast<int>(page));
                    // The step before this one cleared the flag, so it is set again to make each
                    // page start a new search.
                    t.state().find.isFirst = true;
                    const size_t before = t.dialogs.shown.size();
                    Stringfind(*t.app);
                    // Worked out after the step, yet from the page in the loop and not the one now
                    // shown, so a move of the preview does not affect it.
                    const WalkEnd want =
                        referenceWalk(t.state(), (page - 1) * perPage, pattern, matchCase);
                    SharedState& s = t.state();
                    TextView& view = t.app->windows.preview().view();
                    ASSERT_EQ(s.page.firstLine(), want.first);
                    EXPECT_EQ(s.page.lastLine(), want.first + perPage - 1);
                    EXPECT_EQ(s.page.number(), want.first / perPage + 1);
                    EXPECT_EQ(t.app->windows.preview().lblnowpage->text(),
                              QLatin1Char(' ') + QString::number(s.page.number()));
                    EXPECT_EQ(t.dialogs.shown.size() > before, want.offset < 0);
                    // After a miss the last page is shown with the caret at 0, nothing selected
                    // and 0 recorded.
                    EXPECT_EQ(selStart(view), want.offset < 0 ? 0 : want.offset);
                    EXPECT_EQ(view.selectedText().size(), want.offset < 0 ? 0 : pattern.size());
                    EXPECT_EQ(s.find.lastPos, want.offset < 0 ? 0 : want.offset);
                }
            }
        }
    }
}

}  // namespace
