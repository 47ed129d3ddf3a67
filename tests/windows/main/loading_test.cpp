/*
 * Checks how a text file becomes the stored lines of the document: splitting at line ends, cutting
 * at a width in bytes, and the questions and refusals around a load. The cutting tests go through
 * the fixture's load(), which writes a file, runs Loadlines and copies the lines back out; random
 * and long input is compared with referenceCut(), a second statement of the rule. Later tests call
 * sizeStore, askReuse and Loadlines directly and read the shared state and the recorded message
 * boxes. A failed load keeps the previous loadedFile, though the stored lines may already be gone.
 */
#include "windows/main/loading.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "document/linereader.h"
#include "platform/cp932.h"
#include "testapp.h"
#include "windows/editor/editorfile.h"
#include "windows/main/frmzelv.h"

namespace {

using Lines = std::vector<QByteArray>;

QByteArray rep(const char* s, int n) { return QByteArray(s).repeated(n); }

// Copies the raw bytes of each stored line, so the result stays valid when the next load empties
// the store. The length is passed along, which keeps NUL bytes inside a line.
Lines stored(const SharedState& s) {
    Lines out;
    for (std::int64_t i = 0; i < s.document.totalLines; ++i) {
        std::string_view b = s.document.store.bytes(i);
        out.emplace_back(b.data(), static_cast<qsizetype>(b.size()));
    }
    return out;
}

std::vector<int> lengths(const Lines& lines) {
    std::vector<int> n;
    for (const QByteArray& l : lines) n.push_back(static_cast<int>(l.size()));
    return n;
}

// The cut as the rule reads: walk the characters from the start of the piece; a lead byte
// followed by a valid trail byte is a two-byte character (two columns), a tab advances to the
// next multiple of 8 columns, anything else is one byte and one column. A piece holds at least
// one character.
Lines referenceCut(const QByteArray& line, int w) {
    Lines pieces;
    // The trail range leaves out 0x7F, so a lead byte before DEL counts as a single byte.
    auto isTrail = [](unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; };
    qsizetype p = 0;
    // The loop runs once even for an empty line, which therefore gives one empty piece rather than
    // none.
    do {
        qsizetype q = p;
        int columns = 0;
        while (q < line.size()) {
            const auto b = static_cast<unsigned char>(line[q]);
            const bool two = cp932::isLeadByte(b) && q + 1 < line.size() &&
                             isTrail(static_cast<unsigned char>(line[q + 1]));
            // A tab's width depends on the column inside the piece: at column 3 it is 5, at column
            // 8 it is 8. The count starts again at 0 in each piece.
            const int width = b == '\t' ? 8 - columns % 8 : two ? 2 : 1;
            // q > p lets the first character in whatever its width. Without it a two-byte
            // character at width 1 would never fit and the outer loop would not advance. At width
            // 4, "abc" plus a two-byte character makes 5, so the cut falls after "abc".
            if (columns + width > w && q > p) break;
            columns += width;
            q += two ? 2 : 1;
        }
        pieces.push_back(line.mid(p, q - p));
        p = q;
    } while (p < line.size());
    return pieces;
}

// Gives each test its own TestApp and a short way to load bytes. The width has to be in the shared
// state before Loadlines runs, as that is where it takes it from. The two flags of Loadlines are
// the 50,000-line limit and the progress display.
class Loading : public testing::Test {
protected:
    // Loads the bytes as a file at the given width, without progress.
    Lines load(const QByteArray& bytes, int width) {
        const QString p = t.writeFile("doc.txt", bytes);
        t.state().lineWidthBytes = width;
        EXPECT_TRUE(Loadlines(*t.app, p, false, false));
        EXPECT_EQ(t.state().document.loadedFile, p);
        return stored(t.state());
    }

