#include <QHelpEvent>

#include "editorfixture.h"
#include "windows/editor/editorfile.h"
#include "windows/main/loading.h"

namespace {

const QString kJapanese = QStringLiteral(
    "第一章　はじめに\n\tタブと半角ｶﾅ "
    "ABC、全角ＡＢＣ。\n\n吾輩は猫である。名前はまだ無い。\n最後の行");

QByteArray withCrLf(QByteArray b) { return b.replace("\n", "\r\n"); }

const QByteArray kBom("\xEF\xBB\xBF");
const QString kQuestion = QStringLiteral(
    "シフトJIS（CP932）で表せない文字が含まれています。UTF-8で保存しますか？\r\n"
    "（キャンセルを押すと保存しません。）");

class Utf8Editor : public EditorFixture {
protected:
    // Opens a file in the editor as the preview's "全ページ編集" does.
    QString openFile(const QByteArray& bytes) {
        const QString path = t.writeFile(QStringLiteral("doc.txt"), bytes);
        setMainPath(path);
        preview().cmdeditall_Click();
        return path;
    }

    // Saves the editor's text into a fresh file and returns its bytes.
    QByteArray saveCopy(const QString& name = QStringLiteral("copy.txt")) {
        t.dialogs.chooseFile(t.path(name));
        editor().cmdsave_Click();
        return TestApp::readFile(t.path(name));
    }

    // The tooltip rchtext shows when the mouse rests on its text.
    QString hoverTip() {
        QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), QPoint(5, 5));
        QCoreApplication::sendEvent(editor().rchtext->viewport(), &e);
        return editor().rchtext->toolTip();
    }
};

TEST_F(Utf8Editor, UnchangedFilesSaveBackByteForByte) {
    // Emoji and Latin accents (outside code page 932) among the Japanese of the UTF-8 ones.
    const QByteArray utf8 = (kJapanese + QStringLiteral("😀 café ①\n")).toUtf8();
    struct Case {
        const char* name;
        QByteArray bytes;
        QString tip;
    } cases[] = {
        {"UTF-8, LF", utf8, QStringLiteral("文字コード: UTF-8")},
        {"UTF-8, CR LF", withCrLf(utf8), QStringLiteral("文字コード: UTF-8")},
        {"UTF-8 with BOM, CR LF", kBom + withCrLf(utf8),
         QStringLiteral("文字コード: UTF-8 (BOM付き)")},
        {"UTF-8 with BOM, LF, no last line end", kBom + kJapanese.toUtf8(),
         QStringLiteral("文字コード: UTF-8 (BOM付き)")},
        {"Shift-JIS, LF only", TestApp::sjis(kJapanese + QStringLiteral("\n")),
         QStringLiteral("文字コード: Shift-JIS (CP932)")},
        {"Shift-JIS, CR LF", withCrLf(TestApp::sjis(kJapanese)),
         QStringLiteral("文字コード: Shift-JIS (CP932)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.dialogs.shown.clear();
        openFile(c.bytes);
        EXPECT_FALSE(editor().hasUnsavedChanges());
        EXPECT_TRUE(text().contains(QStringLiteral("吾輩は猫である")));
        EXPECT_FALSE(text().contains(QChar(0xFEFF)));  // the mark is no text
        EXPECT_EQ(editor().rchtext->toolTip(), c.tip);
        EXPECT_EQ(saveCopy(QString::fromLatin1(c.name) + QStringLiteral(".txt")), c.bytes);
        EXPECT_TRUE(t.dialogs.shown.empty());
    }
}

TEST_F(Utf8Editor, CharactersOutsideCodePage932SurviveAnEdit) {
    openFile(kJapanese.toUtf8() + "\n");
    // Typed text: an emoji, a character code page 932 has no code for, a Latin accent.
    editor().view().setText(text() + QStringLiteral("追記😀𠮷é\r\n"));
    EXPECT_EQ(saveCopy(), (kJapanese + QStringLiteral("\n追記😀𠮷é\n")).toUtf8());
    EXPECT_TRUE(t.dialogs.shown.empty());
    // Read back in, the text is what was typed.
    openFile(TestApp::readFile(t.path("copy.txt")));
    EXPECT_TRUE(text().endsWith(QStringLiteral("追記😀𠮷é\r\n")));
}

TEST_F(Utf8Editor, ShiftJisTextThatCannotStayShiftJisIsWrittenAsUtf8OnlyWhenTheUserSays) {
    openFile(TestApp::sjis(kJapanese + QStringLiteral("\n")));
    editor().view().setText(text() + QStringLiteral("😀\r\n"));

    t.dialogs.answer(MsgResult::Cancel);
    t.dialogs.chooseFile(t.path("never.txt"));
    editor().cmdsave_Click();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, kQuestion);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("文字コード確認"));
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(t.dialogs.fileAsks.empty());  // cancelled before the name is asked
    EXPECT_FALSE(QFile::exists(t.path("never.txt")));
    t.dialogs.files.clear();

    // OK: UTF-8 with the file's own LF line ends, and the editor's text is UTF-8 from now on.
    t.dialogs.answer(MsgResult::Ok);
    EXPECT_EQ(saveCopy(), (kJapanese + QStringLiteral("\n😀\n")).toUtf8());
    EXPECT_EQ(editor().rchtext->toolTip(), QStringLiteral("文字コード: UTF-8"));
    t.dialogs.shown.clear();
    saveCopy(QStringLiteral("again.txt"));
    EXPECT_TRUE(t.dialogs.shown.empty());
}

