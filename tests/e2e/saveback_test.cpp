#include "e2efixture.h"

namespace {

struct SavedBack {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const SavedBack& c, std::ostream* os) { *os << c.name; }

class UnchangedFileSavedBack : public E2ETest, public ::testing::WithParamInterface<SavedBack> {};

// A file opened with 編集 and saved unchanged (保存, its own name, 保存(S), overwrite) keeps
// every byte: its encoding and its line ends.
TEST_P(UnchangedFileSavedBack, IsByteIdentical) {
    const QByteArray before = GetParam().bytes;
    const QString file = writeFile(QStringLiteral("text.txt"), before);
    startZelv();
    openInEditor(file);
    clickControl(QStringLiteral("編集・部分印刷"), Form::Editor, "cmdsave");
    answer(QStringLiteral("保存ファイル名"), "alt+s");
    answer(QStringLiteral("上書確認"), "Return");
    ASSERT_TRUE(waitWindowGone(QStringLiteral("上書確認")));
    EXPECT_EQ(shown(readFile(file)), shown(before));
    // Saved, the text counts as unchanged: the exit asks nothing.
    clickControl(QStringLiteral("ZELV"), Form::Main, "cmdend");
    EXPECT_FALSE(windowBeforeExit(QStringLiteral("保存確認")));
    EXPECT_EQ(shown(readFile(file)), shown(before));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UnchangedFileSavedBack,
    ::testing::Values(
        SavedBack{"ShiftJisCrLf",
                  E2ETest::sjis(QStringLiteral("一行目 ｶﾀｶﾅ ～ ① 表示\r\n\r\n三行目\tタブ\r\n"))},
        SavedBack{"Utf8Lf", QStringLiteral("一行目 ｶﾀｶﾅ ～ ① 表示\n\n三行目\tタブ 😀\n").toUtf8()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
