#pragma once

#include <string_view>

#include <QByteArray>
#include <QString>

// Code page 932 (Shift-JIS as Windows has it), through the C library's iconv.
namespace cp932 {

// Decodes bytes; a byte that is not valid code page 932 becomes U+FFFD, one per byte.
QString decode(std::string_view bytes);
inline QString decode(const QByteArray& bytes) {
    return decode(std::string_view(bytes.constData(), bytes.size()));
}

// Encodes text; a character that code page 932 cannot hold becomes "?". When ok is given it
// tells whether every character could be held.
QByteArray encode(const QString& text, bool* ok = nullptr);

// True for a byte that starts a two-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace cp932
