#include "document/encoding.h"

#include <array>
#include <bit>
#include <cstring>

#include <QString>

#include "platform/cp932.h"

namespace encoding {
namespace {

constexpr int kTabColumns = 8;

constexpr bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence at s[0..n); returns its length (0 when invalid) and the character.
// Overlong forms, surrogates and values past U+10FFFF are invalid. Written out by length: it is
// the inner loop of loading a UTF-8 file.
[[gnu::always_inline]] inline std::size_t decodeOne(const unsigned char* s, std::size_t n,
                                                    char32_t& c) {
    const unsigned char b = s[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    if (b < 0xC2) return 0;
    if (b < 0xE0) {
        if (n < 2 || !isContinuation(s[1])) return 0;
        c = (static_cast<char32_t>(b & 0x1F) << 6) | (s[1] & 0x3F);
        return 2;
    }
    if (b < 0xF0) {
        if (n < 3 || !isContinuation(s[1]) || !isContinuation(s[2])) return 0;
        c = (static_cast<char32_t>(b & 0x0F) << 12) | (static_cast<char32_t>(s[1] & 0x3F) << 6) |
            (s[2] & 0x3F);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        return 3;
    }
    if (b < 0xF5) {
        if (n < 4 || !isContinuation(s[1]) || !isContinuation(s[2]) || !isContinuation(s[3]))
            return 0;
        c = (static_cast<char32_t>(b & 0x07) << 18) | (static_cast<char32_t>(s[1] & 0x3F) << 12) |
            (static_cast<char32_t>(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        if (c < 0x10000 || c > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

bool hasUtf8Bom(std::string_view bytes) { return bytes.substr(0, 3) == kUtf8Bom; }

namespace {

// The valid prefix, counting its multi-byte sequences: ASCII goes eight bytes at a time.
std::size_t validPrefix(const unsigned char* s, std::size_t n, std::int64_t& multiByte) {
    std::size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            // ASCII eight bytes at a time, up to the next byte that is not.
            if (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, s + i, 8);
                const std::uint64_t high = w & 0x8080808080808080ULL;
                if (high == 0)
                    i += 8;
                else if constexpr (std::endian::native == std::endian::little)
                    i += static_cast<std::size_t>(std::countr_zero(high) >> 3);
                else
                    i += static_cast<std::size_t>(std::countl_zero(high) >> 3);
                continue;
            }
            ++i;
            continue;
        }
        char32_t c;
        const std::size_t len = decodeOne(s + i, n - i, c);
        if (len == 0) return i;
        ++multiByte;
        i += len;
    }
    return n;
}

}  // namespace

std::size_t utf8ValidPrefix(std::string_view bytes, bool& multiByte) {
    std::int64_t count = 0;
    const std::size_t valid =
        validPrefix(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), count);
    if (count > 0) multiByte = true;
    return valid;
}

namespace {

// How typical a character is of the text files this program meets, read as UTF-8: Latin-1
// letters and signs, Japanese, general punctuation and symbols are; Latin Extended-A less so;
// the rest of the two-byte range (Greek, Cyrillic, IPA, Hebrew, ...) is what half-width
// katakana in code page 932 turn into when read as UTF-8.
double utf8Typicality(char32_t c) {
    if (c >= 0xA0 && c <= 0xFF) return 1;
    if (c >= 0x100 && c <= 0x17F) return 0.5;
    if (c >= 0x2000 && c <= 0x27BF) return 1;  // punctuation, letterlike, arrows, shapes
    if (c >= 0x3000 && c <= 0x30FF) return 1;  // CJK punctuation, hiragana, katakana
    if (c >= 0x3400 && c <= 0x4DBF) return 0.3;
    if (c >= 0x4E00 && c <= 0x9FFF) return 1;
    if (c >= 0xAC00 && c <= 0xD7AF) return 1;    // Hangul
    if (c >= 0xFF00 && c <= 0xFFEF) return 1;    // full-width and half-width forms
    if (c >= 0x1F300 && c <= 0x1FAFF) return 1;  // emoji
    if (c >= 0x20000 && c <= 0x2FFFF) return 0.3;
    return 0;
}

// The same for a code page 932 character, by its bytes: kana, symbols, full-width letters and
// the first level of kanji are typical, half-width katakana a little less, the second level
// and the vendor rows seldom; -1 for bytes that are no code page 932 character at all.
double cp932Typicality(unsigned char lead, unsigned char trail, bool pair) {
    if (!pair) return lead >= 0xA1 && lead <= 0xDF ? 0.6 : -1;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return -1;
    if (lead <= 0x84) return 1;
    if (lead == 0x87) return 0.3;  // NEC special characters
    if (lead <= 0x86) return -1;
    if (lead <= 0x98) return lead == 0x98 && trail > 0x72 ? 0.3 : 1;
    if (lead <= 0xEA) return 0.3;
    if (lead == 0xED || lead == 0xEE || lead >= 0xFA) return 0.1;  // vendor kanji
    return -1;                                                     // unassigned, user-defined
}

// Mean typicality of the non-ASCII characters of bytes read as code page 932; -1 when they
// are no valid code page 932 text.
double cp932Score(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const bool pair = cp932::isLeadByte(s[i]);
        if (pair && i + 1 >= n) break;  // a sample may end inside a character
        const double t = cp932Typicality(s[i], pair ? s[i + 1] : 0, pair);
        if (t < 0) return -1;
        sum += t;
        ++count;
        i += pair ? 2 : 1;
    }
    return count ? sum / count : 0;
}

double utf8Score(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < n;) {
        char32_t c;
        const std::size_t len = decodeOne(s + i, n - i, c);
        if (len == 0) {  // a bad byte, or the sample's end
            ++i;
            continue;
        }
        if (c >= 0x80) {
            sum += utf8Typicality(c);
            ++count;
        }
        i += len;
    }
    return count ? sum / count : 0;
}

enum class Alphabet { None, Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Thai };

// The alphabet a letter of everyday text belongs to. Left out are the letters that half-width
// katakana pairs in code page 932 give when read as UTF-8 and that hardly occur in text ("ĳ",
// "ĸ", "ŀ", "ŉ", "ſ", the Greek and Cyrillic letters outside the modern alphabets).
Alphabet alphabetOf(char32_t c) {
    if ((c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) ||
        (c >= 0x100 && c <= 0x17E && c != 0x132 && c != 0x133 && c != 0x138 && c != 0x13F &&
         c != 0x140 && c != 0x149) ||
        c == 0x1A0 || c == 0x1A1 || c == 0x1AF || c == 0x1B0 || (c >= 0x218 && c <= 0x21B) ||
        (c >= 0x1E00 && c <= 0x1EFF))
        return Alphabet::Latin;
    if (c == 0x386 || (c >= 0x388 && c <= 0x3CE && c != 0x38B && c != 0x38D && c != 0x3A2))
        return Alphabet::Greek;
    if ((c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491) return Alphabet::Cyrillic;
    if ((c >= 0x531 && c <= 0x556) || (c >= 0x561 && c <= 0x587)) return Alphabet::Armenian;
    if (c >= 0x5D0 && c <= 0x5EA) return Alphabet::Hebrew;
    if ((c >= 0x621 && c <= 0x64A) || (c >= 0x671 && c <= 0x6D3)) return Alphabet::Arabic;
    if (c >= 0xE01 && c <= 0xE5B) return Alphabet::Thai;
    return Alphabet::None;
}

constexpr bool isAsciiLetter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

// Whether the non-ASCII characters of UTF-8 bytes are two letters or more of one alphabet
// (combining marks aside), or one Latin letter inside a word of ASCII letters ("Ķekava").
bool lettersOfOneAlphabet(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    Alphabet seen = Alphabet::None;
    int letters = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < n;) {
        char32_t c;
        const std::size_t len = decodeOne(s + i, n - i, c);
        if (len == 0) {
            ++i;
            continue;
        }
        if (c < 0x80 || (c >= 0x300 && c <= 0x36F)) {
            i += len;
            continue;
        }
        const Alphabet a = alphabetOf(c);
        if (a == Alphabet::None || (seen != Alphabet::None && a != seen)) return false;
        inWord = inWord || (i > 0 && isAsciiLetter(s[i - 1])) ||
                 (i + len < n && isAsciiLetter(s[i + len]));
        seen = a;
        ++letters;
        i += len;
    }
    return letters >= 2 || (letters == 1 && seen == Alphabet::Latin && inWord);
}

// Whether bytes that may start a sequence, up to the end of the bytes, could be completed.
bool isCutSequence(const unsigned char* s, std::size_t n) {
    if (s[0] < 0xC2 || s[0] > 0xF4) return false;
    const std::size_t length = s[0] < 0xE0 ? 2 : s[0] < 0xF0 ? 3 : 4;
    if (n >= length) return false;
    for (std::size_t k = 1; k < n; ++k)
        if (!isContinuation(s[k])) return false;
    return true;
}

constexpr bool isEucByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }

}  // namespace

bool readsAsUtf8(std::string_view utf8) {
    const std::string_view sample = utf8.substr(0, kJudgedBytes);
    const double asCp932 = cp932Score(sample);
    return asCp932 < 0 || lettersOfOneAlphabet(sample) || utf8Score(sample) >= asCp932;
}

std::size_t tallyUtf8(std::string_view bytes, Utf8Tally& tally, bool atEnd) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        i += validPrefix(s + i, n - i, tally.multiByte);
        if (i == n) break;
        if (isCutSequence(s + i, n - i)) {
            if (!atEnd) return i;  // the next bytes may complete it
            return n;              // the last character, cut off
        }
        ++tally.bad;
        ++i;
        if (tally.hopeless()) return n;  // decided; the rest cannot change it
    }
    return n;
}

