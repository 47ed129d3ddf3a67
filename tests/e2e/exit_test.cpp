#include "e2efixture.h"

namespace {
const QString kMain = QStringLiteral("ZELV");
const QString kEditor = QStringLiteral("編集・部分印刷");
const QString kChangedTitle = QStringLiteral("保存確認");
}  // namespace

// An editor opened and closed untouched leaves nothing to save: 終了 ends the program without a
// question and the file keeps its bytes.
TEST_F(E2ETest, ExitAfterClosingAnUnchangedEditorAsksNothingAndKeepsTheFile) {
    const QByteArray bytes = sjis(QStringLiteral("一行目\r\n二行目 ABC\r\n"));
    const QString file = writeFile(QStringLiteral("text.txt"), bytes);
    startZelv();
    typeIntoFileBox(file);
    clickControl(kMain, Form::Main, "cmdedit");
    ASSERT_TRUE(waitWindow(kEditor));
    clickControl(kEditor, Form::Editor, "cmdclose");
    ASSERT_TRUE(waitWindowGone(kEditor));
    clickControl(kMain, Form::Main, "cmdend");

    const bool asked = windowBeforeExit(kChangedTitle);
    if (asked) {
        // What a user answering the question would do: OK, then Enter in the file dialog and in
        // the overwrite question.
        key("Return");
        if (waitWindow(QStringLiteral("保存ファイル名"), 3000)) key("Return");
        if (waitWindow(QStringLiteral("上書確認"), 3000)) key("Return");
    }
    EXPECT_FALSE(asked) << "an unchanged editor was asked about";
    EXPECT_TRUE(waitZelvExit());
    EXPECT_EQ(shown(readFile(file)), shown(bytes));
}
