#include "windows/editor/editbox.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include "windows/editor/cellfit.h"

// The box's own layout, which lays every block out itself when it is first shown and after each
// change: every character in the cells it takes on paper (CellFit), and lines that wrap where the
// page's cutter would cut them at the width the box offers, a whole number of columns. That
// width is the box's own or a fixed one: lines then wrap that far from the left edge of the text
// whatever the box's width. The box finds every block's lines through blockBoundingRect.
class FixedWidthLayout : public QPlainTextDocumentLayout {
public:
    // The box's viewport gives the width when there is no fixed one.
    FixedWidthLayout(QTextDocument* document, const QWidget* viewport)
        : QPlainTextDocumentLayout(document), viewport_(viewport) {}

    int width() const { return width_; }
    void setWidth(int px) { width_ = px; }
    CellFit& cells() { return cells_; }

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (block.isValid() && (block.layout()->lineCount() == 0 ||
                                (isStandIn(block) && !widthAboutToChange(block))))
            const_cast<FixedWidthLayout*>(this)->layOut(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

    QSizeF documentSize() const override {
        const QSizeF size = QPlainTextDocumentLayout::documentSize();
        return QSizeF(std::max<qreal>(size.width(), width_), size.height());
    }

    void documentChanged(int from, int charsRemoved, int charsAdded) override {
        if (flushing_) return;
        QTextDocument* doc = document();
        // A change within one block the plain-text layout lays out again at once, at the
        // viewport's width and with the formats of the block's text before the change: those
        // go first, and the block is laid out anew here. Other changed blocks come back
        // without lines and are laid out when they are shown.
        const QTextBlock changed = doc->findBlock(from);
        const bool oneBlock =
            changed.isValid() &&
            changed == doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
        if (oneBlock) changed.layout()->clearFormats();
        // A long block is laid out here alone, not first by the plain-text layout as well:
        // each layout of it costs as much as a key may take. The plain-text layout counts
        // the blocks it has seen, so only a change that keeps their number goes past it.
        const bool ownLayoutOnly =
            oneBlock && changed.length() > kLongBlock && doc->blockCount() == blocksSeen_;
        int linesBefore = changed.lineCount();
        if (!ownLayoutOnly) {
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            blocksSeen_ = doc->blockCount();
            if (!oneBlock || changed.layout()->lineCount() == 0) return;
            linesBefore = changed.layout()->lineCount();
        }
        layOut(changed);
        if (changed.layout()->lineCount() == linesBefore)
            Q_EMIT updateBlock(changed);
        else
            Q_EMIT update();
    }

private:
    // A block this long takes long enough to lay out (some 0.4 ms a thousand characters) for
    // a layout thrown away at once to count.
    static constexpr int kLongBlock = 16 * 1024;

    // Lines a block takes at least: no cluster takes less than a column, or more than four
    // UTF-16 units a column.
    int fewestLines(const QTextBlock& block) const {
        const int columns = columnsAvailable();
        return columns > 0 ? std::max(1, block.length() / 4 / columns) : 1;
    }

    // Whether the width a long block would be laid out at now is about to change, so that
    // its layout would be thrown away before anyone sees it: the box is not shown yet, and its
    // viewport does not have its size.
    bool widthAboutToChange(const QTextBlock& block) const {
        return width_ == 0 && block.length() > kLongBlock && !viewport_->isVisible();
    }

    // A stand-in layout's lines end before its block does.
    static bool isStandIn(const QTextBlock& block) {
        const QTextLayout* layout = block.layout();
        const int count = layout->lineCount();
        if (count == 0) return false;
        const QTextLine last = layout->lineAt(count - 1);
        return last.textStart() + last.textLength() < block.length() - 1;
    }

    // Until the width is settled a long block stands in with its first line and the number
    // of lines it takes at least: the box sizes its scroll bar by that number, and the block
    // is laid out for good when it is next shown at a settled width.
    void layOutStandIn(const QTextBlock& block) {
        QTextDocument* doc = document();
        const qreal margin = doc->documentMargin();
        QTextLayout* layout = block.layout();
        layout->setTextOption(doc->defaultTextOption());
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLeadingIncluded(true);
        line.setNumColumns(1);
        line.setPosition(QPointF(margin, 0));
        layout->endLayout();
        const int linesBefore = doc->lineCount();
        const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? fewestLines(block) : 0);
        if (doc->lineCount() != linesBefore) sizeChanged();
    }

