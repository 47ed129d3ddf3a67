/*
 * Drives the text editor window through its button handlers and checks the resulting mode, text,
 * caption, colours and window lifetime. A typical test seeds the shared state or a file, queues
 * dialog answers before the click because the handler asks while it runs, then compares the state,
 * the recorded dialogs and the bytes on disk. The shared state ties the windows together: its
 * editor record holds mode, base, working window and wrap flag, editBuffer holds the base text,
 * and clipboardSnapshot plays that part for a clipboard edit. With no answer queued a question
 * counts as accepted, while a file dialog with no file queued counts as cancelled. Asking for the
 * editor creates one if none exists, so absence has to be tested with hasEdit().
 */
#include <functional>

#include <QDir>
#include <QPointer>
#include <QTest>

#include "editorfixture.h"

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);

// A file or page mode just opened: nothing beneath it, the wrapped display off.
void expectOpened(const EditorState& e, EditorMode mode, WorkingWindow working) {
    EXPECT_EQ(e.mode, mode);
    // A file or page is its own base. The two differ during a clipboard edit, where base names the
    // mode to go back to.
    EXPECT_EQ(e.base, mode);
    EXPECT_EQ(e.working, working);
    EXPECT_FALSE(e.wrapped);
}

using EditorModes = EditorFixture;

// Every opener sets its own mode whatever the editor held before.
TEST_F(EditorModes, EachOpenerSetsItsModeCaptionAndBackground) {
    struct Opener {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the fixture and
        // the app come in as arguments instead.
        void (*open)(EditorFixture&, TestApp&);
        EditorMode mode;
        WorkingWindow working;
        const char* caption;
    };
    const Opener openers[] = {
        {"main window 編集 (new file)",
         [](EditorFixture& f, TestApp& t) {
             f.mainWindow().cmbrecentfiles->setEditText(t.path("new.txt"));
             f.mainWindow().cmdedit_Click();
         },
         EditorMode::WholeFile, WorkingWindow::Editor, "編集・部分印刷"},
        {"preview 現ページの編集",
         [](EditorFixture& f, TestApp&) {
             f.preview().lblnowpage->setText(QStringLiteral(" 1"));
             f.preview().cmdeditpart_Click();
         },
         EditorMode::Page, WorkingWindow::Preview, "現ページ編集"},
        {"preview 全ページ編集",
         [](EditorFixture& f, TestApp& t) {
             f.mainWindow().cmbrecentfiles->setEditText(t.writeFile("all.txt", "x\r\n"));
             f.preview().cmdeditall_Click();
         },
         EditorMode::WholeFile, WorkingWindow::Preview, "編集・部分印刷"},
    };
    // The openers share one app, so the second and third act on an editor that an earlier one has
    // already filled and shown.
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.name);
        // A wrapped clipboard edit over the other base text, worked on from the other window.
        state().editor = {
            .mode = EditorMode::Clipboard,
            .base = o.mode == EditorMode::Page ? EditorMode::WholeFile : EditorMode::Page,
            .working = o.working == WorkingWindow::Preview ? WorkingWindow::Editor
                                                           : WorkingWindow::Preview,
            .wrapped = true};
        // Grey is neither the white expected below nor a colour an opener sets, so the white check
        // proves that the opener repainted the background.
        editor().view().setBackground(QColor(0xE0, 0xE0, 0xE0));
        o.open(*this, t);
        expectOpened(state().editor, o.mode, o.working);
        EXPECT_EQ(editor().windowTitle(), QString::fromUtf8(o.caption));
        EXPECT_EQ(background(), kWhite);
        EXPECT_TRUE(editor().isVisible());
    }
}

TEST_F(EditorModes, OpeningAFileHidesThePreviewAndSetsTheBaseText) {
    preview().show();
    setMainPath(t.path("fresh.txt"));
    // Leftover text makes the later empty-text check meaningful: the new file has to replace it,
    // not merely find a blank editor.
    editor().view().setText(QStringLiteral("something else"));
    mainWindow().cmdedit_Click();
    // The ASSERT stops the test if no question came, since the lines below read the last recorded
    // dialog.
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text,
              t.path("fresh.txt") + QStringLiteral("は存在しません、新規作成しますか？"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("読込"));
    EXPECT_TRUE(QFile::exists(t.path("fresh.txt")));
    // Accepting the question creates the file on disk straight away with zero bytes, before
    // anything is saved from the editor. The text and editBuffer then both start out empty.
    EXPECT_EQ(QFile(t.path("fresh.txt")).size(), 0);
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(state().editBuffer, QString());
    EXPECT_FALSE(preview().isVisible());
}

