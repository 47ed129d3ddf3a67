#include "windows/editor/cellfit.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextCharFormat>

#include "document/textfile.h"
#include "platform/cp932.h"
#include "windows/textview.h"

namespace {

// Advances are whole 64ths of a pixel: below that two widths are the same.
constexpr qreal kSame = 1.0 / 128;

// A control character or a noncharacter, which the page prints as its picture, and a carried
// byte, which it prints as the placeholder.
char32_t pictureOf(char32_t c) { return isCarriedByte(c) ? U'\uFFFD' : cp932::shownAs(c); }
bool isHidden(char32_t c) { return pictureOf(c) != c; }
int columnsOf(char32_t c) { return isCarriedByte(c) ? 1 : cp932::columnsOf(c); }

// Right-to-left letters join their neighbours, and Qt shapes each run of one format alone: a
// format a letter would cut the word into unjoined letters, so these keep the font's advances.
bool isRightToLeft(char32_t c) {
    return (c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

}  // namespace

void CellFit::setFont(const QFont& font) {
    font_ = font;
    fitted_.clear();
    face_ = QRawFont::fromFont(font, QFontDatabase::Japanese);
    // Only the font's own face: a fallback face is taken or not depending on the neighbours.
    if (face_.familyName().compare(QRawFont::fromFont(font, QFontDatabase::Any).familyName(),
                                   Qt::CaseInsensitive) != 0)
        face_ = QRawFont();
    faceFits_.clear();
    pictureStretch_.clear();
    const QFontMetricsF metrics(font);
    column_ = metrics.horizontalAdvance(QLatin1Char(' '));
    asciiFits_ = true;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        asciiFits_ = asciiFits_ && std::abs(metrics.horizontalAdvance(QChar(c)) - column_) < kSame;
    japaneseFits_ = std::abs(metrics.horizontalAdvance(QChar(0x6F22)) - 2 * column_) < kSame &&
                    std::abs(metrics.horizontalAdvance(QChar(0x3042)) - 2 * column_) < kSame &&
                    std::abs(metrics.horizontalAdvance(QChar(0xFF76)) - column_) < kSame;
}

bool CellFit::fitsByItself(char32_t c) const {
    if (c >= 0x20 && c < 0x7F) return asciiFits_;
    if (c == U'\t' || (japaneseFits_ && isJapaneseCell(c) && !cp932::extendsCluster(c)))
        return true;
    if (c < 0xA0 || c >= 0x10000 || QChar::isSurrogate(c)) return false;
    auto it = faceFits_.constFind(c);
    if (it == faceFits_.constEnd()) {
        const QChar q(static_cast<char16_t>(c));
        const bool fits =
            face_.isValid() && !isHidden(c) && !cp932::extendsCluster(c) &&
            face_.supportsCharacter(q) &&
            std::abs(QFontMetricsF(font_).horizontalAdvance(q) - columnsOf(c) * column_) < kSame;
        it = faceFits_.insert(c, fits);
    }
    return *it;
}

namespace {

// A cluster of the text as it is fitted.
struct Cell {
    int stretch = 100;    // percent of the glyph's width
    qreal spacing = 0;    // pixels added after it
    qreal formFeeds = 0;  // the columns of form feeds after it, in pixels
    bool hidden = false;
    bool measured = false;
    bool formatted() const { return measured || formFeeds > 0; }
};

// The formats of the cells; the form feeds' columns only in the end, not while measuring.
void applyFormats(QTextLayout& layout, const std::vector<TextCluster>& clusters,
                  const std::vector<Cell>& cells, bool withFormFeeds) {
    QList<QTextLayout::FormatRange> formats;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        const Cell& cell = cells[k];
        if (!cell.formatted()) continue;
        QTextCharFormat format;
        if (cell.stretch != 100) format.setFontStretch(cell.stretch);
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(cell.spacing + (withFormFeeds ? cell.formFeeds : 0));
        if (cell.hidden) format.setForeground(QColor(Qt::transparent));
        formats.append(
            QTextLayout::FormatRange{clusters[k].from, clusters[k].to - clusters[k].from, format});
    }
    // A block's layout tells the document of every change of its formats, which the next
    // edit then takes for a change of the block's text: the same formats again are not set.
    if (formats != layout.formats()) layout.setFormats(formats);
}

// What Qt gives one cluster in a window of the text around it (Qt's choice of font for a
// character looks at its neighbours only).
constexpr qsizetype kContext = 32;

qreal windowAdvance(const QString& text, const QFont& font, const TextCluster& c,
                    const Cell& cell) {
    const int from = static_cast<int>(std::max<qsizetype>(0, c.from - kContext));
    const int to = static_cast<int>(std::min<qsizetype>(text.size(), c.to + kContext));
    QTextLayout window(text.mid(from, to - from), font);
    const std::vector<TextCluster> one{TextCluster{c.from - from, c.to - from, c.base}};
    applyFormats(window, one, std::vector<Cell>{cell}, false);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    window.setTextOption(option);
    window.beginLayout();
    QTextLine line = window.createLine();
    line.setLineWidth(qreal(INT_MAX) / 256);
    window.endLayout();
    return line.cursorToX(one[0].to) - line.cursorToX(one[0].from);
}

// Clusters of one text measured at most: the layout of that many formats takes some 0.1 s.
constexpr std::size_t kMostMeasured = 4096;

constexpr std::size_t kWindowedShare = 64;  // at most one measured cluster in this many
// Blocks whose formats are kept: some screens full.
constexpr qsizetype kFittedBlocks = 1024;

// The advance Qt gives each measured cluster, laid out in lines of lineWidth: the lines are
// walked with the clusters, so a long line costs no more than its length.
std::vector<qreal> advancesOf(QTextLayout& layout, const QString& text, const QFont& font,
                              const std::vector<TextCluster>& clusters,
                              const std::vector<Cell>& cells, qreal lineWidth) {
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(lineWidth);
    layout.endLayout();
    std::vector<qreal> advances(clusters.size(), 0);
    int number = 0;
    QTextLine line = layout.lineAt(0);
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        if (!cells[k].measured) continue;
        const TextCluster& c = clusters[k];
        while (c.from >= line.textStart() + line.textLength() && number + 1 < layout.lineCount())
            line = layout.lineAt(++number);
        // The last cluster of a line may be a blank Qt lets hang past its end.
        advances[k] = c.to < line.textStart() + line.textLength()
                          ? line.cursorToX(c.to) - line.cursorToX(c.from)
                          : windowAdvance(text, font, c, cells[k]);
    }
    return advances;
}

}  // namespace

