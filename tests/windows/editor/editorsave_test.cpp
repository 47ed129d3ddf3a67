/*
 * Drives the editor's save, selection print and whole print through their click handlers and
 * checks what reaches the disk, the clipboard and the printer. The three suite names are aliases
 * of one fixture, so they differ only in how the tests are grouped. A test sets the text and
 * state, queues answers and file names in the fake dialogs, runs the handler, then reads back the
 * recorded messages, files and printed pages. Queued answers are used up in order; with none
 * queued a question is answered OK or Yes, and with no file name queued the file dialog counts as
 * cancelled. Plain POSIX calls create what Qt's file classes would not: a pipe, and a file named
 * by raw bytes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRadioButton>

#include "document/textfile.h"
#include "editorfixture.h"

namespace {

const QString kTitle = QStringLiteral("保存ファイル名");
const QString kFilter = QStringLiteral("すべてのファイル(*.*)|*.*");

using EditorSave = EditorFixture;

// The whole file is offered its own name; a page only its folder, so that Enter never replaces
// the file with one page of it; clipboard text nothing.
TEST_F(EditorSave, OffersTheMainPathForTheWholeFileOnly) {
    // Four saves with one change of state before each later one, so fileAsks[0] to [3] match these
    // steps in order. No file is chosen, so nothing is written in between.
    setMainPath(QStringLiteral("/some/where/doc.txt"));
    openPage();
    editor().cmdsave_Click();
    state().document.loadedFile = QStringLiteral("/loaded/from/here.txt");
    editor().cmdsave_Click();
    state().editor.mode = EditorMode::WholeFile;
    editor().cmdsave_Click();
    state().editor.mode = EditorMode::Clipboard;
    editor().cmdsave_Click();
    // An assertion that stops the test, since the indexing below needs all four entries.
    ASSERT_EQ(t.dialogs.fileAsks.size(), 4u);
    for (const FakeDialogs::FileAsk& ask : t.dialogs.fileAsks) {
        EXPECT_EQ(ask.title, kTitle);
        EXPECT_EQ(ask.filter, kFilter);
    }
    EXPECT_EQ(t.dialogs.fileAsks[0].initialName, QStringLiteral("/some/where/"));
    // In page mode the loaded file's folder wins over the main path's folder once a file is
    // loaded.
    EXPECT_EQ(t.dialogs.fileAsks[1].initialName, QStringLiteral("/loaded/from/"));
    // The loaded file is still set here, yet the whole-file mode offers the main path.
    EXPECT_EQ(t.dialogs.fileAsks[2].initialName, QStringLiteral("/some/where/doc.txt"));
    EXPECT_EQ(t.dialogs.fileAsks[3].initialName, QString());
    EXPECT_TRUE(t.dialogs.shown.empty());  // a cancelled dialog ends without a message
}

TEST_F(EditorSave, WritesShiftJisWithCrLfAndShowsProgress) {
    openPage();
    // Setting the text directly leaves the base text at the opened page, so the check of
    // editBuffer further down shows that the save itself moved it.
    editor().view().setText(QStringLiteral("日本語\r\nabc\r\n"));
    const QString target = t.path("out.txt");
    t.dialogs.chooseFile(target);
    editor().cmdsave_Click();
    EXPECT_EQ(TestApp::readFile(target), TestApp::sjis(QStringLiteral("日本語\r\nabc\r\n")));
    EXPECT_TRUE(t.dialogs.shown.empty());  // a new name is written without a question
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
    // The saved text is the base text the editor comes back to; the mode stays.
    EXPECT_EQ(state().editBuffer, QStringLiteral("日本語\r\nabc\r\n"));
    EXPECT_EQ(state().editor.mode, EditorMode::Page);
}

// "*" and "?" are ordinary in Linux file names: such a file is asked about like any other.
TEST_F(EditorSave, OverwriteCancelLeavesTheFileUntouched) {
    openPage();
    // Each name runs the same pair: a save that is cancelled, then one that goes through. The
    // second needs no queued answer, because the single Cancel has been used up.
    for (const char* name : {"exists.txt", "star*.txt"}) {
        SCOPED_TRACE(name);
        t.dialogs.shown.clear();
        const QString target = t.writeFile(QString::fromLatin1(name), "original\r\n");
        t.dialogs.chooseFile(target);
        t.dialogs.answer(MsgResult::Cancel);
        editor().cmdsave_Click();
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_EQ(t.dialogs.last().text,
                  target + QStringLiteral("は既に存在します。上書きしますか？"));
        EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
        EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Information);
        EXPECT_EQ(t.dialogs.last().title, QStringLiteral("上書確認"));
        EXPECT_EQ(TestApp::readFile(target), QByteArray("original\r\n"));

        t.dialogs.chooseFile(target);
        editor().cmdsave_Click();  // OK this time
        // The page's last line has no line end, and the save adds none: the file is 6+2+6+2+6 = 22
        // bytes.
        EXPECT_EQ(TestApp::readFile(target), QByteArray("line 0\r\nline 1\r\nline 2"));
    }
}

// A file whose name is not UTF-8, as the program's own save dialog hands it back, is asked
// about in the same words, and OK replaces that file by its bytes (no UTF-8 twin appears).
TEST_F(EditorSave, AShiftJisNamedFileIsAskedAboutAndReplacedByItsBytes) {
    openPage();
    // The byte 0x93 cannot begin a UTF-8 character, so this name has no UTF-8 reading.
    const QByteArray native = nativeName(t.path(QString())) + "/\x93\xfa\x96\x7b.txt";
    {
        // Opened by its raw bytes, so that the name on disk does not depend on how Qt encodes a
        // QString.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "original\r\n", 10), 10);
        ::close(fd);
    }
    // The QString form must lead back to the same bytes; otherwise the save would find no existing
    // file, ask nothing and create a second one.
    const QString target = nameFromNative(native);
    t.dialogs.chooseFile(target);
    t.dialogs.answer(MsgResult::Cancel);
    editor().cmdsave_Click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text,
              target + QStringLiteral("は既に存在します。上書きしますか？"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("上書確認"));

    t.dialogs.chooseFile(target);
    editor().cmdsave_Click();
    // The buffer is larger than the expected 22 bytes, so leftovers of a longer file would show up
    // in the comparison. It is then cut to the count that was read.
    QByteArray written(64, '\0');
    const int fd = ::open(native.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    written.resize(::read(fd, written.data(), size_t(written.size())));
    ::close(fd);
    ::unlink(native.constData());
    EXPECT_EQ(written, QByteArray("line 0\r\nline 1\r\nline 2"));
}

// A write that cannot succeed says so, leaves no file and keeps the text.
TEST_F(EditorSave, FailingWritesAreReported) {
    const QString plainFile = t.writeFile("plain.txt", "keep");
    // Two ways for the folder to be unusable: it does not exist, or a regular file stands in its
    // place. The second must also leave that file's content as it was, which the last check
    // confirms.
    const QString targets[] = {
        t.path("no-such-folder/out.txt"),
        plainFile + QStringLiteral("/out.txt"),  // the parent is a regular file
    };
    openPage();
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        t.dialogs.shown.clear();
        t.dialogs.chooseFile(target);
        editor().cmdsave_Click();
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_TRUE(
            t.dialogs.last().text.startsWith(target + QStringLiteral("に保存できませんでした。")));
        EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
        EXPECT_FALSE(QFile::exists(target));
        // After a failure the caption is back and the text is still in the editor, so the user can
        // try another name.
        EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
        EXPECT_EQ(text(), QStringLiteral("line 0\r\nline 1\r\nline 2"));
    }
    EXPECT_EQ(TestApp::readFile(plainFile), QByteArray("keep"));
}

TEST_F(EditorSave, PipesAndDevicesAreNotReplacedByAFile) {
    openPage();
    const QString fifo = t.path("pipe");
    // The pipe exists before the save, so the overwrite question comes first and the failure
    // message second, which makes two boxes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    t.dialogs.chooseFile(fifo);
    editor().cmdsave_Click();  // the overwrite question is answered OK
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_TRUE(
        t.dialogs.last().text.startsWith(fifo + QStringLiteral("に保存できませんでした。")));
    // A regular file at this path would mean that the save had replaced the pipe.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

TEST_F(EditorSave, CharactersShiftJisCannotHoldAreAskedAbout) {
    openPage();
    // Shift-JIS has no "é", so this one character is enough to raise the question.
    editor().view().setText(QStringLiteral("café"));
    t.dialogs.answer(MsgResult::Cancel);
    editor().cmdsave_Click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    // The question comes before the file dialog, so after Cancel no name has been asked for.
    EXPECT_TRUE(t.dialogs.fileAsks.empty());

    t.dialogs.chooseFile(t.path("cafe.txt"));
    editor().cmdsave_Click();  // OK: written in UTF-8, nothing replaced
    // In UTF-8 the "é" takes two bytes, so the file is 5 bytes long for 4 characters.
    EXPECT_EQ(TestApp::readFile(t.path("cafe.txt")), QStringLiteral("café").toUtf8());
}

TEST_F(EditorSave, UnchangedShiftJisFileSavesBackByteForByte) {
    // The sample gathers what a round trip easily damages: a tab, half-width kana, an empty line,
    // a last line without a line end, characters found only in the code page 932 extensions, and
    // the wide tilde, which converters map differently.
    const QByteArray original = TestApp::sjis(
        QStringLiteral("第一章　はじめに\r\n\tタブと半角ｶﾅ ABC\r\n\r\n～①ⅰ髙﨑\r\n最後の行"));
    const QString path = t.writeFile("sjis.txt", original);
    setMainPath(path);
    preview().cmdeditall_Click();
    // Loading alone must not count as a change, although the text was decoded on its way in.
    EXPECT_FALSE(editor().hasUnsavedChanges());
    t.dialogs.chooseFile(t.path("copy.txt"));
    editor().cmdsave_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_EQ(TestApp::readFile(t.path("copy.txt")), original);
}

using SelectionPrint = EditorFixture;

TEST_F(SelectionPrint, NeedsASelectionAndAYes) {
    openPage();
    // A known clipboard content makes it visible if a cancelled print touches it; a print that
    // goes ahead replaces it with the selection.
    t.clipboard.content = QStringLiteral("collection");
    editor().cmdselectprint_Click();
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("先に印刷範囲を選択して下さい。"));
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("zelv"));

    editor().view().setCaret(0);
    editor().view().setSelectionLength(6);
    t.dialogs.answer(MsgResult::Cancel);
    editor().cmdselectprint_Click();
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("選択範囲を印刷しますか？"));
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("選択範囲印刷"));
    EXPECT_EQ(t.clipboard.content, QStringLiteral("collection"));
    EXPECT_TRUE(t.printer.documents.empty());
}

TEST_F(SelectionPrint, PrintsTheSelectionAndWritesItWithCrLf) {
    openPage();
    mainWindow().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    mainWindow().optgo->setChecked(true);
    t.clipboard.content = QStringLiteral("earlier collection");
    editor().view().setCaret(0);
    editor().view().setSelectionLength(14);  // "line 0", CR LF, "line 1"
    // Set beforehand to show that a print leaves this choice on; the check comes after the handler
    // has returned.
    state().useCurrentPrinterSettings = true;
    QString captionWhilePrinting;
    // The hook runs while a box is up. The title picks out the question about writing the
    // selection, at which point the editor's own caption must already be back. If that box never
    // came, the string would stay empty and the comparison below would fail.
    t.dialogs.onMessage = [&](const FakeDialogs::Shown& box) {
        if (box.title == QStringLiteral("選択範囲書込"))
            captionWhilePrinting = editor().windowTitle();
    };
    t.dialogs.chooseFile(t.path("selection.txt"));
    editor().cmdselectprint_Click();

    EXPECT_EQ(t.clipboard.content, QStringLiteral("line 0\r\nline 1"));
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_EQ(t.dialogs.last().text,
              QStringLiteral("印刷完了、選択範囲をファイルに書込しますか？"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(captionWhilePrinting, QStringLiteral("現ページ編集"));
    ASSERT_EQ(t.dialogs.fileAsks.size(), 1u);
    EXPECT_EQ(t.dialogs.fileAsks[0].initialName, QString());
    // The selection ends without a line end and the file gets one: 14 characters selected, 16
    // bytes written.
    EXPECT_EQ(TestApp::readFile(t.path("selection.txt")), QByteArray("line 0\r\nline 1\r\n"));
    EXPECT_TRUE(state().useCurrentPrinterSettings);
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));

    ASSERT_FALSE(t.printer.documents.empty());
    ASSERT_EQ(t.printer.documents.size(), 1u);
    const auto& pages = t.printer.documents[0].pages;
    ASSERT_EQ(pages.size(), 1u);
    const auto& lines = pages[0].lines;
    ASSERT_EQ(lines.size(), 3u);  // the start-of-page blank line, then the two lines
    EXPECT_TRUE(lines[0].text.trimmed().isEmpty());
    EXPECT_EQ(lines[1].text, QStringLiteral("line 0"));
    EXPECT_EQ(lines[2].text, QStringLiteral("line 1"));
    // Starts at 1 because each line's height is compared with the one before it, which also leaves
    // the blank first line out of the position and font checks.
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].x, 0);
        EXPECT_GT(lines[i].y, lines[i - 1].y);
        EXPECT_EQ(lines[i].font, QStringLiteral("ＭＳ ゴシック"));
    }
}

TEST_F(SelectionPrint, WriteDeclinedWritesNothing) {
    openPage();
    editor().view().setCaret(0);
    editor().view().setSelectionLength(6);
    // Two answers in the order of the questions: OK to printing, Cancel to writing the selection
    // to a file.
    t.dialogs.answer(MsgResult::Ok);
    t.dialogs.answer(MsgResult::Cancel);
    editor().cmdselectprint_Click();
    EXPECT_TRUE(t.dialogs.fileAsks.empty());
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
}

TEST_F(SelectionPrint, AFailingWriteIsReported) {
    openPage();
    editor().view().setCaret(0);
    editor().view().setSelectionLength(6);
    // Printing and the write question go through with the default answers; only the write fails,
    // so its message is the last one shown.
    t.dialogs.chooseFile(t.path("missing/selection.txt"));
    editor().cmdselectprint_Click();
    EXPECT_TRUE(t.dialogs.last().text.startsWith(t.path("missing/selection.txt") +
                                                 QStringLiteral("に保存できませんでした。")));
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
}

TEST_F(SelectionPrint, RefusedPaperAnsweredYesPrintsWithThePrintersOwn) {
    openPage();
    mainWindow().cmbtype->setEditText(QStringLiteral("Ａ３横"));
    mainWindow().optgo->setChecked(true);
    // The fake printer turns this paper size down, which brings up the print error as the second
    // box, between the two ordinary questions.
    t.printer.refusedPaper = {kPaperA3};
    editor().view().setCaret(0);
    editor().view().setSelectionLength(6);
    editor().cmdselectprint_Click();  // print OK, 380 Yes, write OK, file dialog cancelled
    ASSERT_EQ(t.dialogs.shown.size(), 3u);
    EXPECT_EQ(t.dialogs.shown[1].title, QStringLiteral("印刷エラー"));
    // Yes switches to the printer's own settings and the job carries on: the write question still
    // follows and the last document was not aborted.
    EXPECT_TRUE(state().useCurrentPrinterSettings);
    EXPECT_EQ(t.dialogs.last().text,
              QStringLiteral("印刷完了、選択範囲をファイルに書込しますか？"));
    ASSERT_FALSE(t.printer.documents.empty());
    EXPECT_FALSE(t.printer.documents.back().killed);
}

TEST_F(SelectionPrint, RefusedPaperAnsweredNoOrCancelEndsWithTheCaptionBack) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Cancel}) {
        SCOPED_TRACE(answer == MsgResult::No ? "No" : "Cancel");
        // A fresh application for each answer, so that neither the settings flag nor the main
        // window's visibility carries over from the round before.
        TestApp run;
        frmzelv& main = run.app->windows.zelv();
        main.cmbtype->setEditText(QStringLiteral("Ａ３横"));
        main.optgo->setChecked(true);
        run.printer.refusedPaper = {kPaperA3};
        frmedit& e = run.app->windows.edit();
        // A caption set by the test itself shows that the earlier text is put back, not a fixed
        // one.
        e.setWindowTitle(QStringLiteral("編集・部分印刷"));
        e.view().setText(QStringLiteral("abc"));
        e.view().setSelectionLength(3);
        run.dialogs.answer(MsgResult::Ok);
        run.dialogs.answer(answer);
        e.cmdselectprint_Click();
        ASSERT_EQ(run.dialogs.shown.size(), 2u);  // no write question follows
        EXPECT_EQ(e.windowTitle(), QStringLiteral("編集・部分印刷"));
        EXPECT_FALSE(run.state().useCurrentPrinterSettings);
        // The main window was never shown here, so it is visible only if the handler shows it:
        // Cancel does, No leaves it hidden.
        EXPECT_EQ(main.isVisible(), answer == MsgResult::Cancel);
    }
}

TEST_F(SelectionPrint, OtherPrinterFailuresEndTheProgram) {
    openPage();
    mainWindow().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    mainWindow().optgo->setChecked(true);
    // A failure in the middle of printing gets no choice, unlike refused paper: the print question
    // and the error are the only boxes, then the program ends without reaching the file dialog.
    t.printer.failAtLine = 2;
    editor().view().setSelectionLength(6);
    editor().cmdselectprint_Click();
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("ｴﾗｰ番号  482")));
    EXPECT_TRUE(t.app->ended());
    EXPECT_TRUE(t.dialogs.fileAsks.empty());
}

using WholePrint = EditorFixture;

TEST_F(WholePrint, AsksWithBothSentencesAndNoPrintsNothing) {
    openPage();
    t.dialogs.answer(MsgResult::No);
    editor().cmdeditprint_click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text,
              QStringLiteral("編集中の文章を全印刷します。よろしいですか？\r\n\r\n"
                             "ただし、この印刷処理では、用紙サイズ、向き、フォントのみ有効となり、"
                             "左余白、ページ番号は無効となります。"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Question);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("全印刷"));
    EXPECT_TRUE(t.printer.documents.empty());
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
}

TEST_F(WholePrint, PrintsTheTypedTextInOneDocument) {
    openPage();
    mainWindow().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    mainWindow().optgo->setChecked(true);
    QStringList many;
    // Two hundred lines overflow one page, so the test covers page breaks inside a single
    // document. Counting from 0, the last line is "typed 199", and finding it at the end shows
    // that nothing was cut off.
    for (int i = 0; i < 200; ++i) many << QStringLiteral("typed %1").arg(i);
    editor().view().setText(many.join(QStringLiteral("\r\n")));
    editor().cmdeditprint_click();
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
    // The printed text comes from the box, while the base text is still the opened page: printing,
    // unlike saving, does not take over what was typed.
    EXPECT_EQ(state().editBuffer, QStringLiteral("line 0\r\nline 1\r\nline 2"));
    ASSERT_FALSE(t.printer.documents.empty());
    ASSERT_EQ(t.printer.documents.size(), 1u);
    const auto& doc = t.printer.documents[0];
    EXPECT_GT(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages.back().lines.back().text, QStringLiteral("typed 199"));
    // Lines start at the left edge on all pages, in keeping with the question's warning that the
    // left margin has no effect here.
    for (const auto& page : doc.pages)
        for (const auto& line : page.lines) EXPECT_EQ(line.x, 0);
}

}  // namespace

namespace {

// A main print job lets events run between its pages: the editor's prints wait for its end
// rather than put their text into the middle of its document.
TEST_F(WholePrint, EditorPrintsAreRefusedWhileAJobRuns) {
    openPage();
    // With a selection in place, the selection print cannot stop at its "select first" message, so
    // the absence of boxes comes from the running job.
    editor().view().setSelectionLength(6);
    state().jobRunning = true;
    editor().cmdeditprint_click();
    editor().cmdselectprint_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_TRUE(t.printer.documents.empty());
    // The refusal must come before the printer is opened, since the running job may be using it.
    EXPECT_FALSE(t.printer.open());
}

}  // namespace