// Runs the two early exits in turn: no name entered, then a missing file whose creation is
// refused. Neither may create an editor window, so the test itself must not call editor() before
// checking hasEdit().
TEST_F(EditorModes, EmptyNameAndDeclinedCreationChangeNothing) {
    mainWindow().cmdedit_Click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("編集するテキストファイルを選択して下さい。"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("zelv"));
    EXPECT_FALSE(t.app->windows.hasEdit());

    setMainPath(t.path("declined.txt"));
    // Queued ahead of the click, because the handler asks and reads the answer before
    // cmdedit_Click returns.
    t.dialogs.answer(MsgResult::Cancel);
    mainWindow().cmdedit_Click();
    EXPECT_FALSE(QFile::exists(t.path("declined.txt")));
    EXPECT_FALSE(t.app->windows.hasEdit());
}

// The parent folder does not exist, so creation fails after the user agreed to it. That gives two
// dialogs, the question and then the error, and the main window's caption must be back to what it
// was.
TEST_F(EditorModes, ANewFileThatCannotBeCreatedIsReported) {
    mainWindow().setWindowTitle(QStringLiteral("ZELV"));
    setMainPath(t.path("no-such-folder/new.txt"));
    mainWindow().cmdedit_Click();  // the creation question is answered OK
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    // Just the beginning of the message is compared; whatever follows it is left open.
    EXPECT_TRUE(t.dialogs.last().text.startsWith(t.path("no-such-folder/new.txt") +
                                                 QStringLiteral("を作成できませんでした。")));
    EXPECT_EQ(mainWindow().windowTitle(), QStringLiteral("ZELV"));
    // An editor window may exist here as long as it is not shown. The && short-circuits, so
    // editor() is not called, and so creates nothing, when there is no window.
    EXPECT_FALSE(t.app->windows.hasEdit() && editor().isVisible());
}

// A running job blocks the button silently: no creation question, no error box and no file on
// disk.
TEST_F(EditorModes, RefusedWhileAJobRuns) {
    state().jobRunning = true;
    setMainPath(t.path("job.txt"));
    mainWindow().cmdedit_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_FALSE(QFile::exists(t.path("job.txt")));
}

TEST_F(EditorModes, ExistingFilesLoadWithTheirSizeShownAndTheCaptionRestored) {
    // Loading puts a busy text in this caption, so a known value is set first to show that the
    // handler restores it.
    mainWindow().setWindowTitle(QStringLiteral("ZELV"));
    const QString path = t.writeFile("doc.txt", TestApp::sjis(QStringLiteral("一行目\r\n二行目")));
    setMainPath(path);
    mainWindow().cmdedit_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_EQ(text(), QStringLiteral("一行目\r\n二行目"));
    EXPECT_EQ(state().editBuffer, text());
    // The label counts bytes in the file, not characters: three two-byte characters, CR LF and
    // three more make 6 + 2 + 6 = 14, while the loaded string has 8 characters.
    EXPECT_EQ(mainWindow().lbldatasize->text(), QStringLiteral("14"));
    EXPECT_EQ(mainWindow().windowTitle(), QStringLiteral("ZELV"));
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("編集・部分印刷"));

    // Saved back unchanged over itself (the overwrite question answered OK): the same bytes.
    t.dialogs.chooseFile(path);
    editor().cmdsave_Click();
    ASSERT_EQ(t.dialogs.fileAsks.size(), 1u);
    EXPECT_EQ(t.dialogs.fileAsks[0].initialName, path);
    // Comparing raw bytes shows that decoding on load and encoding on save cancel out, line break
    // included.
    EXPECT_EQ(TestApp::readFile(path), TestApp::sjis(QStringLiteral("一行目\r\n二行目")));
}

