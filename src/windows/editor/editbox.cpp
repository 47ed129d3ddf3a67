/*
 * Implements a plain-text editor widget that wraps its text into rows of equal-width columns and
 * paints those rows itself. The text lives in text_, with CR LF between lines; rows_ holds the
 * number of rows per line, and starts_ caches where the rows of wrapped lines begin, so both must
 * follow each change of text_ or columns_. Typing, deleting, input method commits, paste and drops
 * go through replace(), which changes text_ and hands the change to edited(); undo and redo join
 * there too. edited() lays out the touched lines, then scrolls to the caret and emits textChanged.
 * Painting and mouse hits turn the scroll position into a row number, the row into a RowPlace, and
 * that into cells whose columns times column_ give pixels.
 */
#include "windows/editor/editbox.h"

#include <algorithm>
#include <cmath>

#include <fontconfig/fontconfig.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include "document/textfile.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "windows/editor/editboxaccess.h"
#include "windows/textview.h"

namespace {

// Pixels between the box's edge and the text, on every side.
constexpr int kMargin = 4;
// Advances are whole 64ths of a pixel: below that two widths are the same.
constexpr qreal kSame = 1.0 / 128;
// Rows of a line whose starts are kept: some screens full of long lines.
constexpr qsizetype kKeptStarts = 4096;
// What the input method is told of the text around the caret, at most, each way.
constexpr qsizetype kSurrounding = 512;

// What the page prints in the cells of a cluster no installed font has.
constexpr char32_t kMissingBox = U'\u25A1';

// A control character or a noncharacter, which the page prints as its picture, and a carried
// byte, which it prints as the placeholder.
char32_t pictureOf(char32_t c) { return isCarriedByte(c) ? U'\uFFFD' : cp932::shownAs(c); }

// Word kinds for Ctrl+arrows: a word is a run of one kind; blanks separate words.
enum class WordKind { Blank, Word, Kanji, Hiragana, Katakana, Other };
// Judges one UTF-16 unit, so both halves of a surrogate pair come out as Word and a pair is not
// split between kinds. The iteration mark 0x3005 counts as Kanji, which keeps a word written with
// it in one piece. The kana and kanji tests must come before isLetterOrNumber(), which would claim
// those characters for Word.
WordKind kindOf(char16_t c) {
    if (c == u' ' || c == u'\t' || c == 0x3000 || c == u'\r' || c == u'\n') return WordKind::Blank;
    if ((c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005) return WordKind::Kanji;
    if (c >= 0x3041 && c <= 0x309F) return WordKind::Hiragana;
    if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F)) return WordKind::Katakana;
    if (QChar(c).isLetterOrNumber() || c == u'_' || QChar(c).isSurrogate()) return WordKind::Word;
    return WordKind::Other;
}

// A combining mark or the second half of a pair: part of the word of the character before.
bool continuesCluster(char16_t c) { return QChar(c).isMark() || QChar(c).isLowSurrogate(); }

// Typed text that is a character, not a key's control code.
bool isTypedText(const QString& text) {
    // Keys such as Shift or the arrows carry no text, and an empty string would otherwise pass the
    // loop below.
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return false;
    // DEL lies above 0x20, so the loop lets it through and it needs a test of its own.
    return text != QStringLiteral("\x7f");
}

}  // namespace

EditBox::EditBox(QWidget* parent) : QAbstractScrollArea(parent) {
    // A function's static is initialised once, so the accessibility factory is installed with the
    // first box built and not again for later ones.
    static const bool readable = [] {
        QAccessible::installFactory(editBoxAccessible);
        return true;
    }();
    Q_UNUSED(readable);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With compression off, quick repeats of a key arrive as separate presses instead of one event
    // with several characters.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The font has to be measured first: relayout() divides by column_, and visibleRows() divides
    // by rowHeight_.
    takeFont();
    relayout();
}

EditBox::~EditBox() = default;

// Returns whether the whole text was taken. When `between` is given it is called now and then
// during the work, and a false from it stops the loading; the box then holds a shorter text and
// the result is false. The caret, the anchor and both scroll bars go back to the beginning either
// way.
bool EditBox::setText(const QString& text, const std::function<bool()>& between) {
    // Text being composed was placed relative to the old caret, so it cannot outlive the old text.
    preedit_.clear();
    bool whole = text_.setText(text, between);
    starts_.clear();
    caret_ = anchor_ = 0;
    goalX_ = -1;
    if (between && whole && !layOutRows(between)) {
        // Stopped: the text ends with the lines laid out so far.
        const qsizetype lines = rows_.lineCount();
        // lineStart(lines) is the start of the first line not laid out; the 2 units before it are
        // the CR LF, which goes too. With "ab", CR LF, "cd" and one line laid out, the start is 4
        // and the text is cut to its first 2 units. Text and rows_ then agree on the number of
        // lines.
        text_.setText(text_.mid(0, text_.lineStart(lines) - 2));
        whole = false;
    }
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    Q_EMIT textChanged();
    return whole;
}

QString EditBox::selectedText() const {
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

// The repaint is needed because paintEvent() draws no caret in a read-only box. Edits themselves
// are refused in replace(), undo(), redo() and the input method handler.
void EditBox::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

// --- Font, rows and scroll bars ---

void EditBox::takeFont() {
    // The width of a blank is the unit of the whole layout: cell positions and widths are
    // multiples of it, whatever the real advances of the characters are.
    const QFontMetricsF metrics(font());
    column_ = metrics.horizontalAdvance(QLatin1Char(' '));
    rowHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    // One printable ASCII character with another advance is enough to clear the flag; such a font
    // is proportional, and paintRow() then places its characters one by one.
    asciiFits_ = true;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        asciiFits_ = asciiFits_ && std::abs(metrics.horizontalAdvance(QChar(c)) - column_) < kSame;
    // Three samples stand for the Japanese characters: a kanji and a hiragana must take exactly
    // two columns, a half-width katakana exactly one.
    japaneseFits_ = std::abs(metrics.horizontalAdvance(QChar(0x6F22)) - 2 * column_) < kSame &&
                    std::abs(metrics.horizontalAdvance(QChar(0x3042)) - 2 * column_) < kSame &&
                    std::abs(metrics.horizontalAdvance(QChar(0xFF76)) - column_) < kSame;
    face_ = QRawFont::fromFont(font(), QFontDatabase::Japanese);
    // If the font's Japanese comes from another family than its own, face_ is left invalid.
    // fitsItsCells() then answers false for Japanese characters, and they are drawn singly in
    // their cells.
    if (face_.familyName().compare(QRawFont::fromFont(font(), QFontDatabase::Any).familyName(),
                                   Qt::CaseInsensitive) != 0)
        face_ = QRawFont();
    // These three caches hold answers about the old font.
    fits_.clear();
    drawable_.clear();
    advances_.clear();
}

void EditBox::relayout() {
    // A set wrap width takes the place of the viewport's width, so rows then stay the same when
    // the window is resized.
    const qreal px = wrapWidth_ > 0 ? wrapWidth_ : viewport()->width();
    // Both margins come off before dividing. At 808 pixels and a column of 8, (808 - 8) / 8 gives
    // 100 columns. A box narrower than its margins still gets one column, since rows need room for
    // something.
    const int columns =
        column_ > 0 ? std::max(1, static_cast<int>(std::floor((px - 2 * kMargin) / column_))) : 1;
    if (columns != columns_ || rows_.lineCount() != text_.lineCount()) {
        columns_ = columns;
        layOutRows();
    }
    updateScrollBars();
}

// Counts the rows of every line for the current width and stores the counts in rows_. If `between`
// returns false, rows_ keeps the counts of the lines done so far and the result is false;
// setText() reads from rows_.lineCount() where to cut the text. The starts of wrapped rows are not
// computed here but later, in startsOf(), when a line is needed.
bool EditBox::layOutRows(const std::function<bool()>& between) {
    // Lines laid out between two turns of `between`: a few milliseconds of short lines.
    constexpr qsizetype kLinesAPiece = 64 * 1024;
    const qsizetype count = text_.lineCount();
    const qreal px = wrapWidth_ > 0 ? wrapWidth_ : viewport()->width();
    columns_ =
        column_ > 0 ? std::max(1, static_cast<int>(std::floor((px - 2 * kMargin) / column_))) : 1;
    starts_.clear();
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(count));
    // The start is carried along by adding spans, which spares a lookup of lineStart() for each
    // line.
    qsizetype start = 0;
    for (qsizetype n = 0; n < count; ++n) {
        if (between && n > 0 && n % kLinesAPiece == 0 && !between()) {
            rows_.assign(rows);
            return false;
        }
        const qsizetype span = text_.lineSpan(n);
        // A span includes the CR LF that ends the line, and the last line has none. The break must
        // not be counted as text to wrap.
        const qsizetype length = n + 1 < count ? span - 2 : span;
        rows.push_back(rowCountOf(text_.view(start, length), columns_));
        start += span;
    }
    rows_.assign(rows);
    return true;
}

