#include "e2efixture.h"

namespace {

// Short lines of Japanese text in code page 932, to `bytes`.
QByteArray japaneseText(qsizetype bytes) {
    const QByteArray line =
        E2ETest::sjis(QStringLiteral("日本語の文章と ASCII の行、タブ\tも少し。\r\n"));
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

// While a 100 MB file goes into the editor the program answers: F1 in the main window opens
// the help before the editor shows; the file then opens whole, and saved unchanged it keeps
// every byte. (The box takes 10 MB in a fraction of a second, sooner than a window opens: the
// file is large enough for its fill to take seconds.)
TEST_F(E2ETest, TheProgramAnswersWhileALargeFileGoesIntoTheEditor) {
    const QByteArray before = japaneseText(100'000'000);
    const QString file = writeFile(QStringLiteral("big.txt"), before);
    startZelv();
    const std::string main = activate(title::kMain);
    typeIntoFileBox(file);
    clickControl(title::kMain, Form::Main, "cmdedit");
    answer(QStringLiteral("読込"), "Return");  // the 2 MB question
    ASSERT_TRUE(waitWindowGone(QStringLiteral("読込")));
    // The main window by its id: a search by title costs more than the whole fill.
    xdotool({"windowactivate", main});
    key("F1");
    ASSERT_TRUE(waitWindow(QStringLiteral("ヘルプ"), 20000));
    EXPECT_FALSE(windowShown(title::kEditor)) << "the help waited for the whole fill";

    activate(title::kEditor, 30000);
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "alt+s");
    answer(title::kOverwrite, "Return");
    ASSERT_TRUE(waitWindowGone(title::kOverwrite));
    EXPECT_TRUE(readFile(file) == before);
}

// A file with control characters, tabs, full-width text and bytes that are no characters,
// shown in the page's cells, saved unchanged keeps every byte.
TEST_F(E2ETest, ControlCharactersAndBadBytesShownInCellsAreSavedBackAsTheyWere) {
    QByteArray before =
        E2ETest::sjis(QStringLiteral("\x0C"
                                     "一ページ目\t全角ｶﾀｶﾅ\x1B[1m強調\x1B[0m\r\n"));
    before += QByteArray(
        "nul\x00 here\ttab\x07"
        "bell\r\n",
        20);
    before += QByteArray("\x80\xA0\xFD lone lead \x82\r\n\x0C\x0C\r\n");
    before += E2ETest::sjis(QStringLiteral("最後の行 ¥ ～\r\n"));
    const QString file = writeFile(QStringLiteral("controls.txt"), before);
    startZelv();
    openInEditor(file);
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "alt+s");
    answer(title::kOverwrite, "Return");
    ASSERT_TRUE(waitWindowGone(title::kOverwrite));
    EXPECT_TRUE(readFile(file) == before);
    clickControl(title::kMain, Form::Main, "cmdend");
    EXPECT_FALSE(windowBeforeExit(title::kChanged));
    EXPECT_TRUE(readFile(file) == before);
}

// A file whose first line is almost a megabyte opens in the editor; text typed at that line's
// start and at its end is saved with every other byte as it was.
TEST_F(E2ETest, TypingIntoALineOfAMegabyteIsSaved) {
    const QByteArray piece = E2ETest::sjis(QStringLiteral("長い行の文章 ASCII\tタブ。"));
    QByteArray line;
    while (line.size() + piece.size() <= 999'000) line += piece;
    const QByteArray rest = E2ETest::sjis(QStringLiteral("\r\n次の行\r\n"));
    const QString file = writeFile(QStringLiteral("long.txt"), line + rest);
    startZelv();
    openInEditor(file);
    clickControl(title::kEditor, Form::Editor, "rchtext");
    key("ctrl+Home");
    type(QStringLiteral("start "));
    // End goes to the end of the shown line: the long line's last one is two up from the end.
    key("ctrl+End");
    key("Up");
    key("Up");
    key("End");
    type(QStringLiteral(" end"));
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "alt+s");
    answer(title::kOverwrite, "Return");
    ASSERT_TRUE(waitWindowGone(title::kOverwrite));
    const QByteArray after = "start " + line + " end" + rest;
    EXPECT_TRUE(readFile(file) == after) << shown(readFile(file).left(100));
}

}  // namespace
