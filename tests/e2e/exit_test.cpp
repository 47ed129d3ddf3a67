#include "e2efixture.h"

// An editor opened and closed untouched leaves nothing to save: 終了 ends the program without a
// question and the file keeps its bytes.
TEST_F(E2ETest, ExitAfterClosingAnUnchangedEditorAsksNothingAndKeepsTheFile) {
    const QByteArray bytes = sjis(QStringLiteral("一行目\r\n二行目 ABC\r\n"));
    const QString file = writeFile(QStringLiteral("text.txt"), bytes);
    startZelv();
    typeIntoFileBox(file);
    clickControl(title::kMain, Form::Main, "cmdedit");
    ASSERT_TRUE(waitWindow(title::kEditor));
    clickControl(title::kEditor, Form::Editor, "cmdclose");
    ASSERT_TRUE(waitWindowGone(title::kEditor));
    clickControl(title::kMain, Form::Main, "cmdend");

    const bool asked = windowBeforeExit(title::kChanged);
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