    TestApp t;
};

TEST_F(Loading, WrapsAtTheByteWidth) {
    const QByteArray a = TestApp::sjis(QStringLiteral("あ"));
    const QByteArray mixed = "h" + a.repeated(91) + "t";  // 184 bytes
    // At width 92 the mixed line takes the half-width h and 45 full-width characters, 91 bytes,
    // since one more would make 93; then 46 characters fill 92 and t is left. An ending closes a
    // line but does not open another one, so a final CR LF adds nothing and an empty file has no
    // lines, while a lone CR LF gives one empty line.
    const struct {
        const char* name;
        QByteArray file;
        int width;
        Lines lines;
    } cases[] = {
        {"92 bytes", rep("x", 92) + "\r\n", 92, {rep("x", 92)}},
        {"93 bytes", rep("x", 93) + "\r\n", 92, {rep("x", 92), "x"}},
        {"empty line", "\r\n", 92, {""}},
        {"half, 91 full, half", mixed + "\r\n", 92, {"h" + a.repeated(45), a.repeated(46), "t"}},
        {"full-width at an even width",
         a.repeated(100),
         92,
         {a.repeated(46), a.repeated(46), a.repeated(8)}},
        {"CR only", "one\rtwo\r\rfour\r", 92, {"one", "two", "", "four"}},
        {"LF only", "one\ntwo\n\nfour", 92, {"one", "two", "", "four"}},
        {"mixed ends", "a\r\nb\rc\nd\n\re", 92, {"a", "b", "c", "d", "", "e"}},
        {"CR before CR LF", "a\r\r\nb", 92, {"a", "", "b"}},
        {"no ending at all", "abc", 92, {"abc"}},
        {"empty file", "", 92, {}},
        {"lead byte at line end", "abc\x82\r\nx", 92, {"abc\x82", "x"}},
        {"lead byte at the cut", "abc\x82\xa0", 4, {"abc", "\x82\xa0"}},
        {"lead byte before a bad trail", "abc\x82 def", 4, {"abc\x82", " def"}},
        {"lead byte before DEL", "abc\x82\x7f", 4, {"abc\x82", "\x7f"}},
        {"NUL bytes",
         QByteArray(5, '\0'),
         2,
         {QByteArray(2, '\0'), QByteArray(2, '\0'), QByteArray(1, '\0')}},
        {"lead-range run", "\x81\x81\x81\x81\x81", 4, {"\x81\x81\x81\x81", "\x81"}},
        {"odd run before the cut", "a\x81\x81\x81\x81\x81", 4, {"a\x81\x81", "\x81\x81\x81"}},
        {"half-width kana", "\xb1\xb2\xb3\xb4\xb5", 2, {"\xb1\xb2", "\xb3\xb4", "\xb5"}},
        {"width below 2 still advances", a.repeated(2), 1, {a, a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.file, c.width), c.lines);
    }
    EXPECT_EQ(lengths(load(mixed, 92)), (std::vector<int>{91, 92, 1}));
}

TEST_F(Loading, RandomBytesAreAllKeptAndCutByTheRule) {
    // The fixed seed repeats the same bytes in every run, so a failing round can be found again by
    // its number.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        const int w = 2 + static_cast<int>(rng() % 12);
        QByteArray line;
        const int n = 1 + static_cast<int>(rng() % 80);
        for (int i = 0; i < n; ++i) {
            // Mostly lead-range bytes, so that long runs and odd pairings come up.
            unsigned char b =
                static_cast<unsigned char>(rng() % 4 ? 0x81 + rng() % 0x1f : rng() % 256);
            // Line ends become NUL, so that the file is a single line and can be compared with one
            // call of referenceCut().
            if (b == '\r' || b == '\n') b = 0;
            line.append(static_cast<char>(b));
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " width " << w);
        const Lines got = load(line, w);
        EXPECT_EQ(got, referenceCut(line, w));
        // Joining the pieces must give back the input: a cut may neither drop nor repeat a byte.
        QByteArray all;
        for (const QByteArray& l : got) all += l;
        EXPECT_EQ(all, line);
    }
}