    // The box sizes its scroll bars by the number of lines; it asks for block sizes while
    // it does, so it hears of the change afterwards, once.
    void sizeChanged() {
        if (sizePending_) return;
        sizePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                sizePending_ = false;
                Q_EMIT documentSizeChanged(documentSize());
            },
            Qt::QueuedConnection);
    }

    // Whole columns of the font's blank that fit the width lines wrap at.
    int columnsAvailable() const {
        const qreal margin = document()->documentMargin();
        const qreal px = width_ > 0 ? width_ : viewport_->width();
        if (px <= 0 || cells_.column() <= 0) return 0;
        return std::max(1, static_cast<int>(std::floor((px - 2 * margin) / cells_.column())));
    }

    bool shiftMissesTabs(const QString& text, const QTextLine& line, qreal shift) const {
        const int columns = qRound(shift / cells_.column());
        if (columns % 8 == 0) return false;
        // Only the line's own text: a search to the end of a long block at every line of it
        // would grow with the square of the block's length.
        return QStringView(text).mid(line.textStart(), line.textLength()).contains(u'\t');
    }

    // As the plain-text layout lays a block out, at our width and with the cells' formats.
    void layOut(const QTextBlock& block) {
        if (widthAboutToChange(block)) {
            layOutStandIn(block);
            return;
        }
        QTextDocument* doc = document();
        if (cells_.column() <= 0 || doc->defaultFont() != cells_.font())
            cells_.setFont(doc->defaultFont());
        const qreal margin = doc->documentMargin();
        QTextLayout* layout = block.layout();
        layout->setTextOption(doc->defaultTextOption());
        layout->setCacheEnabled(block.length() > kLongBlock);
        // Every cell is a whole number of columns wide, so a line of n columns breaks where the
        // cutter cuts it at n; the slack only keeps rounding and a glyph's overhang from
        // breaking a line early.
        const int columns = columnsAvailable();
        const qreal lineWidth =
            columns > 0 ? columns * cells_.column() + std::min(cells_.column() / 2, margin)
                        : qreal(INT_MAX) - 2 * margin;
        // Text being composed by an input method carries the method's own formats.
        const QList<QTextLayout::FormatRange> formatsBefore = layout->formats();
        const QString text = block.text();
        const int leadingFormFeeds =
            layout->preeditAreaText().isEmpty() ? cells_.fit(*layout, text, lineWidth) : 0;
        // New formats tell the document of a change of the block, which it would take, with
        // every block between, for part of its next edit: a key typed at the top after the
        // last block was fitted would lay out the whole document again. The change is taken
        // here, as nothing (inside an edit it is part of that edit).
        if (layout->formats() != formatsBefore) {
            flushing_ = true;
            doc->markContentsDirty(block.position(), block.length());
            flushing_ = false;
        }
        const int linesBefore = doc->lineCount();
        qreal height = 0;
        layout->beginLayout();
        std::optional<PieceColumns> pieces;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // Form feeds at the start take their columns here, before the first line; a line
            // after blanks Qt kept on the line before starts at the column the page gives it.
            qreal shift = leadingFormFeeds * cells_.column();
            if (line.lineNumber() > 0) {
                if (!pieces) pieces.emplace(text, columns);
                shift = pieces->before(line.textStart()) * cells_.column();
            }
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth - shift);
            // Qt counts a tab from the line's own start: in a line moved by other than whole
            // tab stops the tabs would miss the page's, and the line stays where Qt puts it.
            if (line.lineNumber() > 0 && shift > 0 && shiftMissesTabs(text, line, shift)) {
                shift = 0;
                line.setLineWidth(lineWidth);
            }
            line.setPosition(QPointF(margin + shift, height));
            height += line.height();
            if (line.leading() < 0) height += qCeil(line.leading());
        }
        layout->endLayout();
        const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
        if (doc->lineCount() != linesBefore) sizeChanged();
    }

    const QWidget* viewport_;
    int width_ = 0;
    bool sizePending_ = false;
    int blocksSeen_ = -1;
    bool flushing_ = false;
    CellFit cells_;
};

EditBox::EditBox(QWidget* parent) : QPlainTextEdit(parent) {
    auto* doc = new QTextDocument(this);
    layout_ = new FixedWidthLayout(doc, viewport());
    doc->setDocumentLayout(layout_);
    setDocument(doc);
    // Lines break at the last character that fits, as the printout cuts them. A break at word
    // boundaries would also search a long line without blanks for one at every wrapped line,
    // which grows with the square of the line's length.
    setWordWrapMode(QTextOption::WrapAnywhere);
}

