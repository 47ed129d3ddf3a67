// A text once saved stays the editor's text: the wrap toggle and the way back from a clipboard
// edit show it, and a later save keeps it. A page is never saved over its source by default,
// and the window manager's close asks as 閉じる does.

#include <QThread>

#include "e2efixture.h"

namespace {

const std::string kYes = "Return";
const std::string kNo = "alt+n";
const std::string kCancel = "Escape";

struct Format {
    const char* name;
    QByteArray (*bytes)(const QString& text);
};

const Format kFormats[] = {
    {"Shift-JIS CR LF",
     [](const QString& t) { return E2ETest::sjis(QString(t).replace('\n', "\r\n")); }},
    {"UTF-8 LF", [](const QString& t) { return t.toUtf8(); }},
};

const QString kText = QStringLiteral("一行目 ABC\n二行目\n");

class SavedText : public E2ETest {
protected:
    void typeAtStart(const QString& title, const QString& text) {
        clickControl(title, Form::Editor, "rchtext");
        key("ctrl+Home");
        type(text);
    }
    // The save dialog offers the file's own name: Enter there and in the overwrite question.
    void saveOverTheFile() {
        answer(title::kSave, "Return");
        answer(title::kOverwrite, "Return");
        ASSERT_TRUE(waitWindowGone(title::kOverwrite));
        // A changed-on-disk question would mean the saved text was forgotten: it is declined.
        if (waitWindow(QStringLiteral("変更確認"), 800)) {
            ADD_FAILURE() << "the file's own last save was taken for another program's change";
            answer(QStringLiteral("変更確認"), kCancel);
        }
    }
    QByteArray settled(const QString& file, const QByteArray& expected) {
        for (int i = 0; i < 50 && readFile(file) != expected; ++i) QThread::msleep(40);
        return readFile(file);
    }
};

// 折返表示 on, B typed, 折返表示 off and はい: the file holds B and so does the box; C typed and
// saved: the file holds C and B.
TEST_F(SavedText, TheWrapToggleShowsTheTextJustSaved) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QString file = writeFile(QStringLiteral("wrap.txt"), f.bytes(kText));
        startZelv();
        openInEditor(file);
        clickControl(title::kEditor, Form::Editor, "cmdorikaeshi");
        typeAtStart(title::kEditor, QStringLiteral("B"));
        clickControl(title::kEditor, Form::Editor, "cmdorikaeshi");
        answer(title::kChanged, kYes);
        saveOverTheFile();
        EXPECT_EQ(shown(settled(file, f.bytes("B" + kText))), shown(f.bytes("B" + kText)));

        typeAtStart(title::kEditor, QStringLiteral("C"));
        clickControl(title::kEditor, Form::Editor, "cmdsave");
        saveOverTheFile();
        EXPECT_EQ(shown(settled(file, f.bytes("CB" + kText))), shown(f.bytes("CB" + kText)));
        killZelv();
    }
}

// B typed and saved, the editor's clipboard 編集 and 閉じる: back in the file, the box holds B;
// C typed and saved: the file holds C and B.
TEST_F(SavedText, BackFromAClipboardEditTheSavedTextIsShown) {
    setClipboard("clipboard text");
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QString file = writeFile(QStringLiteral("round.txt"), f.bytes(kText));
        startZelv();
        openInEditor(file);
        typeAtStart(title::kEditor, QStringLiteral("B"));
        clickControl(title::kEditor, Form::Editor, "cmdsave");
        saveOverTheFile();
        clickControl(title::kEditor, Form::Editor, "cmdclpedit");
        ASSERT_TRUE(activate(title::kClipboardEditor).size());
        clickControl(title::kClipboardEditor, Form::Editor, "cmdclose");
        ASSERT_TRUE(activate(title::kEditor).size());

        typeAtStart(title::kEditor, QStringLiteral("C"));
        clickControl(title::kEditor, Form::Editor, "cmdsave");
        saveOverTheFile();
        EXPECT_EQ(shown(settled(file, f.bytes("CB" + kText))), shown(f.bytes("CB" + kText)));
        killZelv();
    }
}

// 現ページの編集 → 保存: the dialog holds no name (Enter asks nothing and writes nothing) and is in
// the source's folder (a bare name is written there); the source keeps its bytes.
TEST_F(SavedText, APageSaveStartsWithAnEmptyNameInTheSourcesFolder) {
    QByteArray source;
    for (int n = 1; n <= 100; ++n) source += sjis(QStringLiteral("%1 行目\r\n").arg(n));
    const QString file = writeFile(QStringLiteral("source.txt"), source);
    startZelv();
    typeIntoFileBox(file);
    clickControl(title::kMain, Form::Main, "cmdpreview");
    ASSERT_TRUE(waitWindow(title::kPreview));
    clickControl(title::kPreview, Form::Preview, "cmdeditpart");
    ASSERT_TRUE(activate(title::kPageEditor).size());
    clickControl(title::kPageEditor, Form::Editor, "cmdsave");
    ASSERT_TRUE(activate(title::kSave).size());
    key("Return");
    const bool asked = waitWindow(title::kOverwrite, 1000).has_value();
    EXPECT_FALSE(asked) << "the page save offered a name";
    if (asked) answer(title::kOverwrite, kCancel);
    ASSERT_TRUE(activate(title::kSave).size());
    key("ctrl+a");
    type(QStringLiteral("page.txt"));
    key("Return");
    ASSERT_TRUE(waitWindowGone(title::kSave));
    EXPECT_TRUE(readFile(path(QStringLiteral("page.txt"))).startsWith(sjis("1 行目\r\n")));
    EXPECT_EQ(shown(readFile(file)), shown(source));
}

// Alt+F4 and the title bar's × ask as 閉じる: キャンセル keeps the editor with its text, いいえ
// closes it; the file keeps its bytes, and a later 編集 asks nothing.
TEST_F(SavedText, TheWindowManagersCloseAsksAsCloseDoes) {
    const QByteArray before = sjis(QStringLiteral("一行目\r\n"));
    const QString file = writeFile(QStringLiteral("close.txt"), before);
    startZelv();
    openInEditor(file);
    typeAtStart(title::kEditor, QStringLiteral("typed"));

    key("alt+F4");
    ASSERT_TRUE(waitWindow(title::kChanged)) << "Alt+F4 closed the editor without a question";
    answer(title::kChanged, kCancel);
    ASSERT_TRUE(waitWindowGone(title::kChanged));
    const std::string editor = activate(title::kEditor);
    ASSERT_FALSE(editor.empty()) << "the editor went away";

    // The close button sits at the right end of the title bar.
    const QRect frame = frameGeometry(editor);
    const QRect client = clientGeometry(editor);
    xdotool({"mousemove", std::to_string(frame.right() - 12),
             std::to_string(frame.top() + (client.top() - frame.top()) / 2)});
    xdotool({"click", "1"});
    ASSERT_TRUE(waitWindow(title::kChanged)) << "× closed the editor without a question";
    answer(title::kChanged, kNo);
    EXPECT_TRUE(waitWindowGone(title::kEditor));
    EXPECT_EQ(shown(readFile(file)), shown(before));

    clickControl(title::kMain, Form::Main, "cmdedit");
    EXPECT_FALSE(waitWindow(title::kChanged, 1000)) << "a closed editor's text was asked about";
    EXPECT_TRUE(activate(title::kEditor).size());
}

}  // namespace
