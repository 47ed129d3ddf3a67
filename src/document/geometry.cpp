#include "document/geometry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/printer.h"

namespace {

// In the order of cmbtype's items. The base numbers are those of the 12-point fonts.
constexpr std::array<PaperType, 8> kPapers = {{
    {"Ａ３横", kPaperA3, kLandscape, 66, 188},
    {"Ａ３縦", kPaperA3, kPortrait, 95, 134},
    {"Ｂ４横", kPaperB4, kLandscape, 57, 165},
    {"Ｂ４縦", kPaperB4, kPortrait, 82, 115},
    {"Ａ４横", kPaperA4, kLandscape, 46, 134},
    {"Ａ４縦", kPaperA4, kPortrait, 66, 92},
    {"Ｂ５横", kPaperB5, kLandscape, 39, 115},
    {"Ｂ５縦", kPaperB5, kPortrait, 57, 80},
}};

constexpr const char* kAdjustments[] = {"-10", "-9", "-8", "-7", "-6", "-5", "-4",
                                        "-3",  "-2", "-1", "0",  "+1", "+2", "+3",
                                        "+4",  "+5", "+6", "+7", "+8", "+9", "+10"};

const QString kMarginNotNumber =
    QStringLiteral("左余白には、0 以上の整数 (mm 単位) を入力して下さい。");
const QString kMarginTooLarge =
    QStringLiteral("左余白が大きすぎます。この用紙では 0 から %1 mm までの値を入力して下さい。");
const QString kAdjustNotListed =
    QStringLiteral("行数調整は、-10 から +10 までの一覧の中から選択して下さい。");

// The printed margin cannot reach further than this (millimetres).
constexpr int kMaxMarginMm = 574;
// A narrower line could not hold one full-width character, and wrapping would stand still.
constexpr int kMinWidthBytes = 2;

// The margin text as whole millimetres: ASCII digits only, blanks around allowed. Nothing for
// any other text or a number beyond any usable margin.
std::optional<int> parseMargin(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    long long value = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > 1'000'000) value = 1'000'000;  // far past the limit; keeps the sum small
    }
    return static_cast<int>(value);
}

// The margin as the width and lines use it: two millimetres a character.
std::int16_t marginChars(const QString& text) {
    return static_cast<std::int16_t>(marginMillimetresOf(text) / 2);
}

// The number after the first character of an adjustment text ("+3" → 3), 0 when there is none.
int adjustNumber(const QString& text) {
    bool ok = false;
    const int n = text.mid(1).trimmed().toInt(&ok);
    return ok ? n : 0;
}

std::int32_t widthFor(const PaperType& paper, std::int16_t leftChars, bool reduced) {
    // 16-bit arithmetic, as the lines were always counted.
    auto width = static_cast<std::int16_t>(paper.baseWidth - leftChars);
    if (reduced) width = static_cast<std::int16_t>((width * 17) / 10);
    return width;
}

}  // namespace

QStringList paperNames() {
    QStringList names;
    for (const PaperType& p : kPapers) names << QString::fromUtf8(p.name);
    return names;
}

const PaperType* findPaper(const QString& text) {
    for (const PaperType& p : kPapers)
        if (text == QString::fromUtf8(p.name)) return &p;
    return nullptr;
}

QString checkPageSettings(const PageSettings& settings) {
    const std::optional<int> mm = parseMargin(settings.marginText);
    if (!mm) return kMarginNotNumber;
    const PaperType* paper = findPaper(settings.paperType);
    int limit = kMaxMarginMm;
    // The largest margin that leaves a line of kMinWidthBytes: (base - 2) blanks, two mm each,
    // plus the odd millimetre that the halving drops.
    if (paper) limit = std::min(limit, 2 * (paper->baseWidth - kMinWidthBytes) + 1);
    if (*mm > limit) return kMarginTooLarge.arg(limit);
    bool adjustOk = false;
    for (const char* item : kAdjustments)
        if (settings.adjustText == QLatin1String(item)) adjustOk = true;
    if (!adjustOk) return kAdjustNotListed;
    return {};
}

int marginMillimetresOf(const QString& marginText) { return parseMargin(marginText).value_or(0); }

std::int16_t leftMarginCharsOf(const PageSettings& settings) {
    return marginChars(settings.marginText);
}

std::optional<std::int32_t> lineWidthOf(const PageSettings& settings) {
    const PaperType* paper = findPaper(settings.paperType);
    if (!paper) return std::nullopt;
    return widthFor(*paper, marginChars(settings.marginText), settings.reduced);
}

std::optional<std::int64_t> linesPerPageOf(const PageSettings& settings) {
    const PaperType* paper = findPaper(settings.paperType);
    if (!paper) return std::nullopt;
    std::int64_t lines = paper->baseLines;
    if (settings.pageNumbers) lines -= 2;  // the blank line and the page-number line
    if (settings.reduced) lines = (lines * 17) / 10;
    // The adjustment comes after the reduction and is not scaled by it.
    const QString& t = settings.adjustText;
    if (!t.startsWith(QLatin1Char('0')))
        lines += t.startsWith(QLatin1Char('-')) ? -adjustNumber(t) : adjustNumber(t);
    return lines;
}
