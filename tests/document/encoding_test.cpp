/*
 * Checks how the encoding of a text is guessed from its bytes and how UTF-8 lines are cut to a
 * width in columns. Most detection cases build bytes with the helpers, pass them to
 * encoding::detect, and some also go through a temporary file and readLines into a LineStore; both
 * routes must give the same answer. Encodings that can be recognised but not read must leave the
 * store empty. The cutting tests use code page 932 byte counts as columns and treat a base
 * character with its marks as one unit.
 */
#include "document/encoding.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryFile>

#include "document/linereader.h"
#include "document/linestore.h"
#include "platform/cp932.h"

namespace {

// Both helpers start from the same QString, so a text can be tested in either encoding. The
// std::string keeps its length, so zero bytes survive.
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
std::string sjis(const QString& s) { return cp932::encode(s).toStdString(); }

// The bytes read from a file into the store as the loader reads them, at width 92.
ReadResult readFromFile(const std::string& bytes, LineStore& store) {
    QTemporaryFile file;
    // A temporary file that cannot be opened is reported as a read error, so it fails the caller's
    // status check instead of passing for an empty text.
    if (!file.open()) return ReadResult{ReadResult::Status::ReadError, 0};
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // readLines works on the raw descriptor and cannot see bytes still in QFile's buffer, so they
    // must be flushed first. The writes also leave the descriptor's position at the end, and
    // nothing here rewinds it.
    file.flush();
    ReadOptions options;
    options.width = 92;
    return readLines(file.handle(), static_cast<std::int64_t>(bytes.size()), store, options);
}

TEST(Encoding, DetectsUtf8OnlyWhenMultiByteAndAtMostSlightlyDamaged) {
    // "日本" is six bytes; the first five hold one whole character and a cut one, which is still
    // UTF-8, while two bytes of "日" alone hold no whole character and fall back to Cp932. ASCII is
    // the same in both encodings and also gives Cp932, unless a byte order mark decides for UTF-8.
    // The mark is a separate literal because "\xBFabc" would read a, b and c as further hex
    // digits.
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding expected;
    } cases[] = {
        {"ascii only", "plain text\r\n", TextEncoding::Cp932},
        {"utf-8 japanese", utf8(QStringLiteral("日本語のテキスト\n")), TextEncoding::Utf8},
        {"utf-8 with BOM, ascii body",
         "\xEF\xBB\xBF"
         "abc",
         TextEncoding::Utf8},
        {"shift-jis japanese", sjis(QStringLiteral("日本語のテキスト\r\n")), TextEncoding::Cp932},
        {"half-width katakana in shift-jis", sjis(QStringLiteral("ｱｲｳｴｵ")), TextEncoding::Cp932},
        {"utf-8 cut inside the last character", utf8(QStringLiteral("日本")).substr(0, 5),
         TextEncoding::Utf8},
        {"only a cut character", utf8(QStringLiteral("日")).substr(0, 2), TextEncoding::Cp932},
        {"overlong encoding", "\xC0\xAF", TextEncoding::Cp932},
        {"encoded surrogate", "\xED\xA0\x80", TextEncoding::Cp932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoding::detect(c.bytes), c.expected);
    }
}

TEST(Encoding, WidthsAreCodePage932Bytes) {
    EXPECT_EQ(encoding::cp932Width(U'a'), 1);
    EXPECT_EQ(encoding::cp932Width(U'ｱ'), 1);  // half-width katakana: one byte
    EXPECT_EQ(encoding::cp932Width(U'あ'), 2);
    EXPECT_EQ(encoding::cp932Width(U'①'), 2);  // NEC special character
    EXPECT_EQ(encoding::cp932Width(U'😀'), 2);  // outside code page 932
    EXPECT_EQ(encoding::cp932Width(U'é'), 2);  // not in code page 932
}