// The vertical bar counts rows, not pixels, and its value is the row at the top of the view. It
// must be brought up to date after rows_ changes and before anything scrolls, because a bar clamps
// its value to its range.
void EditBox::updateScrollBars() {
    QScrollBar* v = verticalScrollBar();
    const int shown = visibleRows();
    // The last position shows the final screenful: 100 rows with 30 shown give a range of 0 to 70.
    // Fewer rows than fit give 0 to 0.
    v->setRange(0, static_cast<int>(std::max<std::int64_t>(0, rows_.rowCount() - shown)));
    v->setPageStep(std::max(1, shown));
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    // Rows wrapped to the viewport fit its width, so a sideways range exists only with a set wrap
    // width larger than the viewport.
    const int textWidth = wrapWidth_ > 0 ? wrapWidth_ : 0;
    h->setRange(0, std::max(0, textWidth - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(std::max(1, static_cast<int>(column_)));
}

// Zero or a negative width returns to wrapping at the viewport's width.
void EditBox::setWrapWidth(int px) {
    wrapWidth_ = std::max(px, 0);
    relayout();
    viewport()->update();
}

void EditBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // While the column count stays the same, a resize costs no layout and just adjusts the scroll
    // bars.
    relayout();
}

void EditBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        takeFont();
        // A computed count is at least 1, so -1 matches none of them and relayout() lays out the
        // lines even if the new font gives the same number of columns.
        columns_ = -1;
        relayout();
        viewport()->update();
    }
}

int EditBox::visibleRows() const {
    // Counts whole rows below the top margin: a height of 100 with rows of 16 gives 96 / 16 = 6.
    // The minimum of 1 keeps paging and scrolling to the caret working in a box lower than one
    // row.
    return std::max(1, (viewport()->height() - kMargin) / rowHeight_);
}

std::int64_t EditBox::topRow() const { return verticalScrollBar()->value(); }

// The x of column 0 in the viewport; it turns negative once the view is scrolled sideways.
qreal EditBox::textLeft() const { return kMargin - horizontalScrollBar()->value(); }

int EditBox::rowsOfLine(qsizetype line) const { return rows_.rowsOf(line); }

// Gives the offsets, counted from the line's start, at which its rows begin; the first is 0. Lines
// of one row share a constant and take no place in the cache. The reference may point into
// starts_, which a call for another line can clear or grow, so it should be used up before the
// next call.
const std::vector<int>& EditBox::startsOf(qsizetype line) const {
    static const std::vector<int> kOneRow{0};
    if (rows_.rowsOf(line) <= 1) return kOneRow;
    auto it = starts_.find(line);
    if (it == starts_.end()) {
        // The cache is emptied as a whole when full; the lines in view fill it again at the next
        // paint.
        if (starts_.size() >= kKeptStarts) starts_.clear();
        it = starts_.insert(line, rowStartsOf(text_.lineView(line), columns_));
    }
    return *it;
}

std::vector<int> EditBox::rowStartsOfLine(qsizetype line) const { return startsOf(line); }

// Finds the line that holds an absolute row number and the range of text in that row. The range
// ends where the next row starts or, in the line's last row, before the line break.
EditBox::RowPlace EditBox::rowPlace(std::int64_t row) const {
    int inLine = 0;
    const qsizetype line = rows_.lineOfRow(row, &inLine);
    const std::vector<int>& starts = startsOf(line);
    // Keeps the index within the starts, should rows_ count more rows for the line than there are
    // starts.
    inLine = std::min<int>(inLine, static_cast<int>(starts.size()) - 1);
    const qsizetype start = text_.lineStart(line);
    const qsizetype to = static_cast<std::size_t>(inLine) + 1 < starts.size()
                             ? start + starts[static_cast<std::size_t>(inLine) + 1]
                             : text_.lineEnd(line);
    return RowPlace{line, inLine, start + starts[static_cast<std::size_t>(inLine)], to};
}

// The reverse of rowPlace(), from an offset in the text to its row.
EditBox::RowPlace EditBox::rowOfOffset(qsizetype offset) const {
    const qsizetype line = text_.lineOf(offset);
    const std::vector<int>& starts = startsOf(line);
    const qsizetype start = text_.lineStart(line);
    // upper_bound finds the first row starting after the offset, so the row before it holds the
    // offset. With starts 0, 80 and 160, offset 80 gives index 2 and so row 1: an offset on a wrap
    // belongs to the row that begins there, not to the one that ends. As the first start is 0, the
    // row cannot become negative.
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset - start);
    const int row = static_cast<int>(it - starts.begin()) - 1;
    const qsizetype to = it != starts.end() ? start + *it : text_.lineEnd(line);
    return RowPlace{line, row, start + starts[static_cast<std::size_t>(row)], to};
}

// Numbers rows through the whole text, the same count that the vertical scroll bar uses.
std::int64_t EditBox::rowNumber(const RowPlace& place) const {
    return rows_.firstRowOf(place.line) + place.row;
}