TEST_F(Loading, JapaneseTextAtEveryPaperWidth) {
    const QString text = QStringLiteral(
        "Ｄｅｂｉａｎ は、自由なオペレーティングシステム (OS) です。Debian システムは現在 Linux "
        "カーネルを使っています。ﾊﾝｶｸｶﾀｶﾅ も混ざります。\t タブは次の８桁目まで。\r\n"
        "\r\n"
        "ソフトウェアの大部分は GNU プロジェクトに由来し、そのため「GNU/Linux」と呼ばれます。"
        "ぁぃぅぇぉっゃゅょゎ、ヴヵヶ、①②③、＼￥～∥…‥―。長い行は用紙の幅で切られ、全角文字の"
        "途中で切れることはありません。12345678901234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n"
        ".EJECT\r\n"
        "最後の行には改行がありません");
    const QByteArray file = TestApp::sjis(text);
    // The last two widths are the tight ones: three columns hold one full-width character and
    // leave one over, and in both the tab is wider than the line, so it becomes a piece by itself.
    const int widths[] = {188, 183, 319, 311, 134, 129, 227, 219, 165, 160, 280, 272, 115, 110,
                          195, 187, 92,  87,  156, 147, 80,  75,  136, 127, 41,  40,  3,   2};
    for (int w : widths) {
        SCOPED_TRACE(w);
        Lines expected;
        for (const QByteArray& line : file.split('\n')) {
            const QByteArray bare = line.endsWith('\r') ? line.chopped(1) : line;
            const Lines pieces = referenceCut(bare, w);
            expected.insert(expected.end(), pieces.begin(), pieces.end());
        }
        EXPECT_TRUE(load(file, w) == expected);
        // A cut through the middle of a two-byte character would show as U+FFFD in the decoded
        // line.
        for (std::int64_t i = 0; i < t.state().document.totalLines; ++i)
            EXPECT_FALSE(t.state().document.line(i).contains(QChar(0xFFFD))) << i;
    }
}

TEST_F(Loading, LineEndsAcrossReadBoundaries) {
    // The file is read in pieces: a CR LF or a long line may straddle two of them.
    for (int boundary : {1 << 17, 1 << 20}) {
        // If a CR at the end of one read and the LF at the start of the next counted as two
        // endings, an empty line would appear between them and the line count below would be off.
        const struct {
            const char* name;
            QByteArray file;
        } cases[] = {
            {"CR LF split", rep("a", boundary - 1) + "\r\nb"},
            {"lone CR at the boundary", rep("a", boundary - 1) + "\rb"},
            {"LF right after the boundary", rep("a", boundary) + "\nb"},
            {"CR as the last byte", rep("a", boundary - 1) + "\r"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << boundary);
            const Lines lines = load(c.file, 1000);
            const qsizetype firstLength = c.file.indexOf(c.file.contains('\r') ? '\r' : '\n');
            const qsizetype pieces = (firstLength + 999) / 1000;
            const bool hasB = c.file.endsWith('b');
            ASSERT_EQ(static_cast<qsizetype>(lines.size()), pieces + (hasB ? 1 : 0));
            if (hasB) {
                EXPECT_EQ(lines.back(), "b");
            }
            EXPECT_EQ(t.state().document.store.byteCount(), firstLength + (hasB ? 1 : 0));
        }
    }
}

TEST_F(Loading, EveryLineEndAtEveryOffset) {
    // Lines of every length from 0 to 300 with the three endings in turn, about 1.5 MB, so
    // that line ends fall on every position of every block and read.
    const char* endings[] = {"\r\n", "\r", "\n"};
    QByteArray file;
    Lines expected;
    // The length i % 301 and the ending i % 3 drift apart, because 301 leaves 1 when divided by 3.
    // A length that met CR LF in one cycle meets CR in the next, so over the 1.5 MB each length
    // above 0 comes with the three endings.
    for (int i = 0; file.size() < 1'500'000; ++i) {
        QByteArray line;
        // Every third byte is 0x82, which pairs with the letter after it. When the length leaves 1
        // on division by 3, the line ends in an unpaired lead byte.
        for (int j = 0; j < i % 301; ++j)
            line.append(static_cast<char>(j % 3 ? 'a' + j % 26 : 0x82));
        // (An empty line after a lone CR takes CR LF, or the two would read as one ending.)
        file += line + (line.isEmpty() ? "\r\n" : endings[i % 3]);
        const Lines pieces = referenceCut(line, 100);
        expected.insert(expected.end(), pieces.begin(), pieces.end());
    }
    file += "tail";
    expected.push_back("tail");
    EXPECT_TRUE(load(file, 100) == expected);
}

