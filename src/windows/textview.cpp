#include "windows/textview.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

// Only block breaks become CR LF: a line separator inside a block is one character of the
// document and stays one character, so offsets into the text match the caret's.
QString toCrLf(const QString& qtText) {
    QString t = qtText;
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString fromCrLf(const QString& viewText) {
    QString t = viewText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

TextView::TextView(QTextEdit* edit) : box_(edit), edit_(edit) {}

TextView::TextView(QPlainTextEdit* plain) : box_(plain), plain_(plain) {}

QTextDocument* TextView::document() const { return edit_ ? edit_->document() : plain_->document(); }

QTextCursor TextView::textCursor() const {
    return edit_ ? edit_->textCursor() : plain_->textCursor();
}

void TextView::setTextCursor(const QTextCursor& cursor) {
    if (edit_)
        edit_->setTextCursor(cursor);
    else
        plain_->setTextCursor(cursor);
}

double TextView::tabStopDistance() const {
    return edit_ ? edit_->tabStopDistance() : plain_->tabStopDistance();
}

// Tabs stop every 8 half-width columns, as they print.
void TextView::applyTabStops() {
    const QFontMetricsF metrics(document()->defaultFont());
    const qreal distance = 8 * metrics.horizontalAdvance(QLatin1Char(' '));
    if (edit_)
        edit_->setTabStopDistance(distance);
    else
        plain_->setTabStopDistance(distance);
}

void TextView::setText(const QString& text) {
    applyTabStops();
    if (edit_)
        edit_->setPlainText(fromCrLf(text));
    else
        plain_->setPlainText(fromCrLf(text));
    // A text put in is the reference the user's typing is measured against.
    document()->setModified(false);
    QTextCursor c = textCursor();
    c.setPosition(0);
    setTextCursor(c);
}

// toRawText, not toPlainText: the latter turns no-break spaces into blanks and line separators
// into breaks, which would change the text and its offsets.
QString TextView::text() const { return toCrLf(document()->toRawText()); }

QString TextView::selectedText() const { return toCrLf(textCursor().selectedText()); }

bool TextView::hasSelection() const { return textCursor().hasSelection(); }

int TextView::toViewOffset(int docPosition) const {
    QTextBlock block = document()->findBlock(docPosition);
    int number = block.isValid() ? block.blockNumber() : document()->blockCount() - 1;
    return docPosition + number;
}

int TextView::toDocPosition(int viewOffset) const {
    // Block n starts at document position p(n) and view offset p(n) + n (each earlier break counts
    // once more); find the last block starting at or before the offset.
    QTextDocument* doc = document();
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= viewOffset)
            lo = mid;
        else
            hi = mid - 1;
    }
    QTextBlock block = doc->findBlockByNumber(lo);
    int inBlock = viewOffset - (block.position() + lo);
    // An offset between CR and LF, or past the text, lands on the nearest valid place.
    inBlock = std::clamp(inBlock, 0, block.length() - 1);
    return block.position() + inBlock;
}

// The caret of the contract is where the selection starts, whichever end the user dragged
// from: a search that selects a match reads back the match's own offset.
int TextView::caret() const { return toViewOffset(textCursor().selectionStart()); }

void TextView::setCaret(int offset) {
    QTextCursor c = textCursor();
    c.setPosition(toDocPosition(offset));
    setTextCursor(c);
}

void TextView::setSelectionLength(int length) {
    QTextCursor c = textCursor();
    const int startView = toViewOffset(c.selectionStart());
    c.setPosition(toDocPosition(startView));
    c.setPosition(toDocPosition(startView + length), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextView::focus() { box_->setFocus(Qt::OtherFocusReason); }

double TextView::fontSize() const { return box_->font().pointSizeF(); }

void TextView::setFontSize(double points) {
    QFont f = box_->font();
    f.setPointSizeF(points);
    box_->setFont(f);
    document()->setDefaultFont(f);
    applyTabStops();
}

void TextView::redraw() { box_->viewport()->update(); }

void TextView::setBackground(const QColor& color) {
    QPalette p = box_->palette();
    p.setColor(QPalette::Base, color);
    box_->setPalette(p);
}