qreal EditBox::xInRow(const RowPlace& place, qsizetype offset) const {
    // The caret stands at the leading edge of its character's cell (the right one of a
    // right-to-left letter), at the row's end after the last character's cell.
    const QStringView row = text_.view(place.from, place.to - place.from);
    // The x returned is measured from the text's left edge, without margin or scrolling. An offset
    // inside a cluster fails the test for its own cell and gets the leading edge of the next one,
    // or the row's end if there is none.
    const std::vector<RowCell> cells = cellsOf(row);
    const RowCell* before = nullptr;
    for (const RowCell& c : cells) {
        if (place.from + c.from >= offset)
            return (c.rightToLeft ? c.column + c.columns : c.column) * column_;
        before = &c;
    }
    if (!before) return 0;
    return (before->rightToLeft ? before->column : before->column + before->columns) * column_;
}

qsizetype EditBox::offsetInRow(const RowPlace& place, qreal x) const {
    // The cell under x, whichever its place in the text: the nearer of its edges in its own
    // direction. Left of every cell the leftmost one's, right of them the rightmost one's.
    const QStringView row = text_.view(place.from, place.to - place.from);
    const std::vector<RowCell> cells = cellsOf(row);
    // An empty row has no cells; its start and end are the same offset.
    if (cells.empty()) return place.to;
    const RowCell* leftmost = &cells.front();
    const RowCell* rightmost = &cells.front();
    for (const RowCell& c : cells) {
        const qreal left = c.column * column_, right = (c.column + c.columns) * column_;
        if (x >= left && x < right) {
            const bool leftHalf = x < (left + right) / 2;
            // The left half means the start of a left-to-right character but the end of a
            // right-to-left one. With a column of 8, a one-column cell at column 2 spans 16 to 24:
            // x 19 gives c.from and x 21 gives c.to, the other way round if it runs right to left.
            return place.from + (leftHalf != c.rightToLeft ? c.from : c.to);
        }
        if (c.column < leftmost->column) leftmost = &c;
        if (c.column > rightmost->column) rightmost = &c;
    }
    if (x < leftmost->column * column_)
        return place.from + (leftmost->rightToLeft ? leftmost->to : leftmost->from);
    return place.from + (rightmost->rightToLeft ? rightmost->from : rightmost->to);
}

// The result is in viewport coordinates and may lie outside the viewport when the offset is
// scrolled out of view.
QRect EditBox::cursorRect(qsizetype offset) const {
    const RowPlace place = rowOfOffset(text_.valid(offset));
    const qreal x = textLeft() + xInRow(place, offset);
    const std::int64_t row = rowNumber(place) - topRow();
    return QRect(static_cast<int>(std::floor(x)), kMargin + static_cast<int>(row) * rowHeight_, 1,
                 rowHeight_);
}

qsizetype EditBox::offsetAt(QPoint point) const {
    // floor() rather than integer division, which rounds towards zero: a point in the top margin
    // has to count as the row above the first shown. At y 0 with rows of 16, -4 / 16 becomes -1,
    // not 0. Above the first row the answer is the text's start, below the last its end.
    const std::int64_t row = topRow() + std::floor(qreal(point.y() - kMargin) / rowHeight_);
    if (row < 0) return 0;
    if (row >= rows_.rowCount()) return text_.size();
    return offsetInRow(rowPlace(row), point.x() - textLeft());
}

// --- Painting ---

bool EditBox::fitsItsCells(char32_t c) const {
    // True means that a character's advance equals the width of its cells, so paintRow() may draw
    // it together with its neighbours in one call without the columns drifting apart.
    if (c >= 0x20 && c < 0x7F) return asciiFits_;
    // A character that extends a cluster has no cells of its own, so it cannot take part in a run.
    if (!japaneseFits_ || !isJapaneseCell(c) || cp932::extendsCluster(c)) return false;
    auto it = fits_.constFind(c);
    if (it == fits_.constEnd()) it = fits_.insert(c, face_.isValid() && face_.supportsCharacter(c));
    return *it;
}

qreal EditBox::advanceOf(const QString& cluster) const {
    auto it = advances_.constFind(cluster);
    if (it == advances_.constEnd()) {
        // Clusters are open-ended in number, so the cache is dropped when it grows past this and
        // fills up again from what is painted.
        if (advances_.size() > 4096) advances_.clear();
        it = advances_.insert(cluster, QFontMetricsF(font()).horizontalAdvance(cluster));
    }
    return *it;
}

// Tells whether some installed font has the character. paintRow() asks this for the characters it
// draws singly, and shows a box where the answer is no.
bool EditBox::isDrawable(char32_t c) const {
    auto it = drawable_.constFind(c);
    if (it != drawable_.constEnd()) return *it;
    // Qt draws a character the font lacks from any installed font that has it, as fontconfig
    // lists them (and where none has it, an empty glyph of its own).
    bool drawable = QFontMetricsF(font()).inFontUcs4(c);
    // Searching the installed fonts is costly, so it happens just for characters missing from the
    // box's own font, and the answer is kept in drawable_.
    if (!drawable) {
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, c);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
        // A null configuration stands for fontconfig's current one. One matching font is enough.
        FcFontSet* fonts = FcFontList(nullptr, pattern, family);
        drawable = fonts && fonts->nfont > 0;
        if (fonts) FcFontSetDestroy(fonts);
        // Fontconfig objects are not freed by themselves: what was created above is released here
        // on the one path out. The pattern holds its own hold on the character set, so chars needs
        // its own release.
        FcObjectSetDestroy(family);
        FcPatternDestroy(pattern);
        FcCharSetDestroy(chars);
    }
    if (drawable_.size() > 4096) drawable_.clear();
    return *drawable_.insert(c, drawable);
}

// Builds a copy of the caret's line with the composed text put in at the caret, wrapped as if it
// had been typed there: nothing removed, preedit_.size() units added. The starts therefore count
// in units of composed.text, not of text_.
EditBox::ComposedLine EditBox::composedLine() const {
    ComposedLine composed;
    composed.line = text_.lineOf(caret_);
    composed.at = caret_ - text_.lineStart(composed.line);
    composed.text = text_.lineView(composed.line).toString();
    composed.text.insert(composed.at, preedit_);
    // The rows before the caret's stay; those after follow the line's own once they meet them.
    composed.starts = rowStartsAfterEdit(composed.text, columns_, startsOf(composed.line),
                                         static_cast<int>(composed.at), 0,
                                         static_cast<int>(preedit_.size()));
    return composed;
}

EditBox::ShownRow EditBox::shownRow(const RowPlace& place) const {
    const QStringView row = text_.view(place.from, place.to - place.from);
    // Selection bounds are made relative to the row and are not clipped: they may be negative or
    // lie past its end, which the comparisons in paintRow() allow for.
    const qsizetype from = selectionStart() - place.from, to = selectionEnd() - place.from;
    // The break counts as selected when the selection reaches beyond the last character of a line
    // that has a line after it. For a last row "abc" at offset 10, a selection from 11 to 15 gives
    // 1 to 5, and 5 > 3 marks the break; one ending at 13 gives 3 and does not.
    const bool breakSelected = place.to == text_.lineEnd(place.line) && from <= row.size() &&
                               to > row.size() && place.line + 1 < text_.lineCount();
    return ShownRow{row, from, to, breakSelected};
}