int CellFit::fit(QTextLayout& layout, const QString& text, qreal lineWidth) {
    // Setting formats marks the block as changed for the document's next edit: cleared only
    // when there are any.
    const auto noFormats = [&] {
        if (!layout.formats().isEmpty()) layout.clearFormats();
    };
    if (column_ <= 0 ||
        std::all_of(text.cbegin(), text.cend(),
                    [this](QChar c) { return !c.isSurrogate() && fitsByItself(c.unicode()); })) {
        noFormats();
        return 0;
    }
    const std::vector<TextCluster> clusters = clustersOf(text);
    std::vector<Cell> cells(clusters.size());
    int leadingFormFeeds = 0;
    bool anyFormat = false;
    std::size_t formFeedsFrom = 0;  // where the run of form feeds at hand starts
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        const TextCluster& c = clusters[k];
        if (c.base == U'\f') {
            // The cluster before carries the form feed's column; a tab's width is Qt's own.
            // The run of form feeds is followed as it goes, not walked back at each of them.
            if (k == 0 || clusters[k - 1].base != U'\f') formFeedsFrom = k;
            const std::size_t before = formFeedsFrom;
            if (before == 0) {
                ++leadingFormFeeds;
            } else if (clusters[before - 1].base != U'\t') {
                cells[before - 1].formFeeds += column_;
                anyFormat = true;
            }
            continue;
        }
        if (c.base == U'\t') continue;  // Qt's tab stops are the page's (every 8 columns)
        Cell& cell = cells[k];
        cell.hidden = isHidden(c.base);
        const bool fits = !c.several() && fitsByItself(c.base);
        cell.measured = cell.hidden || (!fits && !isRightToLeft(c.base));
        // A hidden character's own glyph (nothing, or a box) shrinks to nothing: its picture is
        // painted over its cell.
        if (cell.hidden) cell.stretch = 1;
        anyFormat = anyFormat || cell.measured;
    }
    const std::size_t measured = static_cast<std::size_t>(
        std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.measured; }));
    // Qt's layout of a text takes time that grows with the number of its formats times the
    // number of its runs: a long line with a format at most of its characters (a font whose
    // glyphs fit no cells) would freeze the box at every layout. Such a line keeps the font's
    // own advances.
    if (!anyFormat || measured > kMostMeasured) {
        noFormats();
        return leadingFormFeeds;
    }
    // A block laid out again (after a change elsewhere, a scroll, a repaint) takes the formats
    // it had: measuring again would cost more than the layout itself.
    if (auto known = fitted_.constFind(text); known != fitted_.constEnd()) {
        if (known->formats != layout.formats()) layout.setFormats(known->formats);
        return known->leadingFormFeeds;
    }
    auto targetOf = [&](std::size_t k) { return columnsOf(clusters[k].base) * column_; };
    // Few clusters to measure in a long text are measured each in its window: the whole text
    // laid out to measure one placeholder would cost as much as the box's own layout of it.
    const bool windowed = measured * kWindowedShare < clusters.size();
    // The formats' ranges stay the same from here on, so Qt shapes the same runs each time.
    // Measured on a layout of its own, so that the block's layout only ever takes the formats
    // that fit.
    QTextLayout measuring(text, font_);
    measuring.setTextOption(layout.textOption());
    auto measure = [&] {
        if (!windowed) {
            applyFormats(measuring, clusters, cells, false);
            return advancesOf(measuring, text, font_, clusters, cells, lineWidth);
        }
        std::vector<qreal> advances(clusters.size(), 0);
        for (std::size_t k = 0; k < clusters.size(); ++k)
            if (cells[k].measured) advances[k] = windowAdvance(text, font_, clusters[k], cells[k]);
        return advances;
    };
    std::vector<qreal> advances = measure();
    bool narrowed = false;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        Cell& cell = cells[k];
        if (!cell.measured || cell.hidden || advances[k] <= targetOf(k) + kSame) continue;
        cell.stretch =
            std::clamp(static_cast<int>(std::floor(100 * targetOf(k) / advances[k])), 1, 100);
        narrowed = true;
    }
    if (narrowed) advances = measure();
    for (std::size_t k = 0; k < clusters.size(); ++k)
        if (cells[k].measured) cells[k].spacing = targetOf(k) - advances[k];
    applyFormats(layout, clusters, cells, true);
    if (fitted_.size() >= kFittedBlocks) fitted_.clear();
    fitted_.insert(text, Fitted{layout.formats(), leadingFormFeeds});
    return leadingFormFeeds;
}