bool readsAsEucJp(std::string_view bytes) {
    const std::string_view sample = bytes.substr(0, kJudgedBytes);
    const auto* s = reinterpret_cast<const unsigned char*>(sample.data());
    const std::size_t n = sample.size();
    std::int64_t pairs = 0, kana = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = b == 0x8F ? 3 : 2;
        if (i + length > n) break;  // a sample may end inside a character
        if (b == 0x8E) {
            if (s[i + 1] < 0xA1 || s[i + 1] > 0xDF) return false;
        } else if (b == 0x8F) {
            if (!isEucByte(s[i + 1]) || !isEucByte(s[i + 2])) return false;
        } else if (!isEucByte(b) || !isEucByte(s[i + 1])) {
            return false;
        }
        ++pairs;
        if (b >= 0xA1 && b <= 0xA5) ++kana;  // punctuation, symbols, hiragana, katakana
        i += length;
    }
    return pairs >= 2 && kana * 10 >= pairs * 3;
}

std::optional<TextEncoding> utf16Bom(std::string_view bytes) {
    if (bytes.starts_with(std::string_view("\xFF\xFE", 2))) return TextEncoding::Utf16Le;
    if (bytes.starts_with(std::string_view("\xFE\xFF", 2))) return TextEncoding::Utf16Be;
    return std::nullopt;
}

