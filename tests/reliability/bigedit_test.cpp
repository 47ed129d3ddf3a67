// Files the editor cannot lay out in reasonable time (one huge line, millions of lines) are
// refused with a message before anything changes; what it accepts it shows.

#include <chrono>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTextDocument>
#include <QTextEdit>

#include "faultkit.h"
#include "editorfixture.h"

using namespace std::chrono_literals;

namespace {

class BigEdit : public EditorFixture {};

TEST_F(BigEdit, LinesTheEditBoxCannotLayOutAreRefusedAndNothingChanges) {
    // Each case lies just past a limit or well over it. The 500001 characters of the second take
    // two bytes each in Shift_JIS, 1,000,002 in all, so the limit must count bytes, not
    // characters. The 20,000,000 CRs leave an empty line after the last one, which makes
    // 20,000,001 lines.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"one line of 1.2 MB", QByteArray(1200000, 'a'),
         QStringLiteral(
             "は１行が長すぎるため、編集画面に表示できません。（１行 1000000 バイトまで）")},
        {"one Japanese line of 1,000,002 bytes",
         TestApp::sjis(QStringLiteral("あ").repeated(500001)),
         QStringLiteral(
             "は１行が長すぎるため、編集画面に表示できません。（１行 1000000 バイトまで）")},
        {"20 MB of CRs", QByteArray(20 * 1000 * 1000, '\r'),
         QStringLiteral("は行数が多すぎるため、編集画面に表示できません。（20000000 行まで）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = t.writeFile(QStringLiteral("big.txt"), c.bytes);
        editor().view().setText(QStringLiteral("kept"));
        // Taken after setText, so the later comparison sees only what the refused opening changed.
        const std::optional<TextFileFormat> format = editor().fileFormat();
        state().editBuffer = QStringLiteral("base");
        setMainPath(path);
        t.dialogs.shown.clear();
        t.dialogs.answer(MsgResult::Ok);  // the big-file question, where there is one
        const long before = faultkit::residentKb();
        {
            faultkit::Watchdog dog(30s, "opening a file the edit box cannot lay out");
            mainWindow().cmdedit_Click();
        }
        // Allows three times the file plus 40 MB: 3515 + 40960 = 44475 KB for the 1.2 MB line.
        // Three times covers the bytes once and a UTF-16 copy at two bytes a character.
        EXPECT_LT(faultkit::residentKb() - before, 3 * c.bytes.size() / 1024 + 40 * 1024);
        ASSERT_FALSE(t.dialogs.shown.empty());
        EXPECT_EQ(t.dialogs.last().text, path + c.message);
        EXPECT_EQ(text(), QStringLiteral("kept"));
        EXPECT_EQ(state().editBuffer, QStringLiteral("base"));
        EXPECT_EQ(editor().fileFormat(), format);
        EXPECT_FALSE(editor().isVisible());
        EXPECT_EQ(TestApp::readFile(path), c.bytes);
    }
}

// A line as long as the box takes opens whole, is painted and reads back as it was: Japanese
// text with tabs, a log's escape sequences, a run of form feeds (which Qt draws without width).
TEST_F(BigEdit, ALineOfAMegabyteOpensWhole) {
    // Whole pieces come first, then one-byte x's fill the line to the exact length. The Japanese
    // piece is 21 bytes, so 47619 copies give 999,999 and one x completes 1,000,000, the longest
    // line allowed.
    auto repeated = [](const QString& piece, qsizetype bytes) {
        QString line = piece.repeated(bytes / TestApp::sjis(piece).size());
        return line + QString(bytes - TestApp::sjis(line).size(), QLatin1Char('x'));
    };
    const struct {
        const char* name;
        QString line;
    } cases[] = {
        {"Japanese text", repeated(QStringLiteral("吾輩は猫である。name\t"), 1000000)},
        {"escape sequences",
         repeated(QStringLiteral("\x1B[1m強調\x1B[0m ログ ASCII text "), 1000000)},
        {"form feeds", QStringLiteral("ab") + QString(300000, QLatin1Char('\f'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = TestApp::sjis(c.line + QStringLiteral("\r\nnext"));
        setMainPath(t.writeFile(QStringLiteral("long.txt"), bytes));
        {
            faultkit::Watchdog dog(30s, "opening and painting a line of a megabyte");
            mainWindow().cmdedit_Click();
            // repaint() paints at once, so layout and drawing both fall under the watchdog;
            // update() would only queue them.
            editor().rchtext->viewport()->repaint();
        }
        EXPECT_TRUE(t.dialogs.shown.empty());
        EXPECT_TRUE(editor().isVisible());
        EXPECT_EQ(TestApp::sjis(text()), bytes);
    }
}

TEST_F(BigEdit, A1MegabyteJapaneseFileInShortLinesOpens) {
    const QString line =
        QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\r\n");
    // Counting two bytes for each of the 35 characters gives 17142 copies. CR and LF take one byte
    // each, so the file is 1,165,656 bytes: more than one line may hold, but spread over short
    // lines.
    const QByteArray bytes = TestApp::sjis(line.repeated(1200000 / (line.size() * 2)));
    setMainPath(t.writeFile(QStringLiteral("novel.txt"), bytes));
    {
        faultkit::Watchdog dog(30s, "opening a 1.2 MB file");
        mainWindow().cmdedit_Click();
    }
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_TRUE(editor().isVisible());
    EXPECT_EQ(TestApp::sjis(text()), bytes);
}

}  // namespace