// A UTF-8 line cuts where its Shift-JIS twin cuts: the longest run of whole characters that fits.
TEST(Encoding, Utf8CutMatchesTheShiftJisCut) {
    // The line is 1 + 91 * 2 + 1 = 184 columns. The first cut takes "a" and 45 kanji, 91 columns,
    // since a 46th would make 93; the second takes the remaining 46 kanji, exactly 92; "b" is left
    // over.
    const QString line = QStringLiteral("a") + QString(91, QChar(u'漢')) + QStringLiteral("b");
    std::string u = utf8(line);
    std::vector<QString> pieces;
    for (std::size_t p = 0; p < u.size();) {
        std::size_t n = encoding::utf8CutLength(std::string_view(u).substr(p), 92);
        pieces.push_back(QString::fromUtf8(u.data() + p, static_cast<qsizetype>(n)));
        p += n;
    }
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(cp932::encode(pieces[0]).size(), 91);
    EXPECT_EQ(cp932::encode(pieces[1]).size(), 92);
    EXPECT_EQ(pieces[2], QStringLiteral("b"));
}

// For input that is not empty the cut is at least one character, even one wider than the line.
// Loops that step by the returned length, like the one in the test above, would otherwise never
// end.
TEST(Encoding, CutAlwaysAdvances) {
    EXPECT_EQ(encoding::utf8CutLength("\xE6\xBC\xA2", 1), 3u);  // a 2-wide character at width 1
    EXPECT_EQ(encoding::utf8CutLength("\xFF\xFE", 1), 1u);      // bad bytes are one byte each
    EXPECT_EQ(encoding::utf8CutLength("", 5), 0u);
}

// The encoding guess on short and long real texts of both kinds. Short half-width katakana in
// Shift-JIS is often valid UTF-8 as well ("ﾏｽ ﾄｳ" is CF BD 20 C4 B3, "Ͻ ĳ" as UTF-8); short
// UTF-8 of accents or kana only is often valid Shift-JIS. Each must come out as written, both
// through detect (the editor) and through the loader's pass over the file.
std::string debianFaq() {
    // If zcat or the document is not there, the result is an empty string; the caller's size check
    // turns that into a failure that names the package to install.
    QProcess zcat;
    zcat.start(QStringLiteral("zcat"),
               {QStringLiteral("/usr/share/doc/debian/FAQ/debian-faq.ja.txt.gz")});
    zcat.waitForFinished(30000);
    return zcat.readAllStandardOutput().toStdString();
}

TEST(Encoding, ShortAndLongTextsOfBothKindsAreReadAsWritten) {
    const std::string faq = debianFaq();
    ASSERT_GT(faq.size(), 100000u) << "install debian-faq-ja (scripts/install-deps --test)";
    // Decoding the UTF-8 document lets the same long text be encoded again as Shift-JIS, so the
    // two long Japanese cases differ in encoding only.
    const QString faqText = QString::fromUtf8(faq);
    const QString french = QStringLiteral(
        "Le système d'exploitation Debian est né en 1993. Ses développeurs, bénévoles, "
        "écrivent des paquets à l'intérieur d'une communauté où chacun a son rôle : "
        "déboguer, traduire, créer des thèmes, répondre aux questions des utilisateurs.\n");
    const QString halfWidth = QStringLiteral(
        "ﾃﾞｰﾀ ｾﾝﾀｰ ﾆ ﾄｳﾛｸ ｽﾙ ﾋﾂﾖｳ ｶﾞ ｱﾘﾏｽ｡ ｼｮﾒｲ ｦ ﾓｯﾃ ｷﾃ ｸﾀﾞｻｲ｡\r\n"
        "ｶﾅ ﾃﾞ ｶｲﾀ ﾒﾓ ﾊ ﾑｶｼ ﾉ ｷｶｲ ﾃﾞﾓ ﾖﾒﾙ｡\r\n");
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding expected;
    } cases[] = {
        {"half-width katakana, valid UTF-8 too", "\xCF\xBD\x20\xC4\xB3", TextEncoding::Cp932},
        {"ﾄｳ", sjis(QStringLiteral("ﾄｳ")), TextEncoding::Cp932},
        {"ﾐｶﾝ", sjis(QStringLiteral("ﾐｶ")) + sjis(QStringLiteral("ﾝ")), TextEncoding::Cp932},
        {"ﾆｼ ﾊｼ ﾌｸ", sjis(QStringLiteral("ﾆｼ ﾊｼ ﾌｸ")), TextEncoding::Cp932},
        {"ﾏｽ\\r\\n", sjis(QStringLiteral("ﾏｽ\r\n")), TextEncoding::Cp932},
        {"café", utf8(QStringLiteral("café")), TextEncoding::Utf8},
        {"naïve résumé", utf8(QStringLiteral("naïve résumé\n")), TextEncoding::Utf8},
        {"kana only", utf8(QStringLiteral("かな")), TextEncoding::Utf8},
        {"katakana only", utf8(QStringLiteral("カタカナ")), TextEncoding::Utf8},
        {"kanji only", utf8(QStringLiteral("日本語")), TextEncoding::Utf8},
        {"euro sign", utf8(QStringLiteral("€100")), TextEncoding::Utf8},
        {"long Japanese UTF-8 (Debian FAQ)", faq, TextEncoding::Utf8},
        {"long Japanese Shift-JIS (Debian FAQ)", sjis(faqText), TextEncoding::Cp932},
        {"long French UTF-8", utf8(french.repeated(400)), TextEncoding::Utf8},
        {"long half-width katakana Shift-JIS", sjis(halfWidth.repeated(400)), TextEncoding::Cp932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoding::detect(c.bytes), c.expected);
        // Each case gets a fresh store, so the encoding read back can only come from this file.
        LineStore store;
        ASSERT_EQ(readFromFile(c.bytes, store).status, ReadResult::Status::Done);
        EXPECT_EQ(store.encoding(), c.expected);
    }
}

