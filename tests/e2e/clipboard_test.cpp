#include "e2efixture.h"

namespace {
const QString kMain = QStringLiteral("ZELV");
const QString kEditor = QStringLiteral("編集・部分印刷");
const QString kClipboardEditor = QStringLiteral("クリップボード編集");
const QString kChangedTitle = QStringLiteral("保存確認");
const QString kSaveTitle = QStringLiteral("保存ファイル名");
const QString kOverwriteTitle = QStringLiteral("上書確認");
}  // namespace

// A clipboard text with a lone CR, closed untouched, is not asked about.
TEST_F(E2ETest, UntouchedClipboardTextWithALoneCrClosesWithoutAQuestion) {
    setClipboard(QByteArray("first\rsecond\r\nthird"));
    startZelv();
    clickControl(kMain, Form::Main, "cmdclip");
    ASSERT_TRUE(activate(kClipboardEditor).size());
    clickControl(kClipboardEditor, Form::Editor, "cmdclose");
    const bool asked = waitWindow(kChangedTitle, 1500).has_value();
    EXPECT_FALSE(asked) << "untouched clipboard text counted as changed";
    if (asked) answer(kChangedTitle, "alt+n");
    EXPECT_TRUE(waitWindowGone(kClipboardEditor));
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
    clickControl(kEditor, Form::Editor, "cmdadd");
    clickControl(kEditor, Form::Editor, "cmdclpedit");
    ASSERT_TRUE(activate(kClipboardEditor).size());
    clickControl(kClipboardEditor, Form::Editor, "rchtext");
    key("ctrl+End");
    type(QStringLiteral(" clip"));
    clickControl(kClipboardEditor, Form::Editor, "cmdclose");
    answer(kChangedTitle, "Return");  // はい
    ASSERT_TRUE(activate(kSaveTitle).size());
    key("ctrl+a");
    type(clip);
    key("Return");
    ASSERT_TRUE(waitWindowGone(kSaveTitle));
    EXPECT_EQ(shown(readFile(clip)), shown(sjis(QStringLiteral("\r\n一行目 clip"))));

    ASSERT_TRUE(activate(kEditor).size()) << "not back in file mode";
    clickControl(kEditor, Form::Editor, "rchtext");
    key("ctrl+End");
    type(QStringLiteral("end"));
    clickControl(kEditor, Form::Editor, "cmdsave");
    answer(kSaveTitle, "Return");
    answer(kOverwriteTitle, "Return");
    ASSERT_TRUE(waitWindowGone(kOverwriteTitle));
    EXPECT_EQ(shown(readFile(file)), shown(QStringLiteral("一行目\n二行目 ABC\nend").toUtf8()));
}