void EditBox::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const std::int64_t top = topRow();
    // The y at which row 0 would stand, far above the viewport in a scrolled text. With top row
    // 1000 and rows of 16 it is 4 - 16000, and adding 1000 rows brings the top row back to y 4.
    const qreal textTop = kMargin - static_cast<qreal>(top) * rowHeight_;
    // Text being composed by an input method flows into the caret's line: the characters after
    // the caret move on by its columns, its rows wrap as the line's own do, and the rows below
    // move down by any the line gains. The text itself is unchanged until the commit.
    const bool composing = !preedit_.isEmpty();
    const ComposedLine composed = composing ? composedLine() : ComposedLine{};
    const std::int64_t composedFirst = composing ? rows_.firstRowOf(composed.line) : 0;
    const std::int64_t composedRows = static_cast<std::int64_t>(composed.starts.size());
    // Rows the composed line has beyond those in rows_. If composing turns one row into two,
    // gained is 1; it lengthens the range of rows to paint and shifts the lines below.
    const std::int64_t gained = composing ? composedRows - rows_.rowsOf(composed.line) : 0;
    const std::int64_t first = top + std::max(0, (area.top() - kMargin) / rowHeight_);
    // Just the rows that touch the area to be repainted are drawn, so a caret blink costs about
    // one row.
    const std::int64_t last = std::min<std::int64_t>(rows_.rowCount() + gained - 1,
                                                     top + (area.bottom() - kMargin) / rowHeight_);
    // Stays -1 unless one of the rows painted below holds the input method's cursor.
    qreal composedCaretX = -1, composedCaretTop = 0;
    for (std::int64_t row = first; row <= last; ++row) {
        const qreal y = textTop + static_cast<qreal>(row) * rowHeight_;
        if (!composing || row < composedFirst) {
            paintRow(painter, shownRow(rowPlace(row)), y);
            continue;
        }
        if (row >= composedFirst + composedRows) {
            // rows_ knows nothing of the composed text, so a row below it is looked up at the
            // number it has without the gained rows.
            paintRow(painter, shownRow(rowPlace(row - gained)), y);
            continue;
        }
        const std::size_t k = static_cast<std::size_t>(row - composedFirst);
        const qsizetype from = composed.starts[k];
        const bool lastRow = k + 1 == composed.starts.size();
        const qsizetype to = lastRow ? composed.text.size() : composed.starts[k + 1];
        // The selection in the composed line's units: the composed text follows the caret.
        const qsizetype n = preedit_.size();
        const qsizetype lineStart = text_.lineStart(composed.line);
        qsizetype selFrom = selectionStart() - lineStart, selTo = selectionEnd() - lineStart;
        // Selection bounds after the composed text move on by its length. The tests differ on
        // purpose at the caret itself: with the caret at 5 and 3 units composed, a selection 5 to
        // 9 becomes 8 to 12, while 2 to 5 stays as it is, so the composed text is not shown as
        // selected.
        if (selFrom >= composed.at) selFrom += n;
        if (selTo > composed.at) selTo += n;
        const QStringView text = QStringView(composed.text).mid(from, to - from);
        const bool breakSelected = lastRow && selFrom <= composed.text.size() &&
                                   selTo > composed.text.size() &&
                                   composed.line + 1 < text_.lineCount();
        paintRow(painter,
                 ShownRow{text, selFrom - from, selTo - from, breakSelected, composed.at - from,
                          composed.at + n - from},
                 y);
        // The input method's own cursor, in the row that holds its place.
        const qsizetype cursor = composed.at + std::clamp<qsizetype>(preeditCaret_, 0, n);
        // A cursor on a wrap is shown at the start of the next row, not at the end of this one;
        // after the last row there is no next, so that row takes it.
        if (cursor >= from && (cursor < to || lastRow)) {
            int column = 0;
            for (const RowCell& c : cellsOf(text)) {
                if (from + c.from >= cursor) break;
                column = c.column + c.columns;
            }
            composedCaretX = textLeft() + column * column_;
            composedCaretTop = y;
        }
    }
    // While composing, the input method's cursor replaces the box's own caret and does not blink.
    // The box's caret needs focus, the shown phase of the blink and an editable text.
    if (composing) {
        if (composedCaretX >= 0)
            painter.fillRect(QRectF(composedCaretX, composedCaretTop, 1, rowHeight_),
                             palette().color(QPalette::Text));
    } else if (hasFocus() && caretShown_ && !readOnly_) {
        painter.fillRect(cursorRect(), palette().color(QPalette::Text));
    }
}

