// What a save writes back: exactly the bytes that were read where the user changed nothing,
// whatever those bytes are; and the question before a file changed on disk is replaced.

#include <sys/stat.h>
#include <unistd.h>


#include "editorfixture.h"

namespace {

const QString kEncodingQuestion = QStringLiteral(
    "シフトJIS（CP932）で表せない文字が含まれています。UTF-8で保存しますか？\r\n"
    "（キャンセルを押すと保存しません。）");
const QString kChangedOnDisk =
    QStringLiteral("は読み込んだ後に他で変更されています。上書きしますか？");

const QByteArray kBom("\xEF\xBB\xBF");

QByteArray utf8(const char16_t* text) { return QString::fromUtf16(text).toUtf8(); }

struct RoundTrip {
    const char* name;
    QByteArray bytes;
    QByteArray newLine;       // the line end a typed line gets
    qsizetype bodyStart = 0;  // where the text starts (after a byte-order mark)
};

std::vector<RoundTrip> roundTrips() {
    return {
        {"UTF-8 without mark, one stray byte", "caf\xE9 " + utf8(u"日本語のテキスト\n二行目\n"),
         "\n"},
        {"UTF-8 mark, Shift-JIS bytes inside",
         kBom + utf8(u"日本語\n") + TestApp::sjis(QStringLiteral("漢字")) + "\n", "\n", 3},
        {"Shift-JIS with NUL bytes",
         TestApp::sjis(QStringLiteral("あいう")) + QByteArray("\0\0", 2) +
             TestApp::sjis(QStringLiteral("えお\r\n")),
         "\r\n"},
        {"Shift-JIS, lead byte cut off at a line end",
         TestApp::sjis(QStringLiteral("かきく")) + "\x82\r\n" +
             TestApp::sjis(QStringLiteral("けこ")),
         "\r\n"},
        {"Shift-JIS, lead byte with a bad trail byte",
         "\x81\x7F" + TestApp::sjis(QStringLiteral("表\r\n")), "\r\n"},
        {"code page 932 pair that maps onto another pair (NEC row 13)", "\x87\x90\x87\x8A\r\n",
         "\r\n"},
        {"mixed line ends", "a\r\nb\nc\rd\r\n", "\r\n"},
        {"UTF-8 LF, U+2028 and the carrying plane as text",
         utf8(u"一行目\u2028続き\n") + "\xF4\x8F\xB4\x80\n", "\n"},
        {"no line end at the end", "abc\r\ndef", "\r\n"},
        {"empty lines only, CR", "\r\r\r", "\r\n"},
    };
}

class SaveRoundTrip : public EditorFixture {
protected:
    // Opens the file in a fresh editor (an editor holding typed text would ask about it first).
    QString open(const QByteArray& bytes) {
        if (t.app->windows.hasEdit()) {
            t.app->windows.discardEdit();
            flushDeletes();
        }
        const QString path = t.writeFile(QStringLiteral("doc.txt"), bytes);
        setMainPath(path);
        mainWindow().cmdedit_Click();
        return path;
    }

    // Saves over the file, answering the overwrite question; the boxes shown on the way.
    std::vector<QString> saveOver(const QString& path) {
        t.dialogs.shown.clear();
        t.dialogs.chooseFile(path);
        t.dialogs.answer(MsgResult::Ok);
        editor().cmdsave_Click();
        std::vector<QString> texts;
        for (const auto& box : t.dialogs.shown) texts.push_back(box.text);
        return texts;
    }

