/*
 * Pins the code page 932 codec to known byte and text pairs in both directions, then to its
 * substitutes: U+FFFD when decoding, a question mark when encoding.
 */
#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace {

// Each row is checked both ways, so its bytes must be the very ones encode picks for the text.
struct RoundTrip {
    const char* name;
    QByteArray bytes;
    QString text;
};

TEST(Cp932, DecodesAndEncodesTheWindowsTable) {
    const RoundTrip cases[] = {
        {"ascii", "abc 123", QStringLiteral("abc 123")},
        {"full-width", "\x82\xa0\x82\xa2", QStringLiteral("あい")},
        {"half-width katakana", "\xb1\xb2", QStringLiteral("ｱｲ")},
        {"NEC special (circled 1)", "\x87\x40", QStringLiteral("①")},
        {"wave dash as full-width tilde", "\x81\x60", QString(QChar(0xFF5E))},
        {"backslash stays backslash", "\x5c", QStringLiteral("\\")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp932::decode(c.bytes), c.text);
        EXPECT_EQ(cp932::encode(c.text), c.bytes);
    }
}

TEST(Cp932, BadBytesBecomeOneReplacementEach) {
    const QChar bad(0xFFFD);
    EXPECT_EQ(cp932::decode(QByteArray("a\x82", 2)), QString("a") + bad);       // cut lead byte
    // 0x20 cannot be a trail byte, so only 0x82 is replaced and the space is decoded by itself.
    EXPECT_EQ(cp932::decode(QByteArray("\x82\x20z", 3)), QString(bad) + " z");  // bad trail
    EXPECT_EQ(cp932::decode(QByteArray("a\0b", 3)), QString("a") + bad + "b");  // NUL
}

TEST(Cp932, EncodeReportsCharactersItCannotHold) {
    bool ok = true;
    // The emoji is two UTF-16 units but gives one question mark.
    EXPECT_EQ(cp932::encode(QStringLiteral("a😀b"), &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
    // ok is still false here, so encode must set it on success too.
    EXPECT_EQ(cp932::encode(QStringLiteral("漢字"), &ok), QByteArray("\x8a\xbf\x8e\x9a"));
    EXPECT_TRUE(ok);
}

}  // namespace