QFont CellFit::pictureFont(char32_t picture) {
    auto it = pictureStretch_.constFind(picture);
    if (it == pictureStretch_.constEnd()) {
        const qreal advance =
            QFontMetricsF(font_).horizontalAdvance(QString::fromUcs4(&picture, 1));
        int stretch = 100;
        if (advance > column_ + kSame)
            stretch = std::clamp(static_cast<int>(std::floor(100 * column_ / advance)), 1, 100);
        it = pictureStretch_.insert(picture, stretch);
    }
    QFont font = font_;
    if (*it != 100) font.setStretch(*it);
    return font;
}

std::vector<HiddenCharacter> hiddenCharactersOf(const QString& text) {
    std::vector<HiddenCharacter> hidden;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar q = text.at(i);
        char32_t c = q.unicode();
        const int at = static_cast<int>(i);
        if (q.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(q, text.at(++i));
        if (c == U'\t') continue;
        if (const char32_t shown = pictureOf(c); shown != c)
            hidden.push_back(HiddenCharacter{at, shown});
    }
    for (std::size_t k = hidden.size(); k-- > 0;) {
        HiddenCharacter& h = hidden[k];
        if (text.at(h.at) != QLatin1Char('\f')) continue;
        const bool nextInRow = k + 1 < hidden.size() && hidden[k + 1].at == h.at + 1 &&
                               text.at(h.at + 1) == QLatin1Char('\f');
        h.columnsBefore = nextInRow ? hidden[k + 1].columnsBefore + 1 : 1;
        h.resumesAt = nextInRow ? hidden[k + 1].resumesAt : h.at + 1;
    }
    return hidden;
}

PieceColumns::PieceColumns(const QString& text, int width)
    : clusters_(clustersOf(text)), width_(width) {}

int PieceColumns::widthOf(const TextCluster& c) const {
    return c.base == U'\t' ? 8 - used_ % 8 : columnsOf(c.base);
}

int PieceColumns::before(int at) {
    for (; next_ < clusters_.size() && clusters_[next_].from < at; ++next_) {
        const int w = widthOf(clusters_[next_]);
        // A piece takes at least one cluster.
        if (used_ > 0 && used_ + w > width_) used_ = 0;
        used_ += w;
    }
    if (next_ < clusters_.size() && used_ > 0 && used_ + widthOf(clusters_[next_]) > width_)
        return 0;  // the cluster at `at` starts a piece
    return used_;
}