TEST_F(Loading, StoreGrowsPastItsEstimate) {
    // One line per byte: ten times what the file length suggests.
    const Lines lines = load(rep("\n", 200000) + "end", 92);
    ASSERT_EQ(lines.size(), 200001u);
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines.back(), "end");
    EXPECT_EQ(t.state().document.line(200000), QStringLiteral("end"));
    EXPECT_EQ(t.state().document.line(200001), QString());
}

TEST_F(Loading, LinesDecodeOnDemand) {
    load(TestApp::sjis(QStringLiteral("日本語のテキスト\r\nabc\tdef\r\n")) + "x\x82\r\n", 92);
    EXPECT_EQ(t.state().document.totalLines, 3);
    EXPECT_EQ(t.state().document.line(0), QStringLiteral("日本語のテキスト"));
    EXPECT_EQ(t.state().document.line(1), QStringLiteral("abc\tdef"));
    // A lead byte without a trail byte is stored as it is and becomes U+FFFD only when the line is
    // decoded. Asking for a line past the end gives an empty string.
    EXPECT_EQ(t.state().document.line(2), QStringLiteral("x\uFFFD"));
    EXPECT_EQ(t.state().document.line(3), QString());
}

TEST_F(Loading, FilecheckNames) {
    const QString file = t.writeFile("a.txt", "x");
    QDir(t.dir.path()).mkdir("sub");
    EXPECT_TRUE(Filecheck(file));
    EXPECT_FALSE(Filecheck(QString()));
    EXPECT_FALSE(Filecheck(t.path("missing.txt")));
    EXPECT_FALSE(Filecheck(t.path("*.txt")));
    EXPECT_FALSE(Filecheck(t.path("a?txt")));
    EXPECT_FALSE(Filecheck(t.path("sub")));
    // As a C string this name would end at the NUL and point to the existing a.txt, so the NUL
    // itself has to cause the refusal.
    EXPECT_FALSE(Filecheck(file + QChar(0) + "x"));
}

