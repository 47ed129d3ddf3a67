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
        if (block.isValid() && block.layout()->lineCount() == 0)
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
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        if (!oneBlock || changed.layout()->lineCount() == 0) return;
        const int linesBefore = changed.layout()->lineCount();
        layOut(changed);
        if (changed.layout()->lineCount() == linesBefore)
            Q_EMIT updateBlock(changed);
        else
            Q_EMIT update();
    }

private:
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
        const int tab = static_cast<int>(text.indexOf(QLatin1Char('\t'), line.textStart()));
        return tab >= 0 && tab < line.textStart() + line.textLength();
    }

    // As the plain-text layout lays a block out, at our width and with the cells' formats.
    void layOut(const QTextBlock& block) {
        QTextDocument* doc = document();
        if (cells_.column() <= 0 || doc->defaultFont() != cells_.font())
            cells_.setFont(doc->defaultFont());
        const qreal margin = doc->documentMargin();
        QTextLayout* layout = block.layout();
        layout->setTextOption(doc->defaultTextOption());
        // Every cell is a whole number of columns wide, so a line of n columns breaks where the
        // cutter cuts it at n; the slack only keeps rounding and a glyph's overhang from
        // breaking a line early.
        const int columns = columnsAvailable();
        const qreal lineWidth =
            columns > 0 ? columns * cells_.column() + std::min(cells_.column() / 2, margin)
                        : qreal(INT_MAX) - 2 * margin;
        // Text being composed by an input method carries the method's own formats.
        const QList<QTextLayout::FormatRange> formatsBefore = layout->formats();
        const int leadingFormFeeds =
            layout->preeditAreaText().isEmpty() ? cells_.fit(*layout, block.text(), lineWidth) : 0;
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
                if (!pieces) pieces.emplace(block.text(), columns);
                shift = pieces->before(line.textStart()) * cells_.column();
            }
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth - shift);
            // Qt counts a tab from the line's own start: in a line moved by other than whole
            // tab stops the tabs would miss the page's, and the line stays where Qt puts it.
            if (line.lineNumber() > 0 && shift > 0 && shiftMissesTabs(block.text(), line, shift)) {
                shift = 0;
                line.setLineWidth(lineWidth);
            }
            line.setPosition(QPointF(margin + shift, height));
            height += line.height();
            if (line.leading() < 0) height += qCeil(line.leading());
        }
        layout->endLayout();
        const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
        // The box sizes its scroll bars by the number of lines; it asks for block sizes while
        // it does, so it hears of the change afterwards, once.
        if (doc->lineCount() != linesBefore && !sizePending_) {
            sizePending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    sizePending_ = false;
                    Q_EMIT documentSizeChanged(documentSize());
                },
                Qt::QueuedConnection);
        }
    }

    const QWidget* viewport_;
    int width_ = 0;
    bool sizePending_ = false;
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
        const QString text = block.text();
        for (const HiddenCharacter& h : hiddenCharactersOf(text)) {
            const QTextLine line = layout->lineForTextPosition(h.at);
            if (!line.isValid()) continue;
            // A form feed's cell is the end of the cluster before its run, and shows selected
            // with it; the form feeds that begin a line have no such cluster.
            int shownAt = h.at;
            if (h.columnsBefore > 0) {
                while (shownAt > 0 && text.at(shownAt) == QLatin1Char('\f')) --shownAt;
                if (text.at(shownAt) == QLatin1Char('\f')) shownAt = -1;
            }
            const int at = block.position() + shownAt;
            const bool selected = shownAt >= 0 && at >= selectedFrom && at < selectedTo;
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter.setFont(layout_->cells().pictureFont(h.picture));
            const qreal x = h.columnsBefore > 0
                                ? line.cursorToX(h.resumesAt) - h.columnsBefore * columnWidth()
                                : line.cursorToX(h.at);
            const QPointF baseline(box.left() + x, box.top() + line.y() + line.ascent());
            painter.drawText(baseline, QString::fromUcs4(&h.picture, 1));
        }
    }
}