// Draws one row in three layers: selection background, characters, then the underline of composed
// text. Offsets in `content` count from the row's start, and `top` is the row's y in the viewport.
void EditBox::paintRow(QPainter& painter, const ShownRow& content, qreal top) const {
    const QStringView row = content.text;
    const qreal left = textLeft();
    const qsizetype selFrom = content.selectionFrom;
    const qsizetype selTo = content.selectionTo;
    const QColor text = palette().color(QPalette::Text);
    const QColor selectedText = palette().color(QPalette::HighlightedText);
    const QColor selected = palette().color(QPalette::Highlight);
    const std::vector<RowCell> cells = cellsOf(row);
    // The selection's background, cell by cell (a right-to-left run shows its cells in
    // another order than the text's), and its break at the end of the row's line.
    if (selTo > 0 && selFrom < row.size() + 2 && hasSelection()) {
        auto fill = [&](int fromColumn, int toColumn) {
            painter.fillRect(QRectF(left + fromColumn * column_, top,
                                    (toColumn - fromColumn) * column_, rowHeight_),
                             selected);
        };
        int endColumn = 0;
        for (const RowCell& c : cells) {
            // The rightmost edge is taken as a maximum, because in a row with right-to-left text
            // the last cell is not necessarily the one furthest right.
            endColumn = std::max(endColumn, c.column + c.columns);
            if (c.from >= selFrom && c.from < selTo) fill(c.column, c.column + c.columns);
        }
        if (content.breakSelected) fill(endColumn, endColumn + 1);
    }
    const qreal baseline = top + ascent_;
    painter.setFont(font());
    // Characters the font gives their cells go in runs; the others each in its cells.
    QString run;
    qreal runX = 0;
    bool runSelected = false;
    // Draws the gathered characters with one call and starts afresh. It has to run before the
    // colour or the expected column changes, and once more after the loop for the final run.
    auto flush = [&] {
        if (run.isEmpty()) return;
        painter.setPen(runSelected ? selectedText : text);
        painter.drawText(QPointF(left + runX, baseline), run);
        run.clear();
    };
    const qreal right = viewport()->width();
    int runEnd = 0;  // the column after the run's last cell
    for (const RowCell& c : cells) {
        const qreal x = c.column * column_;
        if (left + x > right) {
            if (c.rightToLeft) continue;  // a later cell in the text may stand further left
            break;
        }
        const bool isSelected = c.from >= selFrom && c.from < selTo;
        // Blanks need no drawing, as their background is already there, but they end the run: a
        // tab may be several columns wide, which the text of a run could not reproduce.
        if (c.base == U'\t' || c.base == U' ') {
            flush();
            continue;
        }
        const QStringView cluster = row.mid(c.from, c.to - c.from);
        // More units than the base character needs, 2 for a surrogate pair and 1 otherwise, means
        // that combining characters follow it.
        const bool several = cluster.size() > (QChar::requiresSurrogates(c.base) ? 2 : 1);
        const char32_t picture = pictureOf(c.base);
        // A run takes a cluster of a single character, left to right, shown as itself and as wide
        // as its cells. Anything else is placed by its own column, so an odd width does not push
        // the characters after it out of place.
        if (!several && !c.rightToLeft && picture == c.base && fitsItsCells(c.base)) {
            // The run goes on only if this cell begins where the last one ended and has the same
            // selection state; otherwise the text so far is drawn first.
            if (!run.isEmpty() && (runSelected != isSelected || runEnd != c.column)) flush();
            if (run.isEmpty()) {
                runX = x;
                runSelected = isSelected;
            }
            run += cluster;
            runEnd = c.column + c.columns;
            continue;
        }
        flush();
        // A cell wholly left of the viewport is skipped before the costlier font lookups and
        // measuring.
        if (left + x + c.columns * column_ < 0) continue;
        QString shown = picture != c.base ? QString::fromUcs4(&picture, 1) : cluster.toString();
        if (picture == c.base && !isDrawable(c.base)) {
            shown = QString::fromUcs4(&kMissingBox, 1);
        } else if (c.joinedForm) {
            // Drawn alone, a joining letter shows the form it takes among its neighbours.
            const qsizetype baseUnits = QChar::requiresSurrogates(c.base) ? 2 : 1;
            shown.replace(0, baseUnits, QString::fromUcs4(&c.joinedForm, 1));
        }
        const qreal target = c.columns * column_;
        const qreal advance = advanceOf(shown);
        painter.setPen(isSelected ? selectedText : text);
        if (advance > target + kSame && advance > 0) {
            // Narrowed into its cells, as the page narrows it.
            painter.save();
            // Moving the origin to the cell before scaling keeps the character's left edge in
            // place. A character 20 pixels wide in cells of 16 is scaled by 0.8 in width and keeps
            // its height. One narrower than its cells is drawn at their left edge unscaled.
            painter.translate(left + x, baseline);
            painter.scale(target / advance, 1);
            painter.drawText(QPointF(0, 0), shown);
            painter.restore();
        } else {
            painter.drawText(QPointF(left + x, baseline), shown);
        }
    }
    flush();
    // Text being composed is underlined, cell by cell.
    if (content.preeditTo > content.preeditFrom) {
        // One pixel under the baseline, but no lower than the row's last pixel, so the line is not
        // painted into the next row.
        const qreal under = std::min<qreal>(baseline + 1, top + rowHeight_ - 1);
        for (const RowCell& c : cells)
            if (c.from >= content.preeditFrom && c.from < content.preeditTo)
                painter.fillRect(QRectF(left + c.column * column_, under, c.columns * column_, 1),
                                 text);
    }
}

// --- Edits ---

void EditBox::replace(qsizetype from, qsizetype to, const QString& text, EditText::Kind kind) {
    // The common way into the text for edits other than undo and redo, so this one test also
    // covers callers that do not check for read-only themselves.
    if (readOnly_) return;
    const EditText::Change change = text_.replace(from, to, text, kind);
    // The selection collapses behind the inserted text. A change at 5 that adds 2 units leaves the
    // caret at 7, whatever was removed. The caret must be set before edited(), which scrolls to
    // it.
    caret_ = anchor_ = change.from + change.added;
    edited(change);
}

// Brings layout and view in line with a change already made in text_, with caret_ already at its
// new place. `change` tells the first line touched and how many line breaks went and came; lines
// outside that range keep their row counts.
void EditBox::edited(const EditText::Change& change) {
    // An edit inside one long line lays out only the rows about it.
    const auto known = starts_.constFind(change.firstLine);
    std::vector<int> within;
    // Needs the line's old starts and no line break removed or added. It has to happen before
    // starts_ is cleaned below, since `known` points into it.
    if (change.linesAdded == 0 && change.linesRemoved == 0 && known != starts_.constEnd()) {
        const qsizetype start = text_.lineStart(change.firstLine);
        within =
            rowStartsAfterEdit(text_.lineView(change.firstLine), columns_, *known,
                               static_cast<int>(change.from - start),
                               static_cast<int>(change.removed), static_cast<int>(change.added));
    }
    // Cached starts are found by line number. When the number of lines changes, the lines after
    // the edit are renumbered and their entries would belong to the wrong lines; otherwise just
    // the edited lines are dropped.
    if (change.linesAdded != change.linesRemoved) {
        starts_.clear();
    } else {
        for (qsizetype k = 0; k <= change.linesAdded; ++k) starts_.remove(change.firstLine + k);
    }
    std::vector<int> rows(static_cast<std::size_t>(change.linesAdded) + 1);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const qsizetype line = change.firstLine + static_cast<qsizetype>(k);
        const QStringView text = text_.lineView(line);
        // isOneRow() spares most short lines the computing of starts; an empty `within` from here
        // on means one row.
        if (within.empty() && !isOneRow(text, columns_)) within = rowStartsOf(text, columns_);
        rows[k] = within.empty() ? 1 : static_cast<int>(within.size());
        if (rows[k] > 1) starts_.insert(line, std::move(within));
        // The vector may have been moved from, so it is cleared to be empty for the next line.
        within.clear();
    }
    // The order matters: the scroll range follows from rows_, and scrolling to the caret needs
    // both. With the old range, a caret on a newly added last row could not be scrolled to.
    rows_.replace(change.firstLine, change.linesRemoved + 1, rows);
    goalX_ = -1;
    updateScrollBars();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    Q_EMIT textChanged();
}

void EditBox::insert(const QString& text) {
    replace(selectionStart(), selectionEnd(), text, EditText::Kind::Step);
}

// Typing over a selection is entered as a step, like a paste; plain typing has its own kind.
void EditBox::type(const QString& text) {
    replace(selectionStart(), selectionEnd(), text,
            hasSelection() ? EditText::Kind::Step : EditText::Kind::Typing);
}

void EditBox::deleteBack(bool word) {
    if (hasSelection()) {
        replace(selectionStart(), selectionEnd(), QString(), EditText::Kind::Step);
        return;
    }
    // At the start of the text this gives the caret's own offset and nothing is deleted. At a
    // line's start it covers the break, so the two lines join.
    const qsizetype from = word ? wordStartBefore(caret_) : clusterBefore(caret_);
    if (from < caret_) replace(from, caret_, QString(), EditText::Kind::Deleting);
}

void EditBox::deleteForward(bool word) {
    if (hasSelection()) {
        replace(selectionStart(), selectionEnd(), QString(), EditText::Kind::Step);
        return;
    }
    const qsizetype to = word ? wordEndAfter(caret_) : clusterAfter(caret_);
    if (to > caret_) replace(caret_, to, QString(), EditText::Kind::Deleting);
}

