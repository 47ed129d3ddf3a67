#include "windows/editor/editbox.h"

#include <algorithm>

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

// The plain-text layout wraps at the box's viewport and offers no other width. With a fixed
// width, this layout lays each block out itself, when it is first shown and after each change;
// the box finds every block's lines through blockBoundingRect.
class FixedWidthLayout : public QPlainTextDocumentLayout {
public:
    explicit FixedWidthLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    int width() const { return width_; }
    void setWidth(int px) { width_ = px; }

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (width_ > 0 && block.isValid() && block.layout()->lineCount() == 0)
            const_cast<FixedWidthLayout*>(this)->layOut(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

    QSizeF documentSize() const override {
        const QSizeF size = QPlainTextDocumentLayout::documentSize();
        return QSizeF(std::max<qreal>(size.width(), width_), size.height());
    }

    void documentChanged(int from, int charsRemoved, int charsAdded) override {
        // The changed blocks come back laid out to the viewport's width: lay them out anew.
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        if (width_ <= 0) return;
        QTextBlock block = document()->findBlock(from);
        const QTextBlock last = document()->findBlock(std::max(0, from + charsAdded - 1));
        while (block.isValid()) {
            layOut(block);
            if (block == last) break;
            block = block.next();
        }
        Q_EMIT update();
    }

private:
    // As the plain-text layout does it, at our width.
    void layOut(const QTextBlock& block) {
        QTextDocument* doc = document();
        const qreal margin = doc->documentMargin();
        QTextLayout* layout = block.layout();
        layout->setTextOption(doc->defaultTextOption());
        const int linesBefore = doc->lineCount();
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width_ - 2 * margin);
            line.setPosition(QPointF(margin, height));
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

    int width_ = 0;
    bool sizePending_ = false;
};

EditBox::EditBox(QWidget* parent) : QPlainTextEdit(parent) {
    auto* doc = new QTextDocument(this);
    layout_ = new FixedWidthLayout(doc);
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