TextEncoding detect(std::string_view bytes) {
    if (hasUtf8Bom(bytes)) return TextEncoding::Utf8;
    if (std::optional<TextEncoding> utf16 = utf16Bom(bytes)) return *utf16;
    Utf8Tally tally;
    tallyUtf8(bytes, tally, true);
    if (tally.isUtf8() && readsAsUtf8(bytes)) return TextEncoding::Utf8;
    if (tally.multiByte == 0 || !tally.isUtf8()) {
        if (readsAsEucJp(bytes)) return TextEncoding::EucJp;
    }
    return TextEncoding::Cp932;
}

QString refusedEncodingText(TextEncoding e) {
    return QStringLiteral("は %1 で書かれているため、読み込めません。Shift-JIS か UTF-8 で"
                          "保存し直して下さい。")
        .arg(displayName(e, true));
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
    switch (e) {
        case TextEncoding::Cp932:
            return QStringLiteral("Shift-JIS (CP932)");
        case TextEncoding::Utf8:
            break;
        case TextEncoding::Utf16Le:
            return QStringLiteral("UTF-16 (リトルエンディアン)");
        case TextEncoding::Utf16Be:
            return QStringLiteral("UTF-16 (ビッグエンディアン)");
        case TextEncoding::EucJp:
            return QStringLiteral("EUC-JP");
    }
    return bom ? QStringLiteral("UTF-8 (BOM付き)") : QStringLiteral("UTF-8");
}

int cp932Width(char32_t c) { return cp932::columnsOf(c); }

std::size_t utf8CutLength(std::string_view line, int width) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    const unsigned char* widths = cp932::bmpColumns();
    std::size_t i = 0;
    int used = 0;
    cp932::ClusterScan clusters;
    while (i < n) {
        char32_t c;
        std::size_t len = decodeOne(s + i, n - i, c);
        int w = 1;
        bool starts = true;
        if (len == 0) {
            len = 1;
            clusters.reset();
        } else if (!clusters.startsCluster(c)) {
            starts = false;
            w = 0;  // a cluster is one cell of its base's width
        } else if (c == U'\t') {
            w = kTabColumns - used % kTabColumns;
        } else if (c >= 0x10000) {
            w = 2;
        } else {
            w = widths[c];
        }
        // A piece takes at least one cluster, and never ends inside one.
        if (starts && used + w > width && i > 0) break;
        used += w;
        i += len;
    }
    return i;
}

}  // namespace encoding
