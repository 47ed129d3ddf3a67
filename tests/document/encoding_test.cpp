#include <gtest/gtest.h>

#include <QString>

#include "document/encoding.h"
#include "platform/cp932.h"

namespace {

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
std::string sjis(const QString& s) { return cp932::encode(s).toStdString(); }

TEST(Encoding, DetectsUtf8OnlyWhenValidAndMultiByte) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding expected;
    } cases[] = {
        {"ascii only", "plain text\r\n", TextEncoding::Cp932},
        {"utf-8 japanese", utf8(QStringLiteral("日本語のテキスト\n")), TextEncoding::Utf8},
        {"utf-8 with BOM, ascii body", "\xEF\xBB\xBF" "abc", TextEncoding::Utf8},
        {"shift-jis japanese", sjis(QStringLiteral("日本語のテキスト\r\n")), TextEncoding::Cp932},
        {"half-width katakana in shift-jis", sjis(QStringLiteral("ｱｲｳｴｵ")), TextEncoding::Cp932},
        {"utf-8 cut inside the last character", utf8(QStringLiteral("日本")).substr(0, 5),
         TextEncoding::Cp932},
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
    EXPECT_EQ(encoding::cp932Width(U'ｱ'), 1);   // half-width katakana: one byte
    EXPECT_EQ(encoding::cp932Width(U'あ'), 2);
    EXPECT_EQ(encoding::cp932Width(U'①'), 2);   // NEC special character
    EXPECT_EQ(encoding::cp932Width(U'😀'), 2);  // outside code page 932
    EXPECT_EQ(encoding::cp932Width(U'é'), 2);   // not in code page 932
}

// A UTF-8 line cuts where its Shift-JIS twin cuts: the longest run of whole characters that fits.
TEST(Encoding, Utf8CutMatchesTheShiftJisCut) {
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

TEST(Encoding, CutAlwaysAdvances) {
    EXPECT_EQ(encoding::utf8CutLength("\xE6\xBC\xA2", 1), 3u);  // a 2-wide character at width 1
    EXPECT_EQ(encoding::utf8CutLength("\xFF\xFE", 1), 1u);      // bad bytes are one byte each
    EXPECT_EQ(encoding::utf8CutLength("", 5), 0u);
}

}  // namespace