void EditBox::undo() {
    if (readOnly_ || !text_.canUndo()) return;
    const EditText::Undone u = text_.undo();
    // Undo takes the caret from text_ instead of deriving it from the change; the rest is the same
    // as for a new edit.
    caret_ = anchor_ = u.caret;
    edited(u.change);
}

void EditBox::redo() {
    if (readOnly_ || !text_.canRedo()) return;
    const EditText::Undone u = text_.redo();
    caret_ = anchor_ = u.caret;
    edited(u.change);
}

void EditBox::copy() {
    if (clipboard_ && hasSelection()) clipboard_->setText(selectedText());
}

void EditBox::cut() {
    if (readOnly_ || !hasSelection()) return;
    // Copying comes first, as replace() removes the selected text and collapses the selection.
    copy();
    replace(selectionStart(), selectionEnd(), QString(), EditText::Kind::Step);
}

void EditBox::paste() {
    if (readOnly_ || !clipboard_) return;
    const QString pasted = clipboard_->text();
    // Inserting an empty text would delete the selection, so an empty clipboard leaves the text
    // alone.
    if (!pasted.isEmpty()) insert(pasted);
}

// --- Caret and selection ---

void EditBox::select(qsizetype anchor, qsizetype caret) {
    // Both ends go through valid(), so callers may pass offsets without checking them. The anchor
    // may lie after the caret; selectionStart() and selectionEnd() put them in order.
    anchor_ = text_.valid(anchor);
    caret_ = text_.valid(caret);
    text_.endTyping();
    goalX_ = -1;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}

// The common end of caret moves by key and click. `keep` leaves the anchor in place, which extends
// the selection; without it the selection collapses. `keepGoal` retains the x that Up, Down and
// the page keys aim for, and other moves forget it.
void EditBox::moveTo(qsizetype offset, bool keep, bool keepGoal) {
    const qreal goal = goalX_;
    caret_ = text_.valid(offset);
    if (!keep) anchor_ = caret_;
    text_.endTyping();
    goalX_ = keepGoal ? goal : -1;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}

void EditBox::ensureCaretVisible() {
    // Scrolls no further than needed: a caret above the view becomes the top row, one below it the
    // last whole row. With 30 rows shown from row 0, a caret on row 30 sets the top to 1.
    const std::int64_t row = rowNumber(rowOfOffset(caret_));
    const std::int64_t top = topRow();
    const int shown = visibleRows();
    QScrollBar* v = verticalScrollBar();
    if (row < top)
        v->setValue(static_cast<int>(row));
    else if (row >= top + shown)
        v->setValue(static_cast<int>(row - shown + 1));
    QScrollBar* h = horizontalScrollBar();
    if (h->maximum() > 0) {
        // This x includes the margin but not the scrolling, so it compares directly with the bar's
        // value.
        const qreal x = kMargin + xInRow(rowOfOffset(caret_), caret_);
        if (x < h->value())
            h->setValue(static_cast<int>(x) - kMargin);
        else if (x + kMargin > h->value() + viewport()->width())
            h->setValue(static_cast<int>(x + 2 * kMargin) - viewport()->width());
    }
}

// The start of the cluster before the offset, which is where Left goes and how far Backspace
// deletes. From inside a cluster it gives that cluster's own start.
qsizetype EditBox::clusterBefore(qsizetype offset) const {
    if (offset <= 0) return 0;
    const qsizetype line = text_.lineOf(offset);
    const qsizetype start = text_.lineStart(line);
    if (offset == start) return text_.valid(offset - 1);  // the break before
    // An offset on a wrap belongs to the row after it, but the cluster sought is in the row
    // before. Looking up offset - 1 finds that row: at a wrap at 80, it is the row that holds 79.
    const RowPlace place = rowOfOffset(offset == start ? offset : offset - 1);
    const QStringView row = text_.view(place.from, place.to - place.from);
    qsizetype before = place.from;
    for (const RowCell& c : cellsOf(row)) {
        if (place.from + c.from >= offset) break;
        before = place.from + c.from;
    }
    return before;
}

qsizetype EditBox::clusterAfter(qsizetype offset) const {
    if (offset >= text_.size()) return text_.size();
    const qsizetype line = text_.lineOf(offset);
    // At a line's end the next step is over the break, CR and LF together.
    if (offset == text_.lineEnd(line)) return std::min(text_.size(), offset + 2);
    const RowPlace place = rowOfOffset(offset);
    const QStringView row = text_.view(place.from, place.to - place.from);
    for (const RowCell& c : cellsOf(row))
        if (place.from + c.to > offset) return place.from + c.to;
    return place.to;
}

// Steps back over blanks and then over one run of a kind, staying within the line. In "abc  def"
// the caret goes from 8 to 5 and from 5 to 0. From a line's start it crosses the break and stops
// there.
qsizetype EditBox::wordStartBefore(qsizetype offset) const {
    if (offset <= 0) return 0;
    const qsizetype line = text_.lineOf(offset);
    const qsizetype start = text_.lineStart(line);
    if (offset == start) return text_.valid(offset - 1);
    qsizetype at = offset;
    while (at > start && kindOf(text_.at(at - 1)) == WordKind::Blank) --at;
    if (at == start) return at;
    // The kind is read from the character that carries the combining marks, since a mark itself
    // would come out as Other and end the run at once.
    qsizetype base = at - 1;
    while (base > start && continuesCluster(text_.at(base))) --base;
    const WordKind kind = kindOf(text_.at(base));
    while (at > start && (kindOf(text_.at(at - 1)) == kind || continuesCluster(text_.at(at - 1))))
        --at;
    return at;
}

// Passes the rest of the word and then the blanks after it, so it stops at the next word: in "abc
// def" from 0 to 5. From a blank it passes only blanks. It stays in the line unless it starts at
// the line's end, where it passes the break.
qsizetype EditBox::wordEndAfter(qsizetype offset) const {
    const qsizetype line = text_.lineOf(offset);
    const qsizetype end = text_.lineEnd(line);
    if (offset >= end) return std::min(text_.size(), offset + 2);
    qsizetype at = offset;
    const WordKind kind = kindOf(text_.at(at));
    if (kind != WordKind::Blank)
        while (at < end && (kindOf(text_.at(at)) == kind || continuesCluster(text_.at(at)))) ++at;
    while (at < end && kindOf(text_.at(at)) == WordKind::Blank) ++at;
    return at;
}

// --- Keys ---

