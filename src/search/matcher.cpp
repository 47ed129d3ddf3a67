#include "search/matcher.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/cp932.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
using ByteSet = BytePattern::ByteSet;

// One character of code page 932 and a byte sequence that decodes to it. Some characters have
// more than one sequence (the NEC and IBM duplicates), so a search must accept each of them.
struct Code {
    char16_t ch;
    std::uint8_t length;
    std::uint8_t bytes[2];
};

QString decodeBytes(const std::string& bytes) { return cp932::decode(std::string_view(bytes)); }

void addSingleBytes(std::vector<Code>& codes) {
    // The decoder reads an all-ASCII line as Latin-1 and any other line through the converter;
    // a byte below 0x80 may read differently in the two, so both readings are taken.
    std::string inContext = "\x82\xa0";
    for (int b = 1; b < 0x80; ++b) {
        codes.push_back({static_cast<char16_t>(b), 1, {static_cast<std::uint8_t>(b), 0}});
        inContext.push_back(static_cast<char>(b));
    }
    const QString read = decodeBytes(inContext);
    if (read.size() == 0x80) {
        for (int b = 1; b < 0x80; ++b)
            if (read[b].unicode() != b)
                codes.push_back({read[b].unicode(), 1, {static_cast<std::uint8_t>(b), 0}});
    } else {
        for (int b = 1; b < 0x80; ++b) {
            const QString one = decodeBytes(std::string("\x82\xa0") + static_cast<char>(b));
            if (one.size() == 2 && one[1].unicode() != b && one[1].unicode() != kReplacement)
                codes.push_back({one[1].unicode(), 1, {static_cast<std::uint8_t>(b), 0}});
        }
    }
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (cp932::isLeadByte(static_cast<unsigned char>(b))) continue;
        const QString one = decodeBytes(std::string(1, static_cast<char>(b)));
        if (one.size() == 1 && one[0].unicode() != kReplacement)
            codes.push_back({one[0].unicode(), 1, {static_cast<std::uint8_t>(b), 0}});
    }
}

void addPair(std::vector<Code>& codes, int lead, int trail, const QString& read) {
    if (read.size() == 1 && read[0].unicode() != kReplacement)
        codes.push_back({read[0].unicode(),
                         2,
                         {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)}});
}

void addDoubleBytes(std::vector<Code>& codes) {
    constexpr int kFirstTrail = 0x40, kLastTrail = 0xFC;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!cp932::isLeadByte(static_cast<unsigned char>(lead))) continue;
        // Every pair of one lead byte in one conversion, each pair closed by LF: a valid pair
        // reads as one character, an invalid one as a replacement and what its trail reads as.
        std::string all;
        for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            all.push_back(static_cast<char>(lead));
            all.push_back(static_cast<char>(trail));
            all.push_back('\n');
        }
        const QString read = decodeBytes(all);
        std::vector<Code> found;
        int trail = kFirstTrail;
        qsizetype begin = 0;
        for (qsizetype i = 0; i < read.size() && trail <= kLastTrail + 1; ++i) {
            if (read[i] != QLatin1Char('\n')) continue;
            if (i - begin == 1 && read[begin].unicode() != kReplacement)
                found.push_back(
                    {read[begin].unicode(),
                     2,
                     {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)}});
            begin = i + 1;
            ++trail;
        }
        if (trail == kLastTrail + 1) {
            codes.insert(codes.end(), found.begin(), found.end());
            continue;
        }
        for (int trail = kFirstTrail; trail <= kLastTrail; ++trail)
            addPair(codes, lead, trail,
                    decodeBytes(std::string{static_cast<char>(lead), static_cast<char>(trail)}));
    }
}

// Every character of the code page with each of its byte sequences; made once, on the first
// search of a Shift-JIS document.
const std::vector<Code>& allCodes() {
    static const std::vector<Code> codes = [] {
        std::vector<Code> all;
        all.reserve(12000);
        addSingleBytes(all);
        addDoubleBytes(all);
        return all;
    }();
    return codes;
}

char16_t foldChar(char16_t c) {
    const char32_t up = QChar::toUpper(static_cast<char32_t>(c));
    return up > 0xFFFF ? c : static_cast<char16_t>(up);
}

}  // namespace