TEST_F(Utf8Editor, NewTextsAreShiftJisUnlessTheyCannotBe) {
    // Clipboard text and a selection are new texts: code page 932 with CR LF.
    state().editor.mode = EditorMode::Clipboard;
    editor().view().setText(QStringLiteral("日本語\r\nabc\r\n"));
    EXPECT_EQ(saveCopy(), TestApp::sjis(QStringLiteral("日本語\r\nabc\r\n")));
    EXPECT_TRUE(t.dialogs.shown.empty());

    editor().view().setText(QStringLiteral("絵文字😀\r\n"));
    t.dialogs.answer(MsgResult::Ok);
    EXPECT_EQ(saveCopy(QStringLiteral("emoji.txt")), QStringLiteral("絵文字😀\r\n").toUtf8());
    EXPECT_EQ(t.dialogs.last().text, kQuestion);

    // A selection written after its print.
    state().editor.mode = EditorMode::WholeFile;
    t.dialogs.shown.clear();
    editor().view().setText(QStringLiteral("選択😀部分"));
    editor().view().setCaret(0);
    editor().view().setSelectionLength(4);
    t.dialogs.chooseFile(t.path("selection.txt"));
    editor().cmdselectprint_Click();  // unscripted boxes answer OK: print, write, UTF-8
    EXPECT_EQ(TestApp::readFile(t.path("selection.txt")), QStringLiteral("選択😀\r\n").toUtf8());
    EXPECT_EQ(t.dialogs.last().text, kQuestion);
}

TEST_F(Utf8Editor, APageOfAUtf8DocumentSavesAsTheFileWasWritten) {
    const QString path = t.writeFile(QStringLiteral("doc.txt"), kJapanese.toUtf8() + "\n");
    state().lineWidthBytes = 20;
    ASSERT_TRUE(Loadlines(*t.app, path, false, false));
    state().linesPerPage = 66;
    preview().lblnowpage->setText(QStringLiteral(" 1"));
    preview().cmdeditpart_Click();
    EXPECT_TRUE(text().contains(QStringLiteral("吾輩は猫")));
    EXPECT_EQ(editor().rchtext->toolTip(), QStringLiteral("文字コード: UTF-8"));
    const QByteArray saved = saveCopy();
    EXPECT_EQ(saved,
              QString(text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8());
    EXPECT_FALSE(saved.contains('\r'));
}

TEST_F(Utf8Editor, TheTooltipFollowsTheModeAndTheWrapSwitch) {
    openFile(kBom + kJapanese.toUtf8());
    EXPECT_EQ(hoverTip(), QStringLiteral("文字コード: UTF-8 (BOM付き)"));
    // The wrap switch builds a fresh window, which keeps the file's format.
    editor().cmdorikaeshi_Click();
    editor().cmdorikaeshi_Click();
    flushDeletes();
    EXPECT_EQ(hoverTip(), QStringLiteral("文字コード: UTF-8 (BOM付き)"));
    EXPECT_EQ(saveCopy(), kBom + kJapanese.toUtf8());
    // Clipboard text is no file.
    state().editor.mode = EditorMode::Clipboard;
    EXPECT_EQ(hoverTip(), QString());

    // The editor's own open from the main window reads UTF-8 too.
    state().editor.mode = EditorMode::WholeFile;
    const QString path = t.writeFile(QStringLiteral("main.txt"), kJapanese.toUtf8());
    setMainPath(path);
    mainWindow().cmdedit_Click();
    EXPECT_EQ(text(), QString(kJapanese).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    EXPECT_EQ(editor().rchtext->toolTip(), QStringLiteral("文字コード: UTF-8"));
    EXPECT_EQ(saveCopy(QStringLiteral("main-copy.txt")), kJapanese.toUtf8());
}

TEST(EditorFileFormat, LineEndsAndEncodingOfTheBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TextFileFormat expected;
    } cases[] = {
        {"UTF-8 LF", "\xE3\x81\x82\n", {TextEncoding::Utf8, false, LineEnds::Lf}},
        {"UTF-8 without line ends", "\xE3\x81\x82", {TextEncoding::Utf8, false, LineEnds::Lf}},
        {"UTF-8 mixed", "\xE3\x81\x82\r\nb\n", {TextEncoding::Utf8, false, LineEnds::CrLf}},
        {"BOM, lone CR",
         "\xEF\xBB\xBF"
         "a\rb",
         {TextEncoding::Utf8, true, LineEnds::CrLf}},
        {"Shift-JIS LF", "\x82\xA0\n", {TextEncoding::Cp932, false, LineEnds::Lf}},
        {"Shift-JIS without line ends", "\x82\xA0", {TextEncoding::Cp932, false, LineEnds::CrLf}},
        {"empty", "", {TextEncoding::Cp932, false, LineEnds::CrLf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(detectFormat(c.bytes) == c.expected);
    }
}

}  // namespace
