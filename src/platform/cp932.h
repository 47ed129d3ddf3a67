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

// Grapheme clusters, as the cutter, the views and the page take them in UTF-8 text: a base
// with what continues it (combining marks, variation selectors, emoji modifiers and tags, a
// zero-width joiner and the character it joins, the second of a pair of regional indicators)
// is one cell of the base's width (columnsOf the base; the rest adds nothing), never cut
// apart. Code page 932 holds no such characters: its text is one cluster a character.
bool extendsCluster(char32_t c);
class ClusterScan {
public:
    // Whether c, the next code point, starts a cluster.
    bool startsCluster(char32_t c) {
        const bool regional = c >= 0x1F1E6 && c <= 0x1F1FF;
        bool starts = true;
        if (previous_ >= 0x20 && previous_ != 0x7F)
            starts = !(extendsCluster(c) || (previous_ == 0x200D && isPictographic(c)) ||
                       (regional && regionals_ % 2));
        regionals_ = regional ? (starts ? 1 : regionals_ + 1) : 0;
        previous_ = c;
        return starts;
    }
    // The next code point follows a byte that was no character: it starts a cluster.
    void reset() { *this = ClusterScan(); }

private:
    // Near enough the pictographs a zero-width joiner joins: symbols, dingbats and emoji.
    static constexpr bool isPictographic(char32_t c) {
        return c >= 0x1F000 || (c >= 0x2190 && c <= 0x2BFF);
    }
    char32_t previous_ = 0;
    int regionals_ = 0;
};

// What is drawn and shown for a character that has no visible form of its own: the control
// picture of a control character (U+2400 + code, "␡" for DEL), U+FFFD for the other controls
// and for noncharacters (U+FFFF, U+FDD0 ...);
// the character itself otherwise.
char32_t shownAs(char32_t c);

// True for a byte that starts a two-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// True for a byte that may end one: 0x40-0x7E or 0x80-0xFC.
constexpr bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace cp932
