#include "platform/cp932.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace cp932 {
namespace {

// iconv descriptors are opened once per thread: opening one per line would cost more than the
// conversion itself.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // Converts as much as possible; returns false at an invalid or incomplete sequence.
    bool convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
        char* src = const_cast<char*>(in);
        size_t r = iconv(cd_, &src, &inLeft, &out, &outLeft);
        in = src;
        return r != static_cast<size_t>(-1);
    }

private:
    iconv_t cd_;
};

Converter& decoder() {
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

Converter& encoder() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

bool isAscii(std::string_view bytes) {
    for (unsigned char b : bytes)
        if (b >= 0x80 || b == 0) return false;
    return true;
}

}  // namespace

QString decode(std::string_view bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    Converter& c = decoder();
    QString result;
    result.resize(static_cast<qsizetype>(bytes.size()));  // never more UTF-16 units than bytes
    char* out = reinterpret_cast<char*>(result.data());
    size_t outLeft = bytes.size() * 2;
    const char* in = bytes.data();
    size_t inLeft = bytes.size();
    c.reset();
    while (inLeft > 0) {
        if (*in == 0) {
            // NUL is kept as a character of its own, shown as U+FFFD like other bad bytes.
            *reinterpret_cast<char16_t*>(out) = u'\uFFFD';
            out += 2, outLeft -= 2, ++in, --inLeft;
            continue;
        }
        const char* nul = static_cast<const char*>(memchr(in, 0, inLeft));
        size_t chunk = nul ? static_cast<size_t>(nul - in) : inLeft;
        size_t chunkLeft = chunk;
        if (c.valid() && c.convert(in, chunkLeft, out, outLeft)) {
            inLeft -= chunk;
            continue;
        }
        inLeft -= chunk - chunkLeft;
        // An invalid or cut-off sequence: one byte becomes one replacement character. A lead
        // byte with a trail byte is a pair even where no character is assigned to it (as the
        // cutter pairs bytes): both become replacement characters, so that a cut between
        // pieces never turns its trail byte into a character of its own.
        const bool pair = inLeft >= 2 && isLeadByte(static_cast<unsigned char>(in[0])) &&
                          isTrailByte(static_cast<unsigned char>(in[1]));
        for (int k = pair ? 2 : 1; k > 0; --k) {
            *reinterpret_cast<char16_t*>(out) = u'\uFFFD';
            out += 2, outLeft -= 2, ++in, --inLeft;
        }
        c.reset();
    }
    result.resize(static_cast<qsizetype>((bytes.size() * 2 - outLeft) / 2));
    return result;
}

QByteArray encode(const QString& text, bool* ok) {
    if (ok) *ok = true;
    Converter& c = encoder();
    QByteArray result;
    result.resize(text.size() * 2 + 4);
    const char* in = reinterpret_cast<const char*>(text.constData());
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* out = result.data();
    size_t outLeft = static_cast<size_t>(result.size());
    c.reset();
    while (inLeft > 0) {
        if (c.valid() && c.convert(in, inLeft, out, outLeft)) break;
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(out - result.data());
            result.resize(result.size() * 2);
            out = result.data() + used;
            outLeft = static_cast<size_t>(result.size()) - used;
            continue;
        }
        if (ok) *ok = false;
        // A character code page 932 cannot hold: skip it (a surrogate pair as one) and write "?".
        size_t skip = 2;
        char16_t unit = *reinterpret_cast<const char16_t*>(in);
        if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) skip = 4;
        in += skip, inLeft -= skip;
        if (outLeft == 0) {
            size_t used = static_cast<size_t>(out - result.data());
            result.resize(result.size() * 2);
            out = result.data() + used;
            outLeft = static_cast<size_t>(result.size()) - used;
        }
        *out++ = '?', --outLeft;
        c.reset();
    }
    result.resize(static_cast<qsizetype>(out - result.data()));
    return result;
}

namespace {

constexpr bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Widths of every character of the Basic Multilingual Plane, worked out once through the codec
// itself so that they agree with what a conversion to code page 932 gives.
const std::array<unsigned char, 0x10000>& bmpTable() {
    static const std::array<unsigned char, 0x10000> table = [] {
        std::array<unsigned char, 0x10000> t{};
        Converter& converter = encoder();
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c < 0x80 || isControl(c) || c == 0xFFFD) {
                t[c] = 1;
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                t[c] = 2;
                continue;
            }
            // Straight through the converter: a string made for each of the 65,536
            // characters cost a print of one page more than its drawing.
            const char16_t unit = static_cast<char16_t>(c);
            const char* in = reinterpret_cast<const char*>(&unit);
            size_t inLeft = sizeof unit;
            char bytes[8];
            char* out = bytes;
            size_t outLeft = sizeof bytes;
            converter.reset();
            const bool ok = converter.valid() && converter.convert(in, inLeft, out, outLeft);
            t[c] = (ok && out - bytes == 1) ? 1 : 2;
        }
        return t;
    }();
    return table;
}

}  // namespace

const unsigned char* bmpColumns() { return bmpTable().data(); }

namespace {

bool extendsSlow(char32_t c) {
    if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
        (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            return false;
    }
}

// The answer for the Basic Multilingual Plane, a bit a character: asked for every character
// a page or a UTF-8 file holds.
const std::array<std::uint64_t, 0x10000 / 64>& bmpExtends() {
    static const std::array<std::uint64_t, 0x10000 / 64> bits = [] {
        std::array<std::uint64_t, 0x10000 / 64> b{};
        for (char32_t c = 0x300; c < 0x10000; ++c)
            if (extendsSlow(c)) b[c / 64] |= std::uint64_t{1} << (c % 64);
        return b;
    }();
    return bits;
}

}  // namespace

bool extendsCluster(char32_t c) {
    if (c < 0x300) return false;
    if (c < 0x10000) return (bmpExtends()[c / 64] >> (c % 64)) & 1;
    return extendsSlow(c);
}

int columnsOf(char32_t c) {
    if (c < 0x80) return 1;
    if (c >= 0x10000) return 2;
    return bmpTable()[c];
}

char32_t shownAs(char32_t c) {
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7F) return 0x2421;
    if (c >= 0x80 && c <= 0x9F) return 0xFFFD;
    // Noncharacters (U+FFFE, U+FFFF, U+FDD0…U+FDEF and the last two of every plane) have no
    // glyph in any font and may not appear in a PDF's text: they show as the placeholder.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return 0xFFFD;
    return c;
}

}  // namespace cp932