// The big-file questions: above the limit only, and a No leaves everything as it was.
TEST_F(EditorModes, SizeThresholdsAskAboveTheLimitOnly) {
    struct Case {
        const char* name;
        bool fromPreview;
        qint64 size;
        bool asks;
    };
    const Case cases[] = {
        {"全ページ編集 1,000,000", true, 1000000, false},
        {"全ページ編集 1,000,001", true, 1000001, true},
        {"編集 2,000,000", false, 2000000, false},
        {"編集 2,000,001", false, 2000001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate app per case keeps dialogs, queued answers and the editor's text from leaking
        // into the next size.
        TestApp run;
        frmzelv& main = run.app->windows.zelv();
        main.setWindowTitle(QStringLiteral("ZELV"));
        QString path = run.path(QStringLiteral("big.txt"));
        if (c.asks) {
            // Declined before anything is read: a sparse file is enough.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(c.size));
            f.close();
            // Runs while the question is open, the one moment at which the busy caption can be
            // seen; by the time the click returns it has been put back.
            run.dialogs.onMessage = [&](const FakeDialogs::Shown&) {
                EXPECT_EQ(main.windowTitle(),
                          QStringLiteral("ファイル読込中.....しばらくお待ち下さい。"));
            };
            run.dialogs.answer(MsgResult::Cancel);
        } else {
            path = writeSizedFile(run, QStringLiteral("big.txt"), c.size);
        }
        main.cmbrecentfiles->setEditText(path);
        // Marker text that tells the outcomes apart: it must survive a refusal and be replaced by
        // a successful load.
        run.app->windows.edit().view().setText(QStringLiteral("before"));
        if (c.fromPreview)
            run.app->windows.preview().cmdeditall_Click();
        else
            main.cmdedit_Click();
        EXPECT_EQ(run.dialogs.shown.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(main.windowTitle(), QStringLiteral("ZELV"));
        const QString shown = run.app->windows.edit().view().text();
        if (c.asks) {
            EXPECT_EQ(run.dialogs.last().text,
                      c.fromPreview ? QStringLiteral("データサイズが１ＭＢを越えるので、読込に時間"
                                                     "がかかります。編集しますか？")
                                    : QStringLiteral("データサイズが２ＭＢを越えるので、読込に時間"
                                                     "がかかります。編集しますか？"));
            EXPECT_EQ(run.dialogs.last().buttons, MsgButtons::OkCancel);
            EXPECT_EQ(run.dialogs.last().title, QStringLiteral("読込"));
            EXPECT_EQ(shown, QStringLiteral("before"));
            // In the main window the size is shown before the question, so it stays in the label,
            // with thousands separators, even though the load was declined.
            if (!c.fromPreview) {
                EXPECT_EQ(main.lbldatasize->text(), QStringLiteral("2,000,001"));
            }
        } else {
            // The character count equals the byte count, so a file exactly at the limit is loaded
            // whole, neither cut short nor padded.
            EXPECT_EQ(shown.size(), c.size);
            EXPECT_EQ(run.state().editBuffer.size(), c.size);
        }
    }
}

// Three failures through the preview's button: no name, a missing file and a folder in place of a
// file. Each gives one message and leaves the editor's text, the preview and the main caption
// alone. A missing file is an error here, whereas the main window's button offers to create it.
TEST_F(EditorModes, AFileThatCannotBeReadFromThePreviewIsReported) {
    QDir(t.dir.path()).mkdir(QStringLiteral("folder"));
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("編集するテキストファイルを選択して下さい。")},
        {t.path("gone.txt"), t.path("gone.txt") + QStringLiteral("を読み込めませんでした。")},
        {t.path("folder"),
         t.path("folder") + QStringLiteral("は通常のファイルではないため、読み込めません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The app is shared between the cases, so the record is emptied to let the count of one
        // stand for this case alone.
        t.dialogs.shown.clear();
        mainWindow().setWindowTitle(QStringLiteral("ZELV"));
        setMainPath(c.name);
        preview().show();
        editor().view().setText(QStringLiteral("kept"));
        preview().cmdeditall_Click();
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_TRUE(t.dialogs.last().text.startsWith(c.message))
            << t.dialogs.last().text.toStdString();
        EXPECT_EQ(mainWindow().windowTitle(), QStringLiteral("ZELV"));
        EXPECT_EQ(text(), QStringLiteral("kept"));
        EXPECT_TRUE(preview().isVisible());
    }
}

TEST_F(EditorModes, AllPagesReadsEveryLineEndingAsCrLfAndHidesThePreview) {
    // Holds the three kinds of line ending: CR LF after a and d, a lone CR after b and a lone LF
    // after c. The lone ones become CR LF, and the existing pairs must not be doubled.
    setMainPath(t.writeFile("ends.txt", "a\r\nb\rc\nd\r\n"));
    preview().show();
    preview().cmdeditall_Click();
    EXPECT_EQ(text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(state().editBuffer, text());
    EXPECT_FALSE(preview().isVisible());
}

// Shift+Enter must give the same CR LF as plain Enter. Qt's text widgets would otherwise insert a
// soft line separator, which is not a line break of the file.
TEST_F(EditorModes, EveryEnterStartsALineOfTheFile) {
    openPage(1);
    editor().view().setCaret(6);
    QTest::keyClick(editor().rchtext, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(editor().rchtext, Qt::Key_Return);
    QTest::keyClicks(editor().rchtext, QStringLiteral("x"));
    EXPECT_EQ(text(), QStringLiteral("line 0\r\n\r\nx"));
}

using EditorZoom = EditorFixture;

// Checks a new editor's defaults, then single steps at the edges of the range. Both bounds can be
// reached: 29 goes to 30 and 4 to 3 without a box, while a step from 30 or 3 leaves the size alone
// and shows a message.
TEST_F(EditorZoom, StepsOnePointBetweenThreeAndThirty) {
    EXPECT_DOUBLE_EQ(editor().view().fontSize(), 9);
    EXPECT_EQ(editor().rchtext->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(background(), kWhite);
    EXPECT_EQ(editor().rightMargin(), 0);
    struct Case {
        double from;
        bool bigger;
        double to;
        const char* message;  // nullptr: no box
    };
    const Case cases[] = {
        {29, true, 30, nullptr}, {30, true, 30, "これ以上拡大は出来ません。"},
        {4, false, 3, nullptr},  {3, false, 3, "これ以上縮小は出来ません。"},
        {9, true, 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        t.dialogs.shown.clear();
        // Sets the starting size directly, so each case is exactly one click away from its
        // expected result.
        editor().view().setFontSize(c.from);
        if (c.bigger)
            editor().cmdbig_Click();
        else
            editor().cmdsmall_Click();
        EXPECT_DOUBLE_EQ(editor().view().fontSize(), c.to);
        if (c.message) {
            ASSERT_EQ(t.dialogs.shown.size(), 1u);
            EXPECT_EQ(t.dialogs.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(t.dialogs.last().title, QStringLiteral("zelv"));
        } else {
            EXPECT_TRUE(t.dialogs.shown.empty());
        }
    }
}

using EditorWrap = EditorFixture;

// The two directions of the toggle differ. Switching on changes the existing window in place;
// switching off replaces it with a new one that reloads the base text but keeps font size, place
// and dimensions.
TEST_F(EditorWrap, TwiceRestoresTheSizeAndTheBaseText) {
    openPage();
    const QString base = state().editBuffer;
    editor().cmdbig_Click();
    editor().cmdbig_Click();  // 11 points
    // A QPointer turns null when its object is destroyed, which lets the test tell a reused window
    // from a replaced one.
    QPointer<frmedit> first(&editor());

    editor().cmdorikaeshi_Click();
    EXPECT_TRUE(state().editor.wrapped);
    EXPECT_EQ(editor().rightMargin(), 8500);
    // The margin is divided by 15 to give the widget's wrap width, and integer division drops the
    // remainder: 8500 / 15 = 566.
    EXPECT_EQ(editor().rchtext->wrapWidth(), 8500 / 15);
    EXPECT_DOUBLE_EQ(editor().view().fontSize(), 11);
    EXPECT_EQ(&editor(), first.data());

    // Set through the view instead of typed, so it does not count as a user's change. The toggle
    // below discards it without a question, as the empty dialog list at the end confirms.
    editor().view().setText(QStringLiteral("typed"));
    editor().resize(1000, 500);
    editor().move(40, 30);
    // Reads the position back instead of reusing 40, 30, so the comparison holds even if the
    // window system placed the window elsewhere.
    const QPoint place = editor().pos();
    editor().cmdorikaeshi_Click();
    // The old window's deletion is deferred; it has to be carried out before the QPointer can be
    // expected to be null.
    flushDeletes();
    EXPECT_EQ(editor().size(), QSize(1000, 500));  // the fresh window takes the old one's place
    EXPECT_EQ(editor().pos(), place);
    EXPECT_TRUE(first.isNull());  // the window was made anew
    EXPECT_FALSE(state().editor.wrapped);
    EXPECT_EQ(editor().rightMargin(), 0);
    EXPECT_EQ(editor().rchtext->wrapWidth(), 0);
    // Two steps up from 9 give 11, and the replacement window takes that over instead of starting
    // again at the default.
    EXPECT_DOUBLE_EQ(editor().view().fontSize(), 11);
    EXPECT_EQ(text(), base);
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
    EXPECT_EQ(background(), kWhite);
    EXPECT_TRUE(editor().isVisible());
    EXPECT_TRUE(t.dialogs.shown.empty());
}

// Which text the toggle reloads depends on the mode. With the mode switched to Clipboard after a
// page was opened, the second click must bring in the snapshot with its leading line break, plus
// the clipboard caption and colour, and not the page in editBuffer.
TEST_F(EditorWrap, ReloadInClipboardModeShowsTheSnapshotOnCyan) {
    openPage();
    state().clipboardSnapshot = QStringLiteral("\r\nclip");
    state().editor.mode = EditorMode::Clipboard;
    editor().cmdorikaeshi_Click();
    editor().cmdorikaeshi_Click();
    flushDeletes();
    EXPECT_EQ(text(), QStringLiteral("\r\nclip"));
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("クリップボード編集"));
    EXPECT_EQ(background(), QColor(0xC0, 0xFF, 0xFF));
}

using EditorClose = EditorFixture;

TEST_F(EditorClose, UnchangedClosesAtOnceWithTheFindDialog) {
    openPage();
    // Called for its effect: it creates the find dialog, so that closing the editor has one to
    // take along.
    t.app->windows.find();
    editor().cmdclose_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_FALSE(t.app->windows.hasEdit());
    EXPECT_FALSE(t.app->windows.hasFind());
    flushDeletes();
    // A fresh editor starts from its initial state.
    EXPECT_DOUBLE_EQ(editor().view().fontSize(), 9);
    EXPECT_EQ(text(), QString());
}

// Typed text lives in the editor alone. Answering No drops it without opening a file dialog, and
// the document's first line is still the original.
TEST_F(EditorClose, TypingNeverReachesTheLineStore) {
    openPage();
    typeText(editor(), QStringLiteral("typed"));
    t.dialogs.answer(MsgResult::No);
    editor().cmdclose_Click();
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("内容が変更になっています。保存しますか？？"));
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("保存確認"));
    EXPECT_TRUE(t.dialogs.fileAsks.empty());
    EXPECT_FALSE(t.app->windows.hasEdit());
    EXPECT_EQ(state().document.line(0), QStringLiteral("line 0"));
}

// A clipboard edit begun in the editor returns to the mode it came from.
TEST_F(EditorClose, ClipboardEditFromTheEditorReturnsToItsMode) {
    struct Case {
        EditorMode base;
        const char* caption;
        WorkingWindow working;
    };
    const Case cases[] = {{EditorMode::Page, "現ページ編集", WorkingWindow::Preview},
                          {EditorMode::WholeFile, "編集・部分印刷", WorkingWindow::Editor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TestApp run;
        SharedState& s = run.state();
        s.editBuffer = QStringLiteral("page 1\r\npage 2");
        // What the editor's own clipboard button leaves behind.
        s.clipboardSnapshot = QStringLiteral("\r\nclip");
        // Working starts as Editor in both cases, so the Page case also shows that going back sets
        // it to Preview.
        s.editor = {
            .mode = EditorMode::Clipboard, .base = c.base, .working = WorkingWindow::Editor};
        frmedit& e = run.app->windows.edit();
        e.view().setText(s.clipboardSnapshot);
        e.view().setBackground(QColor(0xE0, 0xE0, 0xE0));
        e.setWindowTitle(QStringLiteral("クリップボード編集"));
        e.show();
        e.cmdclose_Click();
        EXPECT_TRUE(run.dialogs.shown.empty());
        ASSERT_TRUE(run.app->windows.hasEdit());
        frmedit& after = run.app->windows.edit();
        // An unchanged clipboard edit goes back within the same window object. After a changed and
        // saved one the window is replaced, as a later test checks.
        EXPECT_EQ(&after, &e);
        EXPECT_TRUE(after.isVisible());
        EXPECT_EQ(after.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(after.view().text(), s.editBuffer);
        EXPECT_EQ(after.rchtext->palette().color(QPalette::Base), kWhite);
        expectOpened(s.editor, c.base, c.working);
    }
}

TEST_F(EditorClose, ClipboardEditFromTheMainWindowCloses) {
    state().clipboardSnapshot = QStringLiteral("\r\nclip");
    // The working window decides what closing does: with Preview the editor goes away, whereas
    // with Editor, as in the test above, it returns to its base mode.
    state().editor = {.mode = EditorMode::Clipboard, .working = WorkingWindow::Preview};
    editor().view().setText(state().clipboardSnapshot);
    editor().cmdclose_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());  // compared with the clipboard text, not editBuffer
    EXPECT_FALSE(t.app->windows.hasEdit());
}

// The changed text is written to the chosen file first; only then does the base text come back, in
// a new window. No message answer is queued, so the change question is accepted by default.
TEST_F(EditorClose, ChangedClipboardEditSavedReturnsInAFreshWindow) {
    state().editBuffer = QStringLiteral("page");
    state().clipboardSnapshot = QStringLiteral("clip");
    state().editor = {
        .mode = EditorMode::Clipboard, .base = EditorMode::Page, .working = WorkingWindow::Editor};
    QPointer<frmedit> old(&editor());
    typeText(editor(), QStringLiteral("clip changed"));
    editor().view().setFontSize(20);
    t.dialogs.chooseFile(t.path("saved.txt"));
    editor().cmdclose_Click();
    flushDeletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(TestApp::readFile(t.path("saved.txt")), QByteArray("clip changed"));
    ASSERT_TRUE(t.app->windows.hasEdit());
    EXPECT_TRUE(editor().isVisible());
    EXPECT_EQ(text(), QStringLiteral("page"));
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
    // The 20 points set above are not carried over: this new window starts at the default 9,
    // unlike the one made by the wrap toggle.
    EXPECT_DOUBLE_EQ(editor().view().fontSize(), 9);
}

// はい to the change question keeps the text whenever the save did not happen.
TEST_F(EditorClose, OkWithoutASaveKeepsTheEditorAndItsText) {
    struct Case {
        const char* name;
        std::optional<QString> file;
        std::vector<MsgResult> answers;  // after the change question's OK
    };
    // Lies in the fixture's own folder, not in that of a per-case app, so it can still be read
    // after the loop to show that the declined overwrite left it untouched.
    const QString existing = t.writeFile("existing.txt", "old");
    const Case cases[] = {
        {"dialog cancelled", std::nullopt, {}},
        {"overwrite declined", existing, {MsgResult::Cancel}},
        {"write failed", t.path("missing-folder/x.txt"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp run;
        run.app->windows.zelv().setWindowTitle(QStringLiteral("ZELV"));
        run.state().editBuffer = QStringLiteral("base");
        frmedit& e = run.app->windows.edit();
        e.setWindowTitle(QStringLiteral("編集・部分印刷"));
        typeText(e, QStringLiteral("changed"));
        e.show();
        // Answers are used in the order they are queued, so the Yes for the change question has to
        // come before a case's answer to the overwrite question.
        run.dialogs.answer(MsgResult::Yes);
        for (MsgResult r : c.answers) run.dialogs.answer(r);
        run.dialogs.chooseFile(c.file);
        e.cmdclose_Click();
        flushDeletes();
        ASSERT_TRUE(run.app->windows.hasEdit());
        // Same address, still visible and with its caption intact: a failed save must leave this
        // very window open, not a rebuilt copy.
        EXPECT_EQ(&run.app->windows.edit(), &e);
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(e.view().text(), QStringLiteral("changed"));
        EXPECT_EQ(e.windowTitle(), QStringLiteral("編集・部分印刷"));
    }
    EXPECT_EQ(TestApp::readFile(existing), QByteArray("old"));
}

// Three attempts on one app. Yes without a chosen file and Cancel both make endProgram return
// false and keep the text; Yes with a file saves it and returns true. Agreeing to save is
// therefore not enough to end the program, the save has to happen.
TEST_F(EditorClose, EndingTheProgramAsksAboutChangedText) {
    openPage();
    typeText(editor(), QStringLiteral("typed"));
    t.dialogs.answer(MsgResult::Yes);  // save: the dialog is cancelled
    EXPECT_FALSE(t.app->endProgram());
    EXPECT_EQ(text(), QStringLiteral("typed"));
    t.dialogs.answer(MsgResult::Cancel);
    EXPECT_FALSE(t.app->endProgram());
    EXPECT_EQ(text(), QStringLiteral("typed"));
    t.dialogs.answer(MsgResult::Yes);
    t.dialogs.chooseFile(t.path("end.txt"));
    EXPECT_TRUE(t.app->endProgram());
    EXPECT_EQ(TestApp::readFile(t.path("end.txt")), QByteArray("typed"));
}

// Every path that would put another text into an editor holding typed text asks the change
// question first: キャンセル leaves the typed text, いいえ lets the new text in.
TEST_F(EditorClose, ReplacingTypedTextAsksFirstOnEveryPath) {
    struct Path {
        const char* name;
        std::function<void(EditorFixture&)> run;
    };
    const Path paths[] = {
        {"wrap toggle going back",
         [](EditorFixture& f) {
             // Typed text survives switching the wrap on, so this path still yields exactly one
             // question, asked by the second click.
             f.editor().cmdorikaeshi_Click();  // on: nothing replaced, nothing asked
             f.editor().cmdorikaeshi_Click();
         }},
        {"clipboard edit", [](EditorFixture& f) { f.editor().cmdclpedit_Click(); }},
        {"main window's edit", [](EditorFixture& f) { f.mainWindow().cmdedit_Click(); }},
        {"current page edit", [](EditorFixture& f) { f.preview().cmdeditpart_Click(); }},
        {"whole file edit", [](EditorFixture& f) { f.preview().cmdeditall_Click(); }},
    };
    for (const Path& p : paths) {
        for (MsgResult answer : {MsgResult::Cancel, MsgResult::No}) {
            SCOPED_TRACE(std::string(p.name) +
                         (answer == MsgResult::No ? ": いいえ" : ": キャンセル"));
            // A fresh run per case.
            struct Run : EditorFixture {
                void TestBody() override {}
            } f;
            // The file serves the main window's and the whole-file paths, the clipboard text below
            // serves the clipboard path, and openPage supplies the page for the other two. Each
            // path thus has a replacement that differs from "typed".
            f.setMainPath(f.t.writeFile("file.txt", "file text\r\n"));
            f.t.clipboard.content = QStringLiteral("clipboard text");
            f.openPage();
            typeText(f.editor(), QStringLiteral("typed"));
            f.t.dialogs.answer(answer);
            p.run(f);
            flushDeletes();
            ASSERT_EQ(f.t.dialogs.shown.size(), 1u);
            EXPECT_EQ(f.t.dialogs.shown[0].text,
                      QStringLiteral("内容が変更になっています。保存しますか？？"));
            EXPECT_EQ(f.t.dialogs.shown[0].buttons, MsgButtons::YesNoCancel);
            // Must come before the text checks: reading the text of a closed editor would create a
            // new empty one, and its empty string would pass the "not typed" check by accident.
            ASSERT_TRUE(f.t.app->windows.hasEdit());
            if (answer == MsgResult::Cancel)
                EXPECT_EQ(f.text(), QStringLiteral("typed"));
            else
                EXPECT_NE(f.text(), QStringLiteral("typed"));
            EXPECT_TRUE(f.t.dialogs.fileAsks.empty()) << "nothing saved";
        }
    }
}

}  // namespace
