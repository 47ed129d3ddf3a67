#include <algorithm>

#include <QThread>

#include "e2efixture.h"

// A clipboard text with a lone CR, closed untouched, is not asked about.
TEST_F(E2ETest, UntouchedClipboardTextWithALoneCrClosesWithoutAQuestion) {
    setClipboard(QByteArray("first\rsecond\r\nthird"));
    startZelv();
    clickControl(title::kMain, Form::Main, "cmdclip");
    ASSERT_TRUE(activate(title::kClipboardEditor).size());
    clickControl(title::kClipboardEditor, Form::Editor, "cmdclose");
    const bool asked = waitWindow(title::kChanged, 1500).has_value();
    EXPECT_FALSE(asked) << "untouched clipboard text counted as changed";
    if (asked) answer(title::kChanged, "alt+n");
    EXPECT_TRUE(waitWindowGone(title::kClipboardEditor));
}

// A UTF-8 file with LF line ends: after a clipboard edit begun in the editor was saved, the
// editor is back in file mode and saving the file keeps UTF-8 and LF.
TEST_F(E2ETest, ClipboardEditReturningToTheFileKeepsItsFormat) {
    const QByteArray before = QStringLiteral("一行目\n二行目 ABC\n").toUtf8();
    const QString file = writeFile(QStringLiteral("utf8.txt"), before);
    const QString clip = path(QStringLiteral("clip.txt"));
    startZelv();
    openInEditor(file);
    key("ctrl+Home");
    key("shift+End");
    clickControl(title::kEditor, Form::Editor, "cmdadd");
    clickControl(title::kEditor, Form::Editor, "cmdclpedit");
    ASSERT_TRUE(activate(title::kClipboardEditor).size());
    clickControl(title::kClipboardEditor, Form::Editor, "rchtext");
    key("ctrl+End");
    type(QStringLiteral(" clip"));
    clickControl(title::kClipboardEditor, Form::Editor, "cmdclose");
    answer(title::kChanged, "Return");  // はい
    ASSERT_TRUE(activate(title::kSave).size());
    key("ctrl+a");
    type(clip);
    key("Return");
    ASSERT_TRUE(waitWindowGone(title::kSave));
    EXPECT_EQ(shown(readFile(clip)), shown(sjis(QStringLiteral("\r\n一行目 clip"))));

    ASSERT_TRUE(activate(title::kEditor).size()) << "not back in file mode";
    clickControl(title::kEditor, Form::Editor, "rchtext");
    key("ctrl+End");
    type(QStringLiteral("end"));
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "Return");
    answer(title::kOverwrite, "Return");
    ASSERT_TRUE(waitWindowGone(title::kOverwrite));
    EXPECT_EQ(shown(readFile(file)), shown(QStringLiteral("一行目\n二行目 ABC\nend").toUtf8()));
}

// Clipboard text the edit box cannot lay out at once (one line of 1.2 MB) is refused with a
// message before anything changes, and the program answers at once; a large text it can show
// (150,000 short lines) opens in the editor, and what is saved from there is that text with
// what was typed.
TEST_F(E2ETest, LargeClipboardTextsOpenOrAreRefusedWithoutAFreeze) {
    setClipboard(QByteArray(1200000, 'a'));
    startZelv();
    clickControl(title::kMain, Form::Main, "cmdclip");
    // The program's boxes are titled "zelv", which the window search cannot tell from the main
    // window "ZELV": the box is the second of them.
    bool refused = false;
    for (int i = 0; i < 250 && !refused; ++i) {
        const std::string ids = xdotool({"search", "--onlyvisible", "--name", "^zelv$"});
        refused = std::count(ids.begin(), ids.end(), '\n') == 2;
        if (!refused) QThread::msleep(40);
    }
    ASSERT_TRUE(refused) << "no refusal within 10 s";
    EXPECT_FALSE(windowShown(title::kClipboardEditor));
    key("Return");

    QString text;
    for (int i = 0; i < 150000; ++i) text += QStringLiteral("行 %1 line\r\n").arg(i);
    setClipboard(text.toUtf8());
    clickControl(title::kMain, Form::Main, "cmdclip");
    ASSERT_TRUE(activate(title::kClipboardEditor, 20000).size());
    clickControl(title::kClipboardEditor, Form::Editor, "rchtext");
    key("ctrl+Home");
    type(QStringLiteral("typed "));
    clickControl(title::kClipboardEditor, Form::Editor, "cmdclose");
    answer(title::kChanged, "Return");  // はい
    ASSERT_TRUE(activate(title::kSave).size());
    const QString saved = path(QStringLiteral("saved.txt"));
    key("ctrl+a");
    type(saved);
    key("Return");
    ASSERT_TRUE(waitWindowGone(title::kSave));
    ASSERT_TRUE(waitWindowGone(title::kClipboardEditor));
    EXPECT_TRUE(readFile(saved) == sjis(QStringLiteral("typed ") + text))
        << shown(readFile(saved).left(200));
}
