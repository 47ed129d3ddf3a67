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

// While a 10 MB file goes into the editor the program answers: F1 in the main window opens
// the help before the editor shows; the file then opens whole, and saved unchanged it keeps
// every byte.
TEST_F(E2ETest, TheProgramAnswersWhileALargeFileGoesIntoTheEditor) {
    const QByteArray before = japaneseText(10'000'000);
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

}  // namespace
