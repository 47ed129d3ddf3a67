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