bool EditBox::moveByKey(QKeyEvent* e) {
    using K = QKeySequence;
    struct Move {
        K::StandardKey move, select;
        int what;
    };
    enum {
        Left,
        Right,
        Up,
        Down,
        PageUp,
        PageDown,
        Home,
        End,
        DocStart,
        DocEnd,
        WordLeft,
        WordRight
    };
    // Pairs a plain move with its selecting variant. Matching standard keys instead of key codes
    // follows the platform's bindings.
    static const Move kMoves[] = {
        {K::MoveToPreviousChar, K::SelectPreviousChar, Left},
        {K::MoveToNextChar, K::SelectNextChar, Right},
        {K::MoveToPreviousLine, K::SelectPreviousLine, Up},
        {K::MoveToNextLine, K::SelectNextLine, Down},
        {K::MoveToPreviousPage, K::SelectPreviousPage, PageUp},
        {K::MoveToNextPage, K::SelectNextPage, PageDown},
        {K::MoveToStartOfLine, K::SelectStartOfLine, Home},
        {K::MoveToEndOfLine, K::SelectEndOfLine, End},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument, DocStart},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument, DocEnd},
        {K::MoveToPreviousWord, K::SelectPreviousWord, WordLeft},
        {K::MoveToNextWord, K::SelectNextWord, WordRight},
    };
    for (const Move& m : kMoves) {
        const bool selecting = e->matches(m.select);
        if (!selecting && !e->matches(m.move)) continue;
        const RowPlace place = rowOfOffset(caret_);
        auto vertical = [&](std::int64_t rows) {
            // The x is taken from the caret at the first vertical move and then kept. From x 80,
            // Down through a row that ends at 24 puts the caret there, and the next Down returns
            // to 80 if that row is long enough. A move beyond the first or last row goes to the
            // text's start or end.
            if (goalX_ < 0) goalX_ = xInRow(place, caret_);
            const std::int64_t target = rowNumber(place) + rows;
            if (target < 0) return qsizetype{0};
            if (target >= rows_.rowCount()) return text_.size();
            return offsetInRow(rowPlace(target), goalX_);
        };
        switch (m.what) {
            case Left:
                // Without Shift, an arrow first drops the selection and puts the caret at its edge
                // on that side, without a further step. The comma calls the void function and then
                // returns true.
                if (hasSelection() && !selecting) return moveTo(selectionStart(), false), true;
                moveTo(clusterBefore(caret_), selecting);
                return true;
            case Right:
                if (hasSelection() && !selecting) return moveTo(selectionEnd(), false), true;
                moveTo(clusterAfter(caret_), selecting);
                return true;
            case Up:
                moveTo(vertical(-1), selecting, true);
                return true;
            case Down:
                moveTo(vertical(1), selecting, true);
                return true;
            case PageUp:
            case PageDown: {
                const int page = (m.what == PageUp ? -1 : 1) * visibleRows();
                const qsizetype to = vertical(page);
                QScrollBar* v = verticalScrollBar();
                // Scrolling by the same number of rows keeps the caret at its height on the
                // screen, as far as the bar's range allows; moveTo() corrects the rest.
                v->setValue(v->value() + page);
                moveTo(to, selecting, true);
                return true;
            }
            case Home:
                // Home goes to the start of the wrapped row, not to that of the line.
                moveTo(place.from, selecting);
                return true;
            case End: {
                // The end of a wrapped row is the start of the next: the caret stays on this row
                // before its last character, the line's last row at the line's end.
                const bool lastRow = place.to == text_.lineEnd(place.line);
                moveTo(lastRow ? place.to : clusterBefore(place.to), selecting);
                return true;
            }
            case DocStart:
                moveTo(0, selecting);
                return true;
            case DocEnd:
                moveTo(text_.size(), selecting);
                return true;
            case WordLeft:
                moveTo(wordStartBefore(caret_), selecting);
                return true;
            case WordRight:
                moveTo(wordEndAfter(caret_), selecting);
                return true;
        }
    }
    return false;
}

// Returns whether the key was used. In a read-only box undo, redo, cut and paste still count as
// used, though they change nothing.
bool EditBox::editByKey(QKeyEvent* e) {
    if (e->matches(QKeySequence::SelectAll)) return selectAll(), true;
    if (e->matches(QKeySequence::Copy)) return copy(), true;
    if (e->matches(QKeySequence::Undo)) return undo(), true;
    // Both of the usual redo keys, whichever the desktop's bindings name.
    const bool ctrl = e->modifiers() == Qt::ControlModifier;
    const bool ctrlShift = e->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if (e->matches(QKeySequence::Redo) || (ctrl && e->key() == Qt::Key_Y) ||
        (ctrlShift && e->key() == Qt::Key_Z))
        return redo(), true;
    if (e->matches(QKeySequence::Cut)) return cut(), true;
    if (e->matches(QKeySequence::Paste)) return paste(), true;
    if (readOnly_) return false;
    if (e->matches(QKeySequence::DeleteStartOfWord)) return deleteBack(true), true;
    if (e->matches(QKeySequence::DeleteEndOfWord)) return deleteForward(true), true;
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier))
        return deleteBack(false), true;
    if (e->matches(QKeySequence::Delete)) return deleteForward(false), true;
    // Shift+Enter too starts a new line: the file has no other line end.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter with Ctrl, Alt or Meta is left to the parent widgets; the keypad flag is allowed
        // because the keypad's Enter carries it.
        if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
        type(QStringLiteral("\r\n"));
        return true;
    }
    if (e->key() == Qt::Key_Tab && !(e->modifiers() & ~Qt::ShiftModifier)) {
        type(QStringLiteral("\t"));
        return true;
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    // A key held with one of these modifiers is a command, even if it brings text along.
    const bool command =
        (mods & Qt::ControlModifier) || (mods & Qt::AltModifier) || (mods & Qt::MetaModifier);
    if (!command && isTypedText(e->text())) {
        type(e->text());
        return true;
    }
    return false;
}

void EditBox::keyPressEvent(QKeyEvent* event) {
    if (moveByKey(event) || editByKey(event)) {
        event->accept();
        return;
    }
    event->ignore();
}

bool EditBox::event(QEvent* event) {
    // Tab is a character of the text here, not the key that moves the focus on.
    if (event->type() == QEvent::KeyPress && !readOnly_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            // QWidget::event() would take Tab for moving the focus before keyPressEvent() saw it,
            // so it is passed on directly. In a read-only box Tab keeps that usual meaning.
            keyPressEvent(key);
            return true;
        }
    }
    // Keys the box uses are not the window's shortcuts; everything else is.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        const bool command = (mods & Qt::ControlModifier) || (mods & Qt::AltModifier);
        const QKeySequence::StandardKey ours[] = {
            QKeySequence::Copy,
            QKeySequence::Cut,
            QKeySequence::Paste,
            QKeySequence::Undo,
            QKeySequence::Redo,
            QKeySequence::SelectAll,
            QKeySequence::MoveToNextWord,
            QKeySequence::MoveToPreviousWord,
            QKeySequence::SelectNextWord,
            QKeySequence::SelectPreviousWord,
            QKeySequence::MoveToStartOfDocument,
            QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectStartOfDocument,
            QKeySequence::SelectEndOfDocument,
            QKeySequence::DeleteStartOfWord,
            QKeySequence::DeleteEndOfWord,
        };
        bool used = !command && (isTypedText(key->text()) || key->key() == Qt::Key_Backspace ||
                                 key->key() == Qt::Key_Delete);
        for (QKeySequence::StandardKey k : ours) used = used || key->matches(k);
        if (used) {
            // Accepting this event tells Qt to deliver the key as an ordinary press instead of
            // triggering a shortcut bound to it.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// --- Input method ---

void EditBox::inputMethodEvent(QInputMethodEvent* event) {
    if (readOnly_) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qsizetype from = selectionStart(), to = selectionEnd();
        // The replacement start counts from the caret: at caret 10, a start of -3 and a length of
        // 3 replace 7 to 10. An existing selection takes precedence and is what the commit
        // replaces.
        if (event->replacementLength() > 0 && !hasSelection()) {
            from = text_.valid(caret_ + event->replacementStart());
            to = text_.valid(from + event->replacementLength());
        }
        replace(from, to, event->commitString(), EditText::Kind::Typing);
    }
    // Set after the commit, since an event may finish one piece of text and begin the next; the
    // new composition then stands at the caret behind the committed text. An empty string ends the
    // composition.
    preedit_ = event->preeditString();
    preeditCaret_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes())
        if (a.type == QInputMethodEvent::Cursor) preeditCaret_ = a.start;
    viewport()->update();
    event->accept();
}

