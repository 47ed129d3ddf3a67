#pragma once

#include <string_view>

#include <QByteArray>
#include <QString>

// Code page 932 (Shift-JIS as Windows has it), through the C library's iconv.
namespace cp932 {

// Decodes bytes; a byte that is not valid code page 932 becomes U+FFFD, one per byte (both
// bytes of a lead and trail byte pair that has no character).
QString decode(std::string_view bytes);
inline QString decode(const QByteArray& bytes) {
    return decode(std::string_view(bytes.constData(), bytes.size()));
}

// Encodes text; a character that code page 932 cannot hold becomes "?". When ok is given it
// tells whether every character could be held.
QByteArray encode(const QString& text, bool* ok = nullptr);

// The one width of the program: half-width columns a character takes in the cutter, in the
// views and on the page. One column for what code page 932 holds in one byte (ASCII, half-width
// katakana, and the characters it reaches only by a one-way mapping to one byte, such as "¥"
// U+00A5 and "‾" U+203E), for a control character and for U+FFFD, which stands for a byte that
// is no character (each shows as a one-column placeholder); two for everything else. A tab is
// the caller's: it advances to the next multiple of 8.
int columnsOf(char32_t c);
// The same for the Basic Multilingual Plane as a table, for the cutter's inner loop.
const unsigned char* bmpColumns();

// What is drawn and shown for a character that has no visible form of its own: the control
// picture of a control character (U+2400 + code, "␡" for DEL), U+FFFD for the other controls;
// the character itself otherwise.
char32_t shownAs(char32_t c);

// True for a byte that starts a two-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// True for a byte that may end one: 0x40-0x7E or 0x80-0xFC.
constexpr bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace cp932