QString foldUpper(const QString& text) {
    QString out = text;
    QChar* d = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(u, d[i + 1].unicode()));
            if (QChar::requiresSurrogates(up)) {
                d[i] = QChar(QChar::highSurrogate(up));
                d[i + 1] = QChar(QChar::lowSurrogate(up));
            }
            ++i;
            continue;
        }
        d[i] = QChar(foldChar(u));
    }
    return out;
}

BytePattern Matcher::bytePattern(TextEncoding) const { return {}; }

TextMatcher::TextMatcher(const QString& pattern, bool matchCase)
    : matchCase_(matchCase), folded_(matchCase ? pattern : foldUpper(pattern)) {}

std::optional<Match> TextMatcher::find(QStringView text, qsizetype from) const {
    if (from < 0 || from > text.size()) return std::nullopt;
    const qsizetype at = matchCase_ ? text.indexOf(folded_, from)
                                    : foldUpper(text.toString()).indexOf(folded_, from);
    if (at < 0) return std::nullopt;
    return Match{at, folded_.size()};
}

bool TextMatcher::spansLines() const {
    return folded_.contains(QLatin1Char('\r')) || folded_.contains(QLatin1Char('\n'));
}

BytePattern TextMatcher::bytePattern(TextEncoding encoding) const {
    // A replacement character stands for any bad byte: only decoding tells where one is.
    if (folded_.isEmpty() || folded_.contains(QChar(kReplacement))) return {};
    return encoding == TextEncoding::Cp932 ? cp932Pattern() : utf8Pattern();
}

BytePattern TextMatcher::utf8Pattern() const {
    // The characters of the pattern; a lone surrogate matches nothing a decoder gives: decode.
    std::vector<char32_t> wanted;
    for (qsizetype i = 0; i < folded_.size(); ++i) {
        const char16_t u = folded_[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < folded_.size() &&
            QChar::isLowSurrogate(folded_[i + 1].unicode())) {
            wanted.push_back(QChar::surrogateToUcs4(u, folded_[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            return {};
        } else {
            wanted.push_back(u);
        }
    }
    // Every character that reads as a pattern character once folded, as foldUpper folds it.
    std::vector<std::vector<char32_t>> sources(wanted.size());
    auto take = [&](char32_t c, char32_t folded) {
        for (size_t k = 0; k < wanted.size(); ++k)
            if (wanted[k] == folded) sources[k].push_back(c);
    };
    if (matchCase_) {
        for (size_t k = 0; k < wanted.size(); ++k) sources[k].push_back(wanted[k]);
    } else {
        for (char32_t c = 0; c < 0x10000; ++c)
            if (!QChar::isSurrogate(c)) take(c, foldChar(static_cast<char16_t>(c)));
        if (std::any_of(wanted.begin(), wanted.end(), [](char32_t w) { return w >= 0x10000; }))
            for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
                const char32_t up = QChar::toUpper(c);
                take(c, QChar::requiresSurrogates(up) ? up : c);
            }
    }
    std::vector<ByteSet> classes;
    for (const std::vector<char32_t>& chars : sources) {
        if (chars.empty()) return {{}, true};
        const size_t at = classes.size();
        size_t length = 0;
        for (char32_t c : chars) {
            const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
            if (length == 0) {
                length = static_cast<size_t>(bytes.size());
                classes.resize(at + length, ByteSet{});
            }
            // Sequences of different lengths for one character would need alternatives; decode.
            if (static_cast<size_t>(bytes.size()) != length) return {};
            for (size_t k = 0; k < length; ++k)
                classes[at + k][static_cast<unsigned char>(bytes[static_cast<qsizetype>(k)])] =
                    true;
        }
    }
    return {std::move(classes), false};
}

BytePattern TextMatcher::cp932Pattern() const {
    const std::vector<Code>& codes = allCodes();
    std::vector<ByteSet> classes;
    for (QChar wanted : folded_) {
        std::uint8_t length = 0;
        size_t at = classes.size();
        for (const Code& code : codes) {
            const char16_t ch = matchCase_ ? code.ch : foldChar(code.ch);
            if (ch != wanted.unicode()) continue;
            if (length == 0) {
                length = code.length;
                classes.resize(at + length, ByteSet{});
            }
            // Sequences of different lengths for one character would need alternatives; decode.
            if (code.length != length) return {};
            for (std::uint8_t k = 0; k < length; ++k) classes[at + k][code.bytes[k]] = true;
        }
        if (length == 0) return {{}, true};
    }
    return {std::move(classes), false};
}