TEST_F(Loading, BigFileQuestionFromTheLength) {
    const QString big = t.path("big.txt");
    // The two lengths lie on either side of the limit: 2000009 / 10 gives a capacity of 200,000
    // and no question, 2000010 / 10 gives 200,001 and one. Preview can also choose the first
    // 50,000 lines; printing can only go on with everything or stop.
    const struct {
        qint64 length;
        LoadCommand command;
        MsgResult answer;
        bool asks;
        BigFileChoice choice;
    } cases[] = {
        {2000009, LoadCommand::Preview, MsgResult::Cancel, false, BigFileChoice::ReadAll},
        {2000009, LoadCommand::Print, MsgResult::Cancel, false, BigFileChoice::ReadAll},
        {2000010, LoadCommand::Preview, MsgResult::Yes, true, BigFileChoice::ReadFirst50000},
        {2000010, LoadCommand::Preview, MsgResult::No, true, BigFileChoice::ReadAll},
        {2000010, LoadCommand::Preview, MsgResult::Cancel, true, BigFileChoice::Stop},
        {2000010, LoadCommand::Print, MsgResult::Ok, true, BigFileChoice::ReadAll},
        {2000010, LoadCommand::Print, MsgResult::Cancel, true, BigFileChoice::Stop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " answer " << int(c.answer));
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.length));  // sparse
        f.close();
        // An old line in the store shows that sizeStore() empties it and the count before loading,
        // even when the answer is to stop.
        t.state().document.store.append("old");
        t.state().document.totalLines = 1;
        t.dialogs.shown.clear();
        t.dialogs.answer(c.answer);
        EXPECT_EQ(sizeStore(*t.app, big, c.command), c.choice);
        EXPECT_EQ(t.state().lineCapacity, c.length / 10);
        EXPECT_EQ(t.state().document.totalLines, 0);
        EXPECT_EQ(t.state().document.store.size(), 0);
        ASSERT_EQ(t.dialogs.shown.size(), c.asks ? 1u : 0u);
        // In the rounds without a question the queued answer is still there and would be taken by
        // the next round.
        t.dialogs.answers.clear();
        if (!c.asks) continue;
        const auto& box = t.dialogs.last();
        EXPECT_EQ(box.icon, MsgIcon::Information);
        if (c.command == LoadCommand::Preview) {
            EXPECT_EQ(box.text,
                      QStringLiteral(
                          "サイズが、２ＭＢを越えるので、５万行だけ読込ますか？全て読み込むときは、"
                          "【いいえ】を選択して下さい。ただし、かなり時間がかかります。"));
            EXPECT_EQ(box.buttons, MsgButtons::YesNoCancel);
            EXPECT_EQ(box.title, QStringLiteral("BigData読込Masege"));
        } else {
            EXPECT_EQ(box.text, QStringLiteral("データサイズが、２ＭＢを越えるので、印刷にかなり時"
                                               "間がかります。印刷しますか？"));
            EXPECT_EQ(box.buttons, MsgButtons::OkCancel);
            EXPECT_EQ(box.title, QStringLiteral("BigData印刷Masege"));
        }
    }
}

TEST_F(Loading, FirstLinesLimitStopsAfterTheCrossingLineAndAFullLoadClearsIt) {
    // 49,999 short lines, then one line of three pieces that crosses 50,000, then more.
    QByteArray file = rep("abcd\r\n", 49999) + rep("x", 92 * 2 + 1) + "\r\n";
    // Fills the file up to at least 2,000,010 bytes, the length from which sizeStore() asks; the
    // division rounds down, so one more line is added.
    file += rep("efgh\r\n", (2000010 - static_cast<int>(file.size())) / 6 + 1);
    const QString p = t.writeFile("long.txt", file);
    t.state().lineWidthBytes = 92;

    ASSERT_TRUE(Loadlines(*t.app, p, true, false));
    // The limit takes effect between whole lines: 49,999 lines plus the three pieces of the
    // 185-byte line give 50,002. The last piece is the single x, since 185 = 92 + 92 + 1.
    EXPECT_EQ(t.state().document.totalLines, 50002);
    EXPECT_TRUE(t.state().document.loadTruncated);
    EXPECT_EQ(t.state().document.line(50001), QStringLiteral("x"));
    EXPECT_EQ(t.state().document.line(50002), QString());

    ASSERT_TRUE(Loadlines(*t.app, p, false, false));
    EXPECT_FALSE(t.state().document.loadTruncated);
    EXPECT_GT(t.state().document.totalLines, 333000);
    EXPECT_EQ(t.state().document.line(t.state().document.totalLines - 1), QStringLiteral("efgh"));
}

