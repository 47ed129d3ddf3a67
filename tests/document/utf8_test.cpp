/*
 * Loads the same Japanese text as Shift-JIS, UTF-8 and UTF-8 with a byte order mark, and expects
 * the program to treat all three alike. The Shift-JIS load supplies the expected stored lines,
 * preview pages, printed lines and clipboard text, and the UTF-8 loads are compared with it. Width
 * and lines per page sit in the shared state and must be set before a load, because long lines are
 * cut while the file is read. The remaining tests cover character widths, damaged bytes, the
 * choice of encoding, ending a read early and cutting lines directly into a store.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTextEdit>

#include "printfixture.h"
#include "document/encoding.h"
#include "document/linereader.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"
#include "windows/preview/frmpreview.h"

namespace {

// Real Japanese text with long lines: full-width kana and kanji, half-width katakana, ASCII,
// an empty line and short ones, so that cuts fall on every kind of character.
QStringList japaneseLines() {
    const QString a = QStringLiteral(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした"
        "所でニャーニャー泣いていた事だけは記憶している。");
    const QString b = QStringLiteral("ｼｽﾃﾑ設定ﾌｧｲﾙ(config.ini)を開き、ﾊﾟｽを確認して下さい。");
    const QString c = QStringLiteral("Version 2.10 / build 1234: OK, 48 items, ｴﾗｰ 0件; ");
    QStringList lines;
    // Each long line mixes one-wide and two-wide characters in a different order, so a cut may
    // fall one column short of the width when a two-wide character does not fit.
    lines << a + b + c + a + b      // well over 200 characters
          << QString()              // an empty line
          << c + c + c + c + c + c  // ASCII and half-width only
          << b + a + QStringLiteral("、") + a + c + b + a << QStringLiteral("短い行")
          << QStringLiteral("ｱ") + a + a + QStringLiteral("ｲ") + b + b + b + c;
    return lines;
}

// The forms differ in line ends as well as in encoding, so equal results also show that CR LF and
// LF are read alike.
enum class Form { ShiftJis, Utf8, Utf8Bom };

const char* formName(Form f) {
    switch (f) {
        case Form::ShiftJis:
            return "Shift-JIS, CR LF";
        case Form::Utf8:
            return "UTF-8, LF";
        case Form::Utf8Bom:
            return "UTF-8 with BOM, CR LF";
    }
    return "";
}

// The file's bytes: the Shift-JIS twin with CR LF, the UTF-8 ones as Linux writes them.
QByteArray fileBytes(const QStringList& lines, Form form) {
    QByteArray out;
    // The mark goes before the first line only; it belongs to the file, not to the text.
    if (form == Form::Utf8Bom) out += "\xEF\xBB\xBF";
    for (const QString& l : lines) {
        out += form == Form::ShiftJis ? cp932::encode(l) : l.toUtf8();
        // The last line gets a line end too, and no additional empty line may come from it.
        out += form == Form::Utf8 ? "\n" : "\r\n";
    }
    return out;
}

// Decodes the lines through the document, so the result is text that can be compared across
// encodings, whatever bytes the store holds.
QStringList storedLines(const SharedState& s) {
    QStringList out;
    for (std::int64_t i = 0; i < s.document.totalLines; ++i) out << s.document.line(i);
    return out;
}

// Shift-JIS has to stay first: tests that walk this array take their expected values from it, and
// the tooltip texts are matched to it by index.
constexpr Form kForms[] = {Form::ShiftJis, Form::Utf8, Form::Utf8Bom};
// Widths that real page settings give: 80 for Ｂ５縦 without a margin, 92 and 87 for Ａ４縦 at 0 and 10
// mm, 147 for the latter reduced.
constexpr int kWidths[] = {80, 87, 92, 147};

// Fixture that loads one text in a chosen form and collects what the preview and the printer make
// of it. Each load replaces the document in the same application, so a test must copy the results
// it wants to compare before loading the next form.
class Utf8Twins : public PrintFixture {
protected:
    // Loads the text in the given form at a width, as the preview command does.
    void load(Form form, int width, const QStringList& lines = japaneseLines()) {
        const QString path = t.writeFile(QStringLiteral("doc.txt"), fileBytes(lines, form));
        SharedState& s = t.state();
        // Set before Loadlines, which takes the width from the state; changing it afterwards would
        // not cut the stored lines again.
        s.lineWidthBytes = width;
        // A small page, so that the text fills several and the next-page button has work to do.
        s.linesPerPage = 7;
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on and
        // reports its own differences as well.
        ASSERT_TRUE(Loadlines(*t.app, path, false, false));
    }

    // Every page as the preview shows it, walked with the next-page button.
    QStringList pages() {
        main().Readfileshow();
        frmpreview& p = t.app->windows.preview();
        QStringList out;
        // The page shown first is taken before any click, so the list holds it too. The loop then
        // relies on each click raising the page number until it reaches the page count.
        out << p.view().text();
        while (t.state().page.number() <
               pageCount(t.state().document.totalLines, t.state().linesPerPage)) {
            p.cmdnext_Click();
            out << p.view().text();
        }
        return out;
    }

    // The text of every printed line of the main print job.
    QStringList printed() {
        // The test printer keeps the documents of earlier jobs. Remembering the count lets the
        // loop below pick up only what this call printed.
        const std::size_t before = t.printer.documents.size();
        t.app->windows.zelv().printLoadedDocument(true);
        QStringList out;
        for (std::size_t d = before; d < t.printer.documents.size(); ++d)
            for (const auto& page : t.printer.documents[d].pages)
                for (const auto& line : page.lines) out << line.text;
        return out;
    }
};

TEST_F(Utf8Twins, StoredLinesAreThoseOfTheShiftJisTwinAtEveryWidth) {
    for (int width : kWidths) {
        SCOPED_TRACE(width);
        load(Form::ShiftJis, width);
        const QStringList expected = storedLines(t.state());
        // Without this the comparison could pass on text that was never cut, and the width would
        // not be tested at all.
        ASSERT_GT(expected.size(), japaneseLines().size());  // the long lines were cut
        for (Form form : {Form::Utf8, Form::Utf8Bom}) {
            SCOPED_TRACE(formName(form));
            load(form, width);
            const LineStore& store = t.state().document.store;
            EXPECT_EQ(store.encoding(), TextEncoding::Utf8);
            EXPECT_EQ(store.hasBom(), form == Form::Utf8Bom);
            EXPECT_EQ(storedLines(t.state()), expected);
            // The store holds the file's own bytes, without the mark.
            QByteArray all;
            // Joins the pieces in order. A byte lost, doubled or changed at a cut would make the
            // result differ from the source text, and the line ends are absent because the store
            // leaves them out.
            for (std::int64_t i = 0; i < store.size(); ++i) {
                const std::string_view b = store.bytes(i);
                all.append(b.data(), static_cast<qsizetype>(b.size()));
            }
            EXPECT_EQ(all, japaneseLines().join(QString()).toUtf8());
        }
    }
}

TEST_F(Utf8Twins, PagesPrintAndTooltipMatchTheShiftJisTwin) {
    for (int width : {87, 147}) {
        SCOPED_TRACE(width);
        QStringList expectedPages, expectedPrint;
        // The first pass fills the expected lists and skips the comparison; the two UTF-8 passes
        // then compare with them.
        for (Form form : kForms) {
            SCOPED_TRACE(formName(form));
            load(form, width);
            const QStringList shown = pages();
            const QStringList print = printed();
            if (form == Form::ShiftJis) {
                expectedPages = shown;
                expectedPrint = print;
                // More than one page is needed for the walk with the button to mean anything.
                ASSERT_GT(shown.size(), 1);
                ASSERT_FALSE(print.isEmpty());
                continue;
            }
            EXPECT_EQ(shown, expectedPages);
            EXPECT_EQ(print, expectedPrint);
        }
    }
    const QString tips[] = {QStringLiteral("文字コード: Shift-JIS (CP932)"),
                            QStringLiteral("文字コード: UTF-8"),
                            QStringLiteral("文字コード: UTF-8 (BOM付き)")};
    // Loads each form again at a single width, since the tooltip names the encoding and the mark,
    // which the width does not affect.
    for (std::size_t i = 0; i < std::size(kForms); ++i) {
        load(kForms[i], 87);
        main().Readfileshow();
        EXPECT_EQ(t.app->windows.preview().txtpreview->toolTip(), tips[i]);
    }
}

TEST_F(Utf8Twins, ClipboardGetsTheSameTextFromAUtf8Page) {
    QString expected;
    for (Form form : kForms) {
        SCOPED_TRACE(formName(form));
        load(form, 92);
        main().Readfileshow();
        frmpreview& p = t.app->windows.preview();
        // Caret and length count characters of the decoded text, so the same 120 are selected
        // whatever the encoding of the file.
        p.view().setCaret(0);
        p.view().setSelectionLength(120);
        // Emptied before each click, so a click that copies nothing cannot pass on the text left
        // by the form before.
        t.clipboard.content.clear();
        p.cmdadd_Click();
        if (form == Form::ShiftJis)
            expected = t.clipboard.content;
        else
            EXPECT_EQ(t.clipboard.content, expected);
    }
    // Guards against three equal but empty or wrong results: the opening words of the text must
    // really have been copied.
    EXPECT_TRUE(expected.contains(QStringLiteral("吾輩は猫である")));
}

TEST_F(Utf8Twins, CharactersCodePage932CannotHoldCountTwo) {
    // Emoji (four UTF-8 bytes) and Latin letters with accents (two bytes, no code page 932
    // form) are two wide, like a full-width character; half-width katakana stay one wide.
    const QString line = QStringLiteral("😀😀😀ééｱｱab漢字");
    // At width 4 two emoji fill the first piece. The next takes 2 + 2 for 😀é, then é with two
    // half-width katakana is 2 + 1 + 1, and ab漢 is 1 + 1 + 2, which leaves 字 alone.
    load(Form::Utf8, 4, {line});
    EXPECT_EQ(storedLines(t.state()),
              (QStringList{QStringLiteral("😀😀"), QStringLiteral("😀é"), QStringLiteral("éｱｱ"),
                           QStringLiteral("ab漢"), QStringLiteral("字")}));
    // The smallest width still holds one two-wide character per piece.
    load(Form::Utf8, 1, {QStringLiteral("a😀b")});
    EXPECT_EQ(storedLines(t.state()),
              (QStringList{QStringLiteral("a"), QStringLiteral("😀"), QStringLiteral("b")}));
}

TEST_F(Utf8Twins, BadBytesAfterAMarkAreKeptAsOneCharacterEach) {
    // "ab", a bad byte, a three-byte sequence cut short, "あ", another bad byte, "cd".
    const QByteArray body =
        QByteArray("ab\xFF\xE3\x81") + QStringLiteral("あ").toUtf8() + "\xC0" + "cd";
    // The closing line feed is kept out of body, so the stored bytes can be compared with body
    // directly.
    const QString path = t.writeFile(QStringLiteral("bad.txt"), "\xEF\xBB\xBF" + body + "\n");
    t.state().lineWidthBytes = 4;
    ASSERT_TRUE(Loadlines(*t.app, path, false, false));
    const LineStore& store = t.state().document.store;
    EXPECT_EQ(store.encoding(), TextEncoding::Utf8);
    QByteArray kept;
    QString decoded;
    for (std::int64_t i = 0; i < store.size(); ++i) {
        // Raw bytes and decoded text are gathered side by side: the bytes must survive unchanged
        // even where decoding can show only a replacement character.
        kept += QByteArray(store.bytes(i).data(), static_cast<qsizetype>(store.bytes(i).size()));
        decoded += store.line(i);
    }
    EXPECT_EQ(kept, body);
    // One replacement character stands for one bad byte. The cut sequence E3 81 therefore gives
    // two, and with FF before it three stand between "ab" and "あ".
    const QString r(QChar(0xFFFD));
    EXPECT_EQ(decoded,
              QStringLiteral("ab") + r + r + r + QStringLiteral("あ") + r + QStringLiteral("cd"));
    // Four one-wide pieces of bad bytes and letters, each piece four wide at most.
    EXPECT_EQ(storedLines(t.state()),
              (QStringList{QStringLiteral("ab") + r + r, r + QStringLiteral("あ") + r,
                           QStringLiteral("cd")}));
}

// The repeated line of the long text is 15 bytes, so it ends at exactly 300000 bytes and the split
// at 150000 falls between two lines. The bad bytes put in there damage no character around them.
TEST(Utf8Detection, FilesAreReadInTheEncodingTheirBytesShow) {
    TestApp t;
    // Valid UTF-8 past several read chunks, multi-byte characters across every chunk edge.
    QByteArray longUtf8;
    while (longUtf8.size() < 300000) longUtf8 += QStringLiteral("あa漢😀ｱ\n").toUtf8();
    struct Case {
        const char* name;
        QByteArray bytes;
        // Text with nothing beyond ASCII, and an empty file, count as code page 932; a mark alone
        // is enough for UTF-8.
        TextEncoding expected;
        bool bom;
    } cases[] = {
        {"ascii and half-width katakana in Shift-JIS",
         cp932::encode(QStringLiteral("ｱｲｳｴｵ ABC ｶｷｸ 123\r\nｻｼｽ\r\n")), TextEncoding::Cp932, false},
        {"Shift-JIS Japanese", cp932::encode(japaneseLines().join(QStringLiteral("\r\n"))),
         TextEncoding::Cp932, false},
        {"ascii only", QByteArray("plain\nascii\n"), TextEncoding::Cp932, false},
        {"long UTF-8", longUtf8, TextEncoding::Utf8, false},
        // A few damaged bytes, or a last character cut off, leave a UTF-8 file UTF-8.
        {"long UTF-8 with one bad byte at the end", longUtf8 + "\xFF", TextEncoding::Utf8, false},
        {"long UTF-8 with bad bytes inside", "\x80" + longUtf8.left(150000) + "\xFF\xFE" +
             longUtf8.mid(150000), TextEncoding::Utf8, false},
        {"UTF-8 cut short at the end", longUtf8 + "\xE3\x81", TextEncoding::Utf8, false},
        {"a short UTF-8 line cut short", QByteArray("日本語の\xE3\x81"), TextEncoding::Utf8,
         false},
        {"a mark alone", QByteArray("\xEF\xBB\xBF"), TextEncoding::Utf8, true},
        {"empty", QByteArray(), TextEncoding::Cp932, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = t.writeFile(QStringLiteral("d.txt"), c.bytes);
        t.state().lineWidthBytes = 87;
        ASSERT_TRUE(Loadlines(*t.app, path, false, false));
        EXPECT_EQ(t.state().document.store.encoding(), c.expected);
        EXPECT_EQ(t.state().document.store.hasBom(), c.bom);
        // The mark is three bytes and is not part of the text, so it is dropped before the
        // expected text is decoded.
        const QByteArray body = c.bom ? c.bytes.mid(3) : c.bytes;
        const QString text =
            c.expected == TextEncoding::Utf8
                ? encoding::decodeUtf8(std::string_view(body.constData(), body.size()))
                : cp932::decode(body);
        QString joined;
        for (std::int64_t i = 0; i < t.state().document.totalLines; ++i)
            joined += t.state().document.line(i);
        QString expected = text;
        // Stored lines carry no line ends, so they are taken out of the expected text too. Joining
        // the lines also makes the comparison independent of where they were cut at width 87.
        expected.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        if (c.expected == TextEncoding::Utf8 || !c.bytes.startsWith(longUtf8)) {
            EXPECT_EQ(joined, expected);
        }
    }
}

TEST(Utf8Detection, ALongCheckLetsEventsRunAndCanBeEnded) {
    TestApp t;
    QByteArray big;
    const QByteArray line = QStringLiteral("長い文書の一行です。UTF-8 text\n").toUtf8();
    // About nine megabytes, enough for the check of the encoding to report progress before it is
    // through.
    big.reserve(9 << 20);
    while (big.size() < (9 << 20)) big += line;
    const QString path = t.writeFile(QStringLiteral("big.txt"), big);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<std::int64_t> calls;
    ReadOptions options;
    options.width = 87;
    options.progress = [&](std::int64_t lines) {
        // Records the line count of each report and asks to stop at once. A single entry of 0 then
        // shows that the read ended at the first report, before a line was stored.
        calls.push_back(lines);
        return false;
    };
    LineStore store;
    EXPECT_EQ(readLines(fd, big.size(), store, options).status, ReadResult::Status::Aborted);
    ::close(fd);
    EXPECT_EQ(calls, std::vector<std::int64_t>{0});  // ended while the bytes were checked
    // An ended read leaves nothing half filled in the store.
    EXPECT_EQ(store.size(), 0);
}

TEST(Utf8Store, AppendWrappedCutsByTheStoresEncoding) {
    LineStore store;
    // Has to come before the text is appended, because the cut looks for character borders by the
    // store's encoding.
    store.setEncoding(TextEncoding::Utf8);
    const QByteArray line = QStringLiteral("あいうえおｱｲｳ").toUtf8();
    // The width counts columns, not bytes: あい is 4 wide and う would make 6, so the piece ends
    // there. The last one, おｱｲｳ, fills 2 + 3 = 5 exactly. The return value is the number of pieces
    // added.
    EXPECT_EQ(appendWrapped(store, std::string_view(line.constData(), line.size()), 5), 3);
    QStringList pieces;
    for (std::int64_t i = 0; i < store.size(); ++i) pieces << store.line(i);
    EXPECT_EQ(pieces, (QStringList{QStringLiteral("あい"), QStringLiteral("うえ"),
                                   QStringLiteral("おｱｲｳ")}));
    // Clearing also puts the encoding back to code page 932, so a store used again for UTF-8 needs
    // setEncoding once more.
    store.clear();
    EXPECT_EQ(store.encoding(), TextEncoding::Cp932);
}

}  // namespace