void EditBox::setWrapWidth(int px) {
    layout_->setWidth(std::max(px, 0));
    // Toggling the mode lays every block out again, now at the new width.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

int EditBox::wrapWidth() const { return layout_->width(); }

namespace {

// A line this long is taller than any box: at most four UTF-16 units a column and some 400
// columns to a line, it takes 40 lines and more.
constexpr qsizetype kTallerThanTheBox = 64 * 1024;

bool hasLineLongerThan(QStringView text, qsizetype length) {
    for (qsizetype from = 0; text.size() - from > length;) {
        const qsizetype end = text.indexOf(u'\n', from);
        const QStringView line = text.mid(from, (end < 0 ? text.size() : end) - from);
        // A lone CR is a break of its own.
        if (line.size() > length) {
            qsizetype start = 0;
            for (qsizetype cr = line.indexOf(u'\r'); cr >= 0; cr = line.indexOf(u'\r', start)) {
                if (cr - start > length) return true;
                start = cr + 1;
            }
            if (line.size() - start > length) return true;
        }
        if (end < 0) break;
        from = end + 1;
    }
    return false;
}

}  // namespace

void EditBox::prepareFor(const QString& text) {
    // The scroll bar a long line needs is there before the line is laid out: coming after the
    // first layout, it would narrow the box and have the whole line laid out again.
    setVerticalScrollBarPolicy(hasLineLongerThan(text, kTallerThanTheBox)
                                   ? Qt::ScrollBarAlwaysOn
                                   : Qt::ScrollBarAsNeeded);
}

qreal EditBox::columnWidth() const { return layout_->cells().column(); }

// A character without a visible form takes its cell with nothing drawn there: its picture is
// drawn over the text, in the selection's colour where it is selected.
void EditBox::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    const QTextCursor cursor = textCursor();
    const int selectedFrom = cursor.selectionStart();
    const int selectedTo = cursor.selectionEnd();
    const QRect area = event->rect();
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        if (box.top() > area.bottom()) break;
        offset.ry() += box.height();
        if (!block.isVisible() || box.bottom() < area.top()) continue;
        const QTextLayout* layout = block.layout();
        if (!layout->preeditAreaText().isEmpty()) continue;
        const int lines = layout->lineCount();
        if (lines == 0) continue;
        // Only the lines inside the area, walked in order with the characters: a long block
        // has thousands of lines, and looking each character's line up from the first would
        // grow with the square of the block's length.
        const qreal top = area.top() - box.top();
        const qreal bottom = area.bottom() - box.top();
        int first = 0;
        for (int hi = lines - 1; first < hi;) {
            const int mid = (first + hi) / 2;
            const QTextLine l = layout->lineAt(mid);
            if (l.y() + l.height() < top)
                first = mid + 1;
            else
                hi = mid;
        }
        const QTextLine firstLine = layout->lineAt(first);
        const QString text = block.text();
        int number = first;
        QTextLine line = firstLine;
        int runEnd = -1, runShownAt = -1;  // the run of form feeds at hand
        qreal runEndX = 0;
        for (const HiddenCharacter& h : hiddenCharactersOf(text)) {
            if (h.at < firstLine.textStart()) continue;
            while (h.at >= line.textStart() + line.textLength() && number + 1 < lines)
                line = layout->lineAt(++number);
            if (line.y() > bottom) break;
            // A form feed's cell is the end of the cluster before its run, and shows selected
            // with it; the form feeds that begin a line have no such cluster. Qt gives a form
            // feed no width, so a whole run stands at one place of one line: that place and
            // the run's start are found once for the run, not at each of its form feeds.
            int shownAt = h.at;
            if (h.columnsBefore > 0) {
                if (h.resumesAt != runEnd) {
                    runEnd = h.resumesAt;
                    runShownAt = h.at;
                    while (runShownAt > 0 && text.at(runShownAt) == QLatin1Char('\f'))
                        --runShownAt;
                    if (text.at(runShownAt) == QLatin1Char('\f')) runShownAt = -1;
                    runEndX = line.cursorToX(h.resumesAt);
                }
                shownAt = runShownAt;
            }
            const qreal x = h.columnsBefore > 0 ? runEndX - h.columnsBefore * columnWidth()
                                                : line.cursorToX(h.at);
            if (box.left() + x + columnWidth() < area.left() || box.left() + x > area.right())
                continue;
            const int at = block.position() + shownAt;
            const bool selected = shownAt >= 0 && at >= selectedFrom && at < selectedTo;
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter.setFont(layout_->cells().pictureFont(h.picture));
            const QPointF baseline(box.left() + x, box.top() + line.y() + line.ascent());
            painter.drawText(baseline, QString::fromUcs4(&h.picture, 1));
        }
    }
}
