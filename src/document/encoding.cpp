#include "document/encoding.h"

#include <array>
#include <cstring>

#include <QString>

#include "platform/cp932.h"

namespace encoding {
namespace {

// Decodes one UTF-8 sequence at s[0..n); returns its length (0 when invalid) and the character.
std::size_t decodeOne(const unsigned char* s, std::size_t n, char32_t& c) {
    const unsigned char b = s[0];
    std::size_t len;
    char32_t min;
    if (b < 0x80) {
        c = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (s[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

// Widths of every character of the Basic Multilingual Plane, worked out once through the codec
// itself so they agree with what a conversion to code page 932 gives.
const std::array<unsigned char, 0x10000>& bmpWidths() {
    static const std::array<unsigned char, 0x10000> table = [] {
        std::array<unsigned char, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c < 0x80) {
                t[c] = 1;
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                t[c] = 2;
                continue;
            }
            bool ok = false;
            QByteArray b = cp932::encode(QString(QChar(static_cast<char16_t>(c))), &ok);
            t[c] = (ok && b.size() == 1) ? 1 : 2;
        }
        return t;
    }();
    return table;
}

}  // namespace

bool hasUtf8Bom(std::string_view bytes) { return bytes.substr(0, 3) == kUtf8Bom; }

std::size_t utf8ValidPrefix(std::string_view bytes, bool& multiByte) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs sixteen bytes at a time.
        if (i + 16 <= n) {
            std::uint64_t w[2];
            std::memcpy(w, s + i, 16);
            if (((w[0] | w[1]) & 0x8080808080808080ULL) == 0) {
                i += 16;
                continue;
            }
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const std::size_t len = decodeOne(s + i, n - i, c);
        if (len == 0) return i;
        multiByte = true;
        i += len;
    }
    return n;
}

TextEncoding detect(std::string_view bytes) {
    if (hasUtf8Bom(bytes)) return TextEncoding::Utf8;
    bool multiByte = false;
    if (utf8ValidPrefix(bytes, multiByte) != bytes.size()) return TextEncoding::Cp932;
    return multiByte ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

QString decodeUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Never more UTF-16 units than bytes: a four-byte sequence gives two.
    QString out(static_cast<qsizetype>(n), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    std::size_t i = 0;
    qsizetype k = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            d[k++] = s[i++];
            continue;
        }
        char32_t c;
        const std::size_t len = decodeOne(s + i, n - i, c);
        if (len == 0) {
            d[k++] = u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            d[k++] = QChar::highSurrogate(c);
            d[k++] = QChar::lowSurrogate(c);
        } else {
            d[k++] = static_cast<char16_t>(c);
        }
        i += len;
    }
    out.truncate(k);
    return out;
}

QString displayName(TextEncoding e, bool bom) {
    if (e == TextEncoding::Cp932) return QStringLiteral("Shift-JIS (CP932)");
    return bom ? QStringLiteral("UTF-8 (BOM付き)") : QStringLiteral("UTF-8");
}

int cp932Width(char32_t c) {
    if (c < 0x80) return 1;
    if (c >= 0x10000) return 2;
    return bmpWidths()[c];
}

std::size_t utf8CutLength(std::string_view line, int width) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::size_t i = 0;
    int used = 0;
    while (i < n) {
        char32_t c;
        std::size_t len = decodeOne(s + i, n - i, c);
        int w = 1;
        if (len == 0)
            len = 1;
        else
            w = cp932Width(c);
        if (used + w > width && i > 0) break;
        used += w;
        i += len;
        if (used >= width) break;
    }
    return i;
}

}  // namespace encoding