TEST_F(Loading, ReuseQuestionOnlyForTheSamePathWithLines) {
    const QString p = t.writeFile("doc.txt", "one\r\ntwo\r\n");
    const QString question = QStringLiteral("既に読み込まれたデータを使いますか？\r\n\r\n");
    const QString reload =
        QStringLiteral("\r\n\r\n読み込み直す場合は、キャンセルを選択して下さい。");
    t.state().lineWidthBytes = 92;
    ASSERT_TRUE(Loadlines(*t.app, p, false, false));

    t.dialogs.answer(MsgResult::Ok);
    EXPECT_TRUE(askReuse(*t.app, p, LoadCommand::Preview));
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.last().text,
              question +
                  QStringLiteral("（　但し、用紙サイズや、余白、縮小印刷などを変えたときは、キャン"
                                 "セルを押して下さい。 ）") +
                  reload);
    EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(t.dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(t.dialogs.last().title, QStringLiteral("再読込確認"));

    t.dialogs.answer(MsgResult::Cancel);
    EXPECT_FALSE(askReuse(*t.app, p, LoadCommand::Print));
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    // The print wording differs from the preview wording only in the spaces around the closing
    // bracket, so the two texts cannot be merged into one.
    EXPECT_EQ(t.dialogs.last().text,
              question +
                  QStringLiteral("（　但し、用紙サイズや、余白、縮小印刷などを変えたときは、キャン"
                                 "セルを押して下さい。　） ") +
                  reload);

    // Another spelling of the path is another file; no lines, nothing to reuse.
    EXPECT_FALSE(askReuse(*t.app, p.toUpper(), LoadCommand::Preview));
    EXPECT_FALSE(askReuse(*t.app, t.path("./doc.txt"), LoadCommand::Preview));
    t.state().document.totalLines = 0;
    EXPECT_FALSE(askReuse(*t.app, p, LoadCommand::Preview));
    EXPECT_EQ(t.dialogs.shown.size(), 2u);
}

TEST_F(Loading, EmptyFileIsReadAgainWithoutAQuestion) {
    const QString p = t.writeFile("empty.txt", "");
    ASSERT_TRUE(Loadlines(*t.app, p, false, false));
    EXPECT_EQ(t.state().document.totalLines, 0);
    EXPECT_EQ(t.state().document.loadedFile, p);
    EXPECT_FALSE(askReuse(*t.app, p, LoadCommand::Preview));
    EXPECT_TRUE(t.dialogs.shown.empty());
}