// Short words of other alphabets in UTF-8 are often valid code page 932 too (as half-width
// katakana and kanji); letters of one alphabet read as UTF-8, the katakana cases above stay.
TEST(Encoding, ShortWordsOfOtherAlphabetsAreUtf8) {
    // Validity alone cannot decide these words: "ça" is C3 A7 61, which code page 932 reads as two
    // half-width katakana and an "a".
    const char* words[] = {
        "α+β=γ", "Ελληνικά", "λόγος", "Σωκράτης", "Москва", "Привет", "Україна", "ёж",
        "İstanbul şehir", "Ağaç", "Işık", "Tiếng Việt", "Phở bò", "Đà Nẵng", "Łódź", "Kraków",
        "żółw", "Příliš žluťoučký", "Šťastný", "Ærø", "Größe", "façade", "Ñandú", "São Paulo",
        "Bucureşti", "Țară", "Ārija", "Ķekava", "שלום", "עברית", "مرحبا", "العربية", "Հայերեն",
        "ภาษาไทย", "Crème brûlée", "Øre", "ça",
    };
    for (const char* w : words) {
        SCOPED_TRACE(w);
        EXPECT_EQ(encoding::detect(w), TextEncoding::Utf8);
    }
}

TEST(Encoding, DamagedUtf8StaysUtf8AndOtherEncodingsAreRecognised) {
    const QString japanese = QStringLiteral("これは日本語の文書です。句読点、かな、漢字。\n");
    // One repeat is 22 three-byte characters and a newline, 67 bytes, so doc has 26,800 bytes.
    // Offset 9000 is 134 repeats and 22 bytes, one byte into an eighth character, so the 0xFF
    // inserted there also tears that character apart.
    const std::string doc = utf8(japanese.repeated(400));
    auto eucJp = [](const QString& s) {
        QProcess iconv;
        iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                              QStringLiteral("-t"), QStringLiteral("EUC-JP")});
        iconv.write(s.toUtf8());
        // iconv reads until its input ends, so without closing the channel it would keep waiting
        // for more.
        iconv.closeWriteChannel();
        iconv.waitForFinished(10000);
        return iconv.readAllStandardOutput().toStdString();
    };
    // Writes the byte order mark and then two bytes for each UTF-16 unit: "こ", U+3053, becomes 53
    // 30 in little-endian and 30 53 in big-endian. The newline brings a zero byte, which the
    // brace-built strings keep.
    auto utf16 = [](const QString& s, bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (QChar c : s) {
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            const char hi = static_cast<char>(c.unicode() >> 8);
            out += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        return out;
    };
    // Damage is weighed against the rest of the text: one broken sequence among whole UTF-8
    // characters does not change the result, and a single valid C3 A9 does not turn Shift-JIS text
    // into UTF-8.
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding expected;
    } cases[] = {
        {"one 0xFF byte in 20 kB", doc.substr(0, 9000) + "\xFF" + doc.substr(9000),
         TextEncoding::Utf8},
        {"a stray byte at the start", "\x80" + doc, TextEncoding::Utf8},
        {"the last character cut short", doc + "\xE6\x97", TextEncoding::Utf8},
        {"a short line cut short", utf8(QStringLiteral("漢字")) + "\xE5", TextEncoding::Utf8},
        {"Shift-JIS with a UTF-8 sequence by chance", sjis(japanese.repeated(10)) + "\xC3\xA9",
         TextEncoding::Cp932},
        {"UTF-16 little-endian", utf16(japanese, true), TextEncoding::Utf16Le},
        {"UTF-16 big-endian", utf16(japanese, false), TextEncoding::Utf16Be},
        {"EUC-JP", eucJp(japanese.repeated(20)), TextEncoding::EucJp},
        {"short EUC-JP", eucJp(QStringLiteral("こんにちは")), TextEncoding::EucJp},
        {"half-width katakana Shift-JIS, valid EUC-JP too", sjis(QStringLiteral("ﾏｽ ﾄｳ ﾃﾞｰﾀ")),
         TextEncoding::Cp932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoding::detect(c.bytes), c.expected);
        LineStore store;
        const ReadResult r = readFromFile(c.bytes, store);
        // For an encoding it does not read, readLines stops with Unreadable and reports the
        // encoding in its result, so r.encoding is checked there rather than the store's.
        if (encoding::isReadable(c.expected)) {
            EXPECT_EQ(r.status, ReadResult::Status::Done);
            EXPECT_EQ(store.encoding(), c.expected);
        } else {
            EXPECT_EQ(r.status, ReadResult::Status::Unreadable);
            EXPECT_EQ(r.encoding, c.expected);
            EXPECT_EQ(store.size(), 0);
        }
    }
}