    void typeAt(qsizetype offset, const QString& typed) {
        editor().rchtext->setCaret(offset);
        editor().rchtext->insert(typed);
    }
};

TEST_F(SaveRoundTrip, UnchangedSaveWritesTheBytesThatWereRead) {
    for (const RoundTrip& c : roundTrips()) {
        SCOPED_TRACE(c.name);
        const QString path = open(c.bytes);
        const std::vector<QString> boxes = saveOver(path);
        EXPECT_EQ(TestApp::readFile(path), c.bytes);
        // Only the overwrite question: nothing typed needs another encoding.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("は既に存在します。上書きしますか？")));
        // A second save, from the state the first one left, is unchanged too.
        saveOver(path);
        EXPECT_EQ(TestApp::readFile(path), c.bytes);
    }
}

// A 10 MB Shift-JIS file of short lines with tabs, half-width kana, bytes that are no
// characters and every kind of line end, saved unchanged: the same bytes.
TEST_F(SaveRoundTrip, ATenMegabyteFileSavedUnchangedIsTheSameBytes) {
    const QByteArray block = TestApp::sjis(QStringLiteral("日本語の行\tタブ\tｶﾅ ABC\r\n")) +
                             QByteArray("\x82\r\n\x81\x7F\x87\x90\0x\n\r", 11) +
                             TestApp::sjis(QStringLiteral("　全角空白と記号①②\r\n"));
    QByteArray bytes;
    while (bytes.size() < 10'000'000) bytes += block;
    const QString path = open(bytes);
    ASSERT_TRUE(editor().isVisible());
    saveOver(path);
    EXPECT_TRUE(TestApp::readFile(path) == bytes);
}

TEST_F(SaveRoundTrip, AnEditElsewhereKeepsEveryOtherByte) {
    for (const RoundTrip& c : roundTrips()) {
        SCOPED_TRACE(c.name);
        const QByteArray head = c.bytes.left(c.bodyStart);
        const QByteArray body = c.bytes.mid(c.bodyStart);
        {
            SCOPED_TRACE("a character typed at the start");
            const QString path = open(c.bytes);
            typeAt(0, QStringLiteral("X"));
            const std::vector<QString> boxes = saveOver(path);
            EXPECT_EQ(TestApp::readFile(path), head + "X" + body);
            EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kEncodingQuestion), 0);
        }
        {
            SCOPED_TRACE("a line typed at the start");
            const QString path = open(c.bytes);
            typeAt(0, QStringLiteral("new\n"));
            saveOver(path);
            EXPECT_EQ(TestApp::readFile(path), head + "new" + c.newLine + body);
        }
        {
            SCOPED_TRACE("a character typed at the end");
            const QString path = open(c.bytes);
            typeAt(editor().rchtext->store().size(), QStringLiteral("Z"));
            saveOver(path);
            EXPECT_EQ(TestApp::readFile(path), c.bytes + "Z");
        }
    }
}

TEST_F(SaveRoundTrip, OnlyTypedCharactersTheEncodingCannotHoldAreAskedAbout) {
    const QByteArray bytes = TestApp::sjis(QStringLiteral("本文")) + "\x82\r\n";
    const QString path = open(bytes);
    typeAt(0, QStringLiteral("😀"));
    t.dialogs.answer(MsgResult::Cancel);  // the encoding question: do not save
    const std::vector<QString> boxes = saveOver(path);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], kEncodingQuestion);
    EXPECT_EQ(TestApp::readFile(path), bytes);
}

TEST_F(SaveRoundTrip, AFileChangedOnDiskIsReplacedOnlyWhenTheUserSaysSo) {
    const QByteArray mine = "mine\r\n";
    const QByteArray theirs = "changed by another program, longer\r\n";
    struct Case {
        const char* name;
        MsgResult answer;
        QByteArray expected;
    } cases[] = {
        {"cancel keeps their change", MsgResult::Cancel, theirs},
        {"OK overwrites it", MsgResult::Ok, "X" + mine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = open(mine);
        t.writeFile(QStringLiteral("doc.txt"), theirs);
        typeAt(0, QStringLiteral("X"));
        t.dialogs.shown.clear();
        t.dialogs.chooseFile(path);
        t.dialogs.answer(MsgResult::Ok);  // overwrite
        t.dialogs.answer(c.answer);       // changed on disk
        editor().cmdsave_Click();
        ASSERT_EQ(t.dialogs.shown.size(), 2u);
        EXPECT_EQ(t.dialogs.shown[1].text, path + kChangedOnDisk);
        EXPECT_EQ(TestApp::readFile(path), c.expected);
    }
    // After the program's own save a second save does not ask again.
    const QString path = t.path(QStringLiteral("doc.txt"));
    typeAt(0, QStringLiteral("Y"));
    t.dialogs.shown.clear();
    t.dialogs.chooseFile(path);
    t.dialogs.answer(MsgResult::Ok);
    editor().cmdsave_Click();
    EXPECT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(TestApp::readFile(path), "YX" + mine);
}

}  // namespace