TEST_F(Loading, UnreadableThingsAreReportedNotWaitedOn) {
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // load that opened it that way would not return.
    const QString fifo = t.path("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(t.dir.path()).mkdir("sub");
    const QString previous = t.writeFile("prev.txt", "kept\r\n");
    t.state().lineWidthBytes = 92;
    ASSERT_TRUE(Loadlines(*t.app, previous, false, false));

    const struct {
        QString path;
        QString message;
    } cases[] = {
        {fifo, fifo + QStringLiteral("は通常のファイルではないため、読み込めません。")},
        {t.path("sub"),
         t.path("sub") + QStringLiteral("は通常のファイルではないため、読み込めません。")},
        {QStringLiteral("/dev/null"),
         QStringLiteral("/dev/nullは通常のファイルではないため、読み込めません。")},
        {t.path("gone.txt"), t.path("gone.txt") + QStringLiteral("は存在しません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        t.dialogs.shown.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Loadlines(*t.app, c.path, false, true));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_EQ(t.dialogs.last().text, c.message);
        EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
        EXPECT_EQ(t.dialogs.last().title, QStringLiteral("zelv"));
        EXPECT_EQ(t.state().document.loadedFile, previous);
    }
}

TEST_F(Loading, PermissionDeniedKeepsTheLoadedFile) {
    // Permission bits do not stop root, so the refusal cannot be produced there.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const QString previous = t.writeFile("prev.txt", "kept\r\n");
    const QString locked = t.writeFile("locked.txt", "secret\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    t.state().lineWidthBytes = 92;
    ASSERT_TRUE(Loadlines(*t.app, previous, false, false));
    EXPECT_FALSE(Loadlines(*t.app, locked, false, false));
    EXPECT_EQ(t.dialogs.last().text,
              locked + QStringLiteral("を読み込めません。読み取りの権限がありません。"));
    EXPECT_EQ(t.state().document.loadedFile, previous);
}

TEST_F(Loading, ProgressCaptionAndEvents) {
    frmzelv& main = t.app->windows.zelv();
    t.state().lineWidthBytes = 92;
    t.state().linesPerPage = 66;
    const QString p = t.writeFile("doc.txt", rep("line\r\n", 200));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Loadlines(*t.app, p, false, true));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // Events run after the first line and then at most every 20 ms.
    EXPECT_GE(t.eventPump.pumps, 1);
    // One run for the first line, one for each full 20 ms, and one to spare: a load of 45 ms may
    // have 1 + 2 + 1 = 4.
    EXPECT_LE(t.eventPump.pumps, 1 + ms / 20 + 1);
    EXPECT_EQ(main.windowTitle(), QStringLiteral(" 1ページ読込中......"));
    EXPECT_EQ(t.state().document.totalLines, 200);

    // Without progress nothing runs and the caption stays.
    main.setWindowTitle("ZELV");
    t.eventPump.pumps = 0;
    ASSERT_TRUE(Loadlines(*t.app, p, false, false));
    EXPECT_EQ(t.eventPump.pumps, 0);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("ZELV"));
}

TEST_F(Loading, EndingProgramStopsTheRead) {
    t.app->windows.zelv();
    const QString previous = t.writeFile("prev.txt", "kept\r\n");
    t.state().lineWidthBytes = 92;
    t.state().linesPerPage = 66;
    ASSERT_TRUE(Loadlines(*t.app, previous, false, false));
    const QString p = t.writeFile("doc.txt", rep("line\r\n", 1000));
    // Ends the program from inside the first event run, as closing the window during a load would.
    t.eventPump.onPump = [&](int) { t.state().ending = true; };
    EXPECT_FALSE(Loadlines(*t.app, p, false, true));
    EXPECT_EQ(t.eventPump.pumps, 1);
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_EQ(t.state().document.loadedFile, previous);
    // The read had begun, so the old lines are gone although loadedFile still names their file;
    // the count of 0 keeps askReuse() from offering them.
    EXPECT_EQ(t.state().document.totalLines, 0);
}

TEST_F(Loading, FilesInEncodingsNotReadAreRefusedWithTheirNameNeverShownGarbled) {
    const QString previous = t.writeFile("prev.txt", "kept\r\n");
    t.state().lineWidthBytes = 92;
    ASSERT_TRUE(Loadlines(*t.app, previous, false, false));
    // The two UTF-16 samples start with a byte order mark and contain NUL bytes, so their length
    // is given explicitly; without it they would end at the first NUL.
    const struct {
        const char* name;
        QByteArray bytes;
        QString encoding;
    } cases[] = {
        {"le.txt", QByteArray("\xFF\xFE\x42\x30\x0D\x00\x0A\x00", 8),
         QStringLiteral("UTF-16 (リトルエンディアン)")},
        {"be.txt", QByteArray("\xFE\xFF\x30\x42\x00\x0D\x00\x0A", 8),
         QStringLiteral("UTF-16 (ビッグエンディアン)")},
        // "これは、日本語です。" in EUC-JP.
        {"euc.txt", QByteArray("\xA4\xB3\xA4\xEC\xA4\xCF\xA1\xA2\xC6\xFC\xCB\xDC\xB8\xEC"
                               "\xA4\xC7\xA4\xB9\xA1\xA3\r\n"),
         QStringLiteral("EUC-JP")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = t.writeFile(c.name, c.bytes);
        t.dialogs.shown.clear();
        EXPECT_FALSE(Loadlines(*t.app, path, false, true));
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_EQ(t.dialogs.last().text,
                  path + QStringLiteral("は ") + c.encoding +
                      QStringLiteral(" で書かれているため、読み込めません。Shift-JIS か UTF-8 で"
                                     "保存し直して下さい。"));
        EXPECT_EQ(t.dialogs.last().title, QStringLiteral("zelv"));
        EXPECT_EQ(t.state().document.totalLines, 0);
        EXPECT_EQ(t.state().document.loadedFile, previous);
        QString error;
        // readPlainTextFile() refuses the same file and reports the same text through error, so
        // the two wordings have to change together.
        EXPECT_FALSE(readPlainTextFile(path, &error, nullptr));
        EXPECT_EQ(error, t.dialogs.last().text);
    }
}

}  // namespace