TEST(Encoding, AClusterIsCutAsOneCellOfItsBasesWidth) {
    // The columns are the width of the base character alone: the family is three emoji joined by
    // U+200D, yet takes 2 columns and not 6.
    struct Case {
        const char* name;
        QString cluster;
        int columns;
    } cases[] = {
        {"e + combining acute", QStringLiteral("e\u0301"), 1},
        {"か + combining voiced mark", QStringLiteral("か\u3099"), 2},
        {"skin tone", QStringLiteral("👍\U0001F3FD"), 2},
        {"family", QStringLiteral("👨\u200D👩\u200D👧"), 2},
        {"flags", QStringLiteral("🇯🇵"), 2},
        {"emoji selector", QStringLiteral("❤\uFE0F"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A hundred clusters are wider than the largest width tested, so the cut is always set by
        // the width and not by the end of the line.
        const std::string line = utf8(c.cluster.repeated(100));
        const std::string one = utf8(c.cluster);
        for (int width : {2, 3, 87}) {
            const std::size_t n = encoding::utf8CutLength(line, width);
            EXPECT_EQ(n % one.size(), 0u) << "cut inside a cluster at width " << width;
            // At width 87, 43 two-column clusters fit and one column stays empty; "e" with its
            // accent fits 87 times, which is 261 bytes.
            EXPECT_EQ(n / one.size(), static_cast<std::size_t>(std::max(1, width / c.columns)));
        }
    }
    // Regional indicators pair up: three make a flag and the start of another.
    const std::string three = utf8(QStringLiteral("🇯🇵🇫"));
    // Each indicator is four bytes in UTF-8, so the first flag is 8 bytes and fills both columns;
    // the third indicator goes to the next line.
    EXPECT_EQ(encoding::utf8CutLength(three, 2), 8u);
    // Marks at a line's start have no base: the first is the base, two columns wide as a
    // character code page 932 does not hold.
    EXPECT_EQ(encoding::utf8CutLength(utf8(QStringLiteral("\u0301\u0301x")), 2), 4u);
}

}  // namespace