QVariant EditBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    const qsizetype line = text_.lineOf(caret_);
    const qsizetype lineStart = text_.lineStart(line);
    // The surrounding text is limited to the caret's line and to kSurrounding units each way, and
    // cursor and anchor are given relative to its start. At caret 1000 in a line that starts at 0,
    // the text begins at 488 and the cursor position is 512.
    const qsizetype from = std::max(lineStart, caret_ - kSurrounding);
    const qsizetype to = std::min(text_.lineEnd(line), caret_ + kSurrounding);
    switch (query) {
        case Qt::ImEnabled:
            return !readOnly_;
        case Qt::ImCursorRectangle: {
            QRect r = cursorRect();
            // cursorRect() counts from the viewport, while Qt expects the widget's own coordinates
            // here.
            r.translate(viewport()->pos());
            return r;
        }
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(caret_ - from);
        case Qt::ImAnchorPosition:
            // The anchor may be lines away, so it is brought to the nearer end of the text
            // reported.
            return static_cast<int>(std::clamp(anchor_, from, to) - from);
        case Qt::ImSurroundingText:
            return text_.mid(from, to - from);
        case Qt::ImCurrentSelection:
            return text_.mid(selectionStart(),
                             std::min<qsizetype>(selectionEnd() - selectionStart(), 4096));
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        case Qt::ImAbsolutePosition:
            return static_cast<qlonglong>(caret_);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- Mouse ---

void EditBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A single click ends the selecting by words that a double click began.
    selectingWords_ = false;
    moveTo(offsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void EditBox::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    QPoint p = event->position().toPoint();
    // Beyond the top or the bottom the view follows, a row at a time.
    QScrollBar* v = verticalScrollBar();
    // Scrolls one row per mouse move, so the view goes on only while the pointer moves.
    if (p.y() < 0) v->setValue(v->value() - 1);
    if (p.y() > viewport()->height()) v->setValue(v->value() + 1);
    // After scrolling, the point is brought back into the viewport, so that the caret goes to a
    // row at its edge rather than far beyond it.
    p.setY(std::clamp(p.y(), 0, viewport()->height() - 1));
    qsizetype at = offsetAt(p);
    if (selectingWords_) {
        const qsizetype start = std::min(anchor_, caret_);
        at = at >= start ? wordEndAfter(at) : wordStartBefore(at);
    }
    // The anchor is left alone, so the selection stretches from it to the pointer.
    caret_ = text_.valid(at);
    goalX_ = -1;
    ensureCaretVisible();
    viewport()->update();
}

void EditBox::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void EditBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const qsizetype at = offsetAt(event->position().toPoint());
    const qsizetype line = text_.lineOf(at);
    const qsizetype start = text_.lineStart(line), end = text_.lineEnd(line);
    // An empty line has no character to take a word from.
    if (at >= end && at == start) return;
    // A click behind the last character counts as one on that character.
    const qsizetype inside = at < end ? at : at - 1;
    const WordKind kind = kindOf(text_.at(inside));
    qsizetype from = inside, to = inside + 1;
    // Grows the range both ways over units of the same kind, within the line. A double click on a
    // blank thus selects the run of blanks. A combining mark at the left end draws in the
    // character it belongs to.
    while (from > start && (kindOf(text_.at(from - 1)) == kind || continuesCluster(text_.at(from))))
        --from;
    while (to < end && (kindOf(text_.at(to)) == kind || continuesCluster(text_.at(to)))) ++to;
    select(from, to);
    selectingWords_ = true;
}

void EditBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu();
    // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it
    // closes. Otherwise it would stay, as a child of the box, until the box goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* EditBox::makeContextMenu() {
    // Qt's own texts, in the translation the program loads.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    auto* menu = new QMenu(this);
    // Entries are enabled or greyed by the state at the time the menu is made, so a new menu is
    // built for each request.
    auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* a = menu->addAction(tr(text), this, slot);
        a->setShortcut(key);
        a->setEnabled(enabled);
        return a;
    };
    const bool editable = !readOnly_;
    add("&Undo", QKeySequence::Undo, editable && text_.canUndo(), [this] { undo(); });
    add("&Redo", QKeySequence::Redo, editable && text_.canRedo(), [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, editable && hasSelection() && clipboard_, [this] { cut(); });
    add("&Copy", QKeySequence::Copy, hasSelection() && clipboard_, [this] { copy(); });
    add("&Paste", QKeySequence::Paste, editable && clipboard_ && !clipboard_->text().isEmpty(),
        [this] { paste(); });
    add("Delete", QKeySequence::UnknownKey, editable && hasSelection(),
        [this] { replace(selectionStart(), selectionEnd(), QString(), EditText::Kind::Step); });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, !text_.isEmpty(), [this] { selectAll(); });
    return menu;
}

// --- Focus, caret blink, scrolling, drops ---

void EditBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void EditBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    // The caret is drawn only with focus, so this repaint removes it.
    viewport()->update();
}

void EditBox::restartBlink() {
    // Every move of the caret comes here: a screen reader hears of it.
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
        QAccessible::updateAccessibility(&moved);
    }
    // The caret is shown at once after a move and the blink starts over; otherwise it could be
    // invisible just where it has arrived.
    caretShown_ = true;
    // The flash time covers one shown and one hidden phase, so the timer runs at half of it: 1000
    // ms gives 500. A time of zero means no blinking, and the caret stays shown.
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && period > 0)
        blink_.start(period, this);
    else
        blink_.stop();
}

void EditBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    // Only a narrow strip about the caret is repainted, not the whole text.
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
}

// Rows are placed from the scroll bars' values at each paint, so scrolling just asks for a new
// paint and moves no pixels.
void EditBox::scrollContentsBy(int, int) { viewport()->update(); }

void EditBox::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void EditBox::dragMoveEvent(QDragMoveEvent* event) {
    if (!readOnly_ && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Text dropped goes in where it is dropped, as one step.
void EditBox::dropEvent(QDropEvent* event) {
    if (readOnly_ || !event->mimeData()->hasText()) return event->ignore();
    const qsizetype at = offsetAt(event->position().toPoint());
    // Collapses the selection at the drop point first, as insert() would otherwise replace the
    // text selected elsewhere.
    select(at, at);
    insert(event->mimeData()->text());
    event->acceptProposedAction();
}
