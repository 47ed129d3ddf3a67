/*
 * Checks how pieces of text are gathered on the clipboard, cleared, opened in the editor and
 * printed. The tests start at a window's click handler or directly at Clipadd, Clipclear, Clipedit
 * or Clipprint, then read the outcome from the fake clipboard, the dialogs shown, the recording
 * printer and the shared state. Dialog answers are queued before the call that asks, in the order
 * the questions come. Tests that expect a printout run the zelv window's Form_Load first and count
 * dialogs from the number shown by then.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QPalette>
#include <QTextEdit>

#include "platform/printer.h"
#include "testapp.h"
#include "windows/editor/clipboardcollection.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "windows/textview.h"

namespace {

// The editor's title while it holds the clipboard text. The tests tell by it whether the editor
// changed over or kept its file title.
const QString kEditCaption = QStringLiteral("クリップボード編集");
const QColor kGrey(0xE0, 0xE0, 0xE0);

// Reads the colour from the palette's Base role, so it sees what the edit box really uses, whether
// a test or the program set it.
QColor background(frmedit& e) { return e.rchtext->palette().color(QPalette::Base); }

// The caret goes first because the selection runs from it. CR and LF count as one character apiece
// in both numbers.
void selectIn(TextView& v, int at, int length) {
    v.setCaret(at);
    v.setSelectionLength(length);
}

// A piece goes in as CR LF plus its text, the first one too, so the collection begins with a line
// end: "a" then "b" gives "\r\na\r\nb". Both windows add to the same clipboard.
TEST(ClipboardCollection, AddAppendsAfterCrLfFromPreviewAndEditor) {
    TestApp t;
    frmpreview& p = t.app->windows.preview();
    p.view().setText(QStringLiteral("a\r\nxyz\r\n"));
    selectIn(p.view(), 0, 1);
    p.cmdadd_Click();
    frmedit& e = t.app->windows.edit();
    e.view().setText(QStringLiteral("b"));
    selectIn(e.view(), 0, 1);
    e.cmdadd_Click();
    EXPECT_EQ(t.clipboard.content, QStringLiteral("\r\na\r\nb"));
    EXPECT_TRUE(t.dialogs.shown.empty());

    // A selection over a line break keeps it.
    selectIn(p.view(), 0, 4);
    // The four characters are a, CR, LF and x, so this add appends "\r\n" and then "a\r\nx" to
    // what is there.
    p.cmdadd_Click();
    EXPECT_EQ(t.clipboard.content, QStringLiteral("\r\na\r\nb\r\na\r\nx"));
}

// Setting the text selects nothing, so the add must stop at the message before it writes to the
// clipboard.
TEST(ClipboardCollection, AddWithoutSelectionSaysSoAndKeepsTheClipboard) {
    TestApp t;
    t.clipboard.content = QStringLiteral("kept");
    frmpreview& p = t.app->windows.preview();
    p.view().setText(QStringLiteral("abc"));
    p.cmdadd_Click();
    // An ASSERT, since the checks on last() below have no meaning unless a dialog was shown.
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("先に範囲選択して下さい。"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(t.dialogs.last().title, kAppTitle);
    EXPECT_EQ(t.clipboard.content, QStringLiteral("kept"));
}

// The preview clears and the editor prints, which shows that both work on one clipboard. The empty
// check comes before the print question: the only dialog is the notice, and no answer is queued.
TEST(ClipboardCollection, ClearThenPrintSaysItIsEmpty) {
    TestApp t;
    t.clipboard.content = QStringLiteral("old");
    t.app->windows.preview().cmdkesu_Click();
    EXPECT_EQ(t.clipboard.content, QString());
    t.app->windows.edit().cmdprint_Click();
    EXPECT_EQ(t.dialogs.texts(), std::vector<QString>{QStringLiteral("クリップボードが空です")});
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(t.dialogs.last().title, kAppTitle);
    EXPECT_TRUE(t.printer.documents.empty());
}

TEST(ClipboardCollection, EditFromEachWindowShowsTheCollection) {
    enum class From { Main, Preview, Editor };
    struct Case {
        From from;
        // The window the editor must record as worked on. A start from the main window counts as
        // the preview.
        WorkingWindow working;
    };
    for (Case c :
         {Case{From::Main, WorkingWindow::Preview}, Case{From::Preview, WorkingWindow::Preview},
          Case{From::Editor, WorkingWindow::Editor}}) {
        SCOPED_TRACE(static_cast<int>(c.from));
        // A new program for each case, so no mode, title or snapshot carries over from the case
        // before.
        TestApp t;
        SharedState& s = t.state();
        t.clipboard.content = QStringLiteral("\r\none\r\ntwo");
        // A marker: opening the clipboard must leave the page's edit buffer alone, as the last
        // check of the loop confirms.
        s.editBuffer = QStringLiteral("base");
        // A wrapped page edit, worked on from the other window.
        s.editor.open(EditorMode::Page, c.working == WorkingWindow::Preview
                                            ? WorkingWindow::Editor
                                            : WorkingWindow::Preview);
        // Set to true beforehand so that the later check proves the opening resets it.
        s.editor.wrapped = true;
        if (c.from == From::Main) t.app->windows.zelv().cmdclip_Click();
        if (c.from == From::Preview) t.app->windows.preview().cmdclpedit_Click();
        if (c.from == From::Editor) t.app->windows.edit().cmdclpedit_Click();
        frmedit& e = t.app->windows.edit();
        EXPECT_TRUE(t.dialogs.shown.empty());
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(e.windowTitle(), kEditCaption);
        EXPECT_EQ(background(e), kGrey);
        EXPECT_EQ(e.view().text(), QStringLiteral("\r\none\r\ntwo"));
        EXPECT_EQ(s.clipboardSnapshot, QStringLiteral("\r\none\r\ntwo"));
        EXPECT_EQ(s.editor.working, c.working);
        EXPECT_EQ(s.editor.mode, EditorMode::Clipboard);
        EXPECT_FALSE(s.editor.wrapped);
        // Only the mode changes to Clipboard; the base still names the page edit that was open
        // underneath.
        EXPECT_EQ(s.editor.base, EditorMode::Page);
        EXPECT_EQ(s.editBuffer, QStringLiteral("base"));
    }
}

// The clipboard of a new TestApp is empty. The mode and working window are not set here either:
// WholeFile and Editor are the state a new program starts with, and both must still stand after
// the click.
TEST(ClipboardCollection, EditOnAnEmptyClipboardLeavesAFileModeEditorAsItWas) {
    TestApp t;
    SharedState& s = t.state();
    frmedit& e = t.app->windows.edit();
    e.view().setText(QStringLiteral("file text"));
    e.setWindowTitle(QStringLiteral("編集・部分印刷"));
    // White differs from the grey of a clipboard edit, so a change of colour before the empty
    // check would show.
    e.view().setBackground(Qt::white);
    e.show();
    s.editBuffer = QStringLiteral("file text");
    // A marker that differs from the empty clipboard, so a snapshot taken too early would be
    // noticed.
    s.clipboardSnapshot = QStringLiteral("earlier");
    e.cmdclpedit_Click();
    EXPECT_EQ(t.dialogs.texts(),
              std::vector<QString>{QStringLiteral("クリップボードは、空です。")});
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("編集・部分印刷"));
    EXPECT_EQ(background(e), QColor(Qt::white));
    EXPECT_EQ(e.view().text(), QStringLiteral("file text"));
    EXPECT_EQ(s.editor.mode, EditorMode::WholeFile);
    EXPECT_EQ(s.editor.working, WorkingWindow::Editor);
    EXPECT_EQ(s.clipboardSnapshot, QStringLiteral("earlier"));
}

// Text the edit box cannot show at once is refused before anything changes; the largest it
// takes opens.
TEST(ClipboardCollection, EditRefusesTextTheBoxCannotShowAndLeavesTheEditorAsItWas) {
    // A text has one line more than it has line ends: 20,000,000 of them make 20,000,001 lines,
    // one over the limit named in the message. The line length is tested on both sides of its
    // limit, 1,000,001 characters refused and 1,000,000 opened.
    const struct {
        const char* name;
        QString text;
        QString refusal;  // empty: the text opens
    } cases[] = {
        {"a line of 1,000,001 characters", QString(1000001, QLatin1Char('a')),
         QStringLiteral("クリップボードの内容は１行が長すぎるため、編集画面に表示できません。"
                        "（１行 1000000 文字まで）")},
        {"20,000,000 line ends", QStringLiteral("\r\n").repeated(20000000),
         QStringLiteral("クリップボードの内容は行数が多すぎるため、編集画面に表示できません。"
                        "（20000000 行まで）")},
        {"lone CRs count as line ends", QStringLiteral("\r").repeated(20000000),
         QStringLiteral("クリップボードの内容は行数が多すぎるため、編集画面に表示できません。"
                        "（20000000 行まで）")},
        {"4,000,000 line ends", QStringLiteral("\r\n").repeated(4000000), QString()},
        {"a line of 1,000,000 characters", QString(1000000, QLatin1Char('a')), QString()},
        {"999,999 line ends", QStringLiteral("x\r\n").repeated(999999), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp t;
        SharedState& s = t.state();
        frmedit& e = t.app->windows.edit();
        e.view().setText(QStringLiteral("file text"));
        e.setWindowTitle(QStringLiteral("編集・部分印刷"));
        e.show();
        s.editBuffer = QStringLiteral("file text");
        s.clipboardSnapshot = QStringLiteral("earlier");
        t.clipboard.content = c.text;
        e.cmdclpedit_Click();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(t.dialogs.shown.empty());
            EXPECT_EQ(e.windowTitle(), kEditCaption);
            EXPECT_EQ(s.clipboardSnapshot, c.text);
            // The size shows that no line end was lost or doubled: 4,000,000 CR LF must read back
            // as 8,000,000 characters.
            EXPECT_EQ(e.view().text().size(), c.text.size());
            // The checks below are for refused texts only, where title, text, mode and snapshot
            // must be the ones set above.
            continue;
        }
        EXPECT_EQ(t.dialogs.texts(), std::vector<QString>{c.refusal});
        EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
        EXPECT_EQ(e.windowTitle(), QStringLiteral("編集・部分印刷"));
        EXPECT_EQ(e.view().text(), QStringLiteral("file text"));
        EXPECT_EQ(s.editor.mode, EditorMode::WholeFile);
        EXPECT_EQ(s.clipboardSnapshot, QStringLiteral("earlier"));
    }
}

// The edit works on a copy: an insert in the box changes neither the clipboard nor the snapshot
// taken when it opened.
TEST(ClipboardCollection, TypedTextDoesNotReachTheClipboard) {
    TestApp t;
    t.clipboard.content = QStringLiteral("\r\npiece");
    Clipedit(*t.app, WorkingWindow::Preview);
    frmedit& e = t.app->windows.edit();
    e.rchtext->insert(QStringLiteral("typed "));
    EXPECT_EQ(t.clipboard.content, QStringLiteral("\r\npiece"));
    EXPECT_EQ(t.state().clipboardSnapshot, QStringLiteral("\r\npiece"));
}

TEST(ClipboardCollection, PrintAsksFirstAndCancelPrintsNothing) {
    TestApp t;
    t.clipboard.content = QStringLiteral("\r\npiece");
    // Queued before the click, because the question is asked and answered inside the handler.
    t.dialogs.answer(MsgResult::Cancel);
    t.app->windows.preview().cmdprint_Click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("クリップボードの中身を印刷しますか？"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("クリップボード印刷"));
    EXPECT_TRUE(t.printer.documents.empty());
    EXPECT_FALSE(t.printer.open());
}

// The running job is checked before the question, so no dialog appears and no answer is needed.
TEST(ClipboardCollection, PrintWaitsWhileAPrintJobRuns) {
    TestApp t;
    t.clipboard.content = QStringLiteral("\r\npiece");
    t.state().jobRunning = true;
    Clipprint(*t.app);
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_TRUE(t.printer.documents.empty());
}

// The clipboard path through the text-block print and the print-error rule.
struct ClipboardPrint : ::testing::Test {
    // Start-up may show dialogs of its own, so the count is taken after it.
    void SetUp() override {
        t.app->windows.zelv().Form_Load();
        t.clipboard.content = QStringLiteral("\r\none\r\ntwo");
        before = t.dialogs.shown.size();
    }
    // Flattens documents, pages and lines in printing order. Killed documents are not left out.
    std::vector<QString> printedLines() const {
        std::vector<QString> out;
        for (const auto& d : t.printer.documents)
            for (const auto& p : d.pages)
                for (const auto& l : p.lines) out.push_back(l.text);
        return out;
    }
    TestApp t;
    // Dialogs shown by the end of SetUp. The first one a test causes is shown[before], the second
    // shown[before + 1].
    size_t before = 0;
};

TEST_F(ClipboardPrint, PrintsTheClipboardAsItIsNotAsEdited) {
    Clipedit(*t.app, WorkingWindow::Preview);
    t.app->windows.edit().rchtext->insert(QStringLiteral("typed "));
    t.dialogs.answer(MsgResult::Ok);
    Clipprint(*t.app);
    ASSERT_EQ(t.printer.documents.size(), 1u);
    std::vector<QString> lines = printedLines();
    ASSERT_FALSE(lines.empty());
    // Only the last two lines are compared; whatever is printed ahead of them is left open.
    const std::vector<QString> tail(lines.end() - 2, lines.end());
    EXPECT_EQ(tail, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(ClipboardPrint, RefusedPaperAnsweredYesPrintsAgainWithThePrintersPaper) {
    // The paper types refused, the printer's own paper taken.
    t.printer.refusedPaper = {kPaperA3, kPaperA4, kPaperB4};
    // B5 is not among the refused sizes, so the second attempt, made with the printer's own paper,
    // can succeed.
    t.printer.paperSize_ = kPaperB5;
    t.dialogs.answer(MsgResult::Ok);
    t.dialogs.answer(MsgResult::Yes);
    t.dialogs.answer(MsgResult::No);  // a second refusal would end the print
    Clipprint(*t.app);
    // The print question and the paper error, and no more: the queued No stays unused.
    ASSERT_EQ(t.dialogs.shown.size(), before + 2);
    EXPECT_EQ(t.dialogs.shown[before + 1].title, QStringLiteral("印刷エラー"));
    EXPECT_TRUE(t.state().useCurrentPrinterSettings);
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_FALSE(t.printer.documents[0].killed);
}

TEST_F(ClipboardPrint, RefusedPaperAnsweredNoOrCancelPrintsNothing) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Cancel}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // B5 is refused here as well, so no attempt could print. The fixture lives through both
        // rounds, hence the cleared documents and the new dialog count.
        t.printer.refusedPaper = {kPaperA3, kPaperA4, kPaperB4, kPaperB5};
        t.printer.documents.clear();
        const size_t start = t.dialogs.shown.size();
        t.dialogs.answer(MsgResult::Ok);
        t.dialogs.answer(answer);
        Clipprint(*t.app);
        ASSERT_EQ(t.dialogs.shown.size(), start + 2);  // asked once, no retry
        for (const auto& d : t.printer.documents) EXPECT_TRUE(d.killed || d.pages.empty());
        // Declining after a paper refusal gives up the print only; the program goes on.
        EXPECT_FALSE(t.app->ended());
    }
}

// A failure while a line is being printed offers no retry: after the print question comes one
// message with the error number, and the program ends.
TEST_F(ClipboardPrint, AnyOtherFailureEndsTheProgram) {
    t.printer.failAtLine = 1;
    t.dialogs.answer(MsgResult::Ok);
    Clipprint(*t.app);
    ASSERT_EQ(t.dialogs.shown.size(), before + 2);
    EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("ｴﾗｰ番号 ")));
    EXPECT_TRUE(t.app->ended());
}

TEST(ClipboardCollection, SelectionPrintLeavesExactlyTheSelection) {
    TestApp t;
    t.app->windows.zelv().Form_Load();
    const size_t before = t.dialogs.shown.size();
    t.clipboard.content = QStringLiteral("\r\nolder pieces");
    frmedit& e = t.app->windows.edit();
    e.show();
    e.view().setText(QStringLiteral("first\r\nsecond\r\nthird"));
    // Nine characters from offset 2: "rst", CR, LF and "seco".
    selectIn(e.view(), 2, 9);
    t.dialogs.answer(MsgResult::Ok);      // print the selection
    t.dialogs.answer(MsgResult::Cancel);  // and write no file
    e.cmdselectprint_Click();
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_EQ(t.dialogs.shown.size(), before + 2);
    // The selection replaces the older pieces and has no CR LF in front, unlike a piece added to
    // the collection.
    EXPECT_EQ(t.clipboard.content, QStringLiteral("rst\r\nseco"));
}

TEST(ClipboardCollection, WrapToggledOffAgainShowsTheCollectionOnCyan) {
    TestApp t;
    t.clipboard.content = QStringLiteral("\r\npiece");
    Clipedit(*t.app, WorkingWindow::Preview);
    frmedit& e = t.app->windows.edit();
    e.cmdorikaeshi_Click();
    // Makes sure the first click did wrap; otherwise the second would not be the one that turns it
    // off.
    ASSERT_TRUE(t.state().editor.wrapped);
    e.cmdorikaeshi_Click();
    // The editor is asked for again after the toggles, so the checks look at the one the program
    // now uses.
    frmedit& now = t.app->windows.edit();
    EXPECT_EQ(now.windowTitle(), kEditCaption);
    EXPECT_EQ(background(now), QColor(0xC0, 0xFF, 0xFF));
    EXPECT_EQ(now.view().text(), QStringLiteral("\r\npiece"));
}

// A clipboard that another program holds: writes do not stick.
class HeldClipboard : public Clipboard {
public:
    QString text() const override { return content; }
    // Neither write returns anything, so the failure can be noticed only by reading the text back.
    void clear() override {}
    void setText(const QString&) override {}
    QString content = QStringLiteral("theirs");
};

TEST(ClipboardCollection, AClipboardThatCannotBeWrittenIsReported) {
    TestApp t;
    // Declared before the app that uses it, so it is destroyed after it.
    HeldClipboard held;
    // A second program that shares the doubles of t except for the clipboard, so its messages
    // arrive in t.dialogs.
    App app(Services{t.dialogs, t.printer, held, t.userStore, t.programInfo, t.eventPump});
    Clipadd(app, QStringLiteral("mine"));
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_TRUE(
        t.dialogs.last().text.startsWith(QStringLiteral("クリップボードに書き込めませんでした。")));
    EXPECT_EQ(held.content, QStringLiteral("theirs"));
    Clipclear(app);
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_TRUE(
        t.dialogs.last().text.startsWith(QStringLiteral("クリップボードを消去できませんでした。")));
}

}  // namespace
