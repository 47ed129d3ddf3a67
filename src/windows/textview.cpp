#include "windows/textview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "platform/cp932.h"
#include "windows/editor/editbox.h"

// Only block breaks become CR LF: a line separator inside a block is one character of the
// document and stays one character, so offsets into the text match the caret's.
// Both in one pass over the text, copying the runs between breaks: QString::replace moves the
// rest of the text again for every batch of matches, which for a large text of short lines
// grows with the square of its length.
QString toCrLf(const QString& qtText) {
    const QStringView in(qtText);
    qsizetype breaks = 0;
    for (const QChar c : in)
        if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) ++breaks;
    if (breaks == 0) return qtText;
    QString t(in.size() + breaks, Qt::Uninitialized);
    QChar* out = t.data();
    for (const QChar c : in) {
        if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) {
            *out++ = QLatin1Char('\r');
            *out++ = QLatin1Char('\n');
        } else {
            *out++ = c;
        }
    }
    return t;
}

QString fromCrLf(const QString& viewText) {
    const QStringView in(viewText);
    qsizetype from = in.indexOf(u"\r\n");
    if (from < 0) return viewText;
    QString t(in.size(), Qt::Uninitialized);
    QChar* out = t.data();
    qsizetype done = 0;
    while (from >= 0) {
        // The run up to the CR, then the break in place of CR LF.
        const QStringView run = in.mid(done, from - done);
        std::copy(run.begin(), run.end(), out);
        out += run.size();
        *out++ = QLatin1Char('\n');
        done = from + 2;
        from = in.indexOf(u"\r\n", done);
    }
    const QStringView rest = in.mid(done);
    std::copy(rest.begin(), rest.end(), out);
    out += rest.size();
    t.truncate(out - t.constData());
    return t;
}

TextView::TextView(QTextEdit* edit) : box_(edit), edit_(edit) {}

TextView::TextView(EditBox* box) : box_(box), own_(box) {}

QTextDocument* TextView::document() const { return edit_ ? edit_->document() : nullptr; }

QTextCursor TextView::textCursor() const { return edit_ ? edit_->textCursor() : QTextCursor(); }

void TextView::setTextCursor(const QTextCursor& cursor) {
    if (edit_) edit_->setTextCursor(cursor);
}

// The editor's box puts tabs at every 8 columns itself.
double TextView::tabStopDistance() const {
    return edit_ ? edit_->tabStopDistance() : 8 * own_->columnWidth();
}

// Tabs stop every 8 half-width columns, as they print.
void TextView::applyTabStops() {
    if (!edit_) return;
    const QFontMetricsF metrics(document()->defaultFont());
    edit_->setTabStopDistance(8 * metrics.horizontalAdvance(QLatin1Char(' ')));
}

void TextView::setText(const QString& text) {
    aligned_ = false;
    if (own_) {
        own_->setText(text);
        return;
    }
    applyTabStops();
    const bool inPlace = !document()->isUndoRedoEnabled();
    if (inPlace)
        replaceInPlace(fromCrLf(text));
    else
        edit_->setPlainText(fromCrLf(text));
    settle(inPlace);
}

namespace {

// Pieces of about this many characters go in between two turns of `between`: some 10 ms of
// work each.
constexpr qsizetype kFillPiece = 128 * 1024;

}  // namespace

bool TextView::fillsInPieces(const QString& text) { return text.size() > kFillPiece; }

bool TextView::setText(const QString& text, const std::function<bool()>& between) {
    if (!own_ || !fillsInPieces(text)) {
        setText(text);
        return true;
    }
    return own_->setText(text, between);
}

void TextView::settle(bool inPlace) {
    // A text put in is the reference the user's typing is measured against.
    document()->setModified(false);
    const QTextCursor now = textCursor();
    if (!inPlace || now.position() != 0 || now.hasSelection()) {
        QTextCursor c = now;
        c.setPosition(0);
        setTextCursor(c);
    }
}

// The box's own setPlainText empties the document first, and setting the caret asks the box to
// show it: each lays the scroll bars out again, which raises their frames and so repaints the
// whole box and the dialog under it. Here the new text goes in after the old one and the old
// one is then taken out, so a caret at the start stays there and the box needs no asking; the
// scroll bars only go back to the start. Without undo there is no history to clear.
void TextView::replaceInPlace(const QString& text) {
    QTextCursor caret = textCursor();
    if (caret.position() != 0 || caret.hasSelection()) {
        caret.setPosition(0);
        setTextCursor(caret);
    }
    QTextDocument* doc = document();
    QTextCursor edit(doc);
    edit.beginEditBlock();
    edit.movePosition(QTextCursor::End);
    const int oldEnd = edit.position();
    edit.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // A plain format: the old text's cell spacing must not pass to the new text.
    edit.insertText(text, QTextCharFormat());
    edit.setPosition(0);
    edit.setPosition(oldEnd + 1, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.endEditBlock();
    box_->horizontalScrollBar()->setValue(0);
    box_->verticalScrollBar()->setValue(0);
}

// toRawText, not toPlainText: the latter turns no-break spaces into blanks and line separators
// into breaks, which would change the text and its offsets.
QString TextView::text() const {
    if (own_) return own_->text();
    return toCrLf(document()->toRawText());
}

QString TextView::selectedText() const {
    if (own_) return own_->selectedText();
    return toCrLf(textCursor().selectedText());
}

bool TextView::hasSelection() const {
    return own_ ? own_->hasSelection() : textCursor().hasSelection();
}

int TextView::toViewOffset(int docPosition) const {
    if (own_) return docPosition;
    QTextBlock block = document()->findBlock(docPosition);
    int number = block.isValid() ? block.blockNumber() : document()->blockCount() - 1;
    return docPosition + number;
}

int TextView::toDocPosition(int viewOffset) const {
    // Block n starts at document position p(n) and view offset p(n) + n (each earlier break counts
    // once more); find the last block starting at or before the offset.
    if (own_) return static_cast<int>(own_->store().valid(viewOffset));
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
int TextView::caret() const {
    if (own_) return static_cast<int>(own_->selectionStart());
    return toViewOffset(textCursor().selectionStart());
}

void TextView::setCaret(int offset) {
    if (own_) return own_->setCaret(offset);
    QTextCursor c = textCursor();
    c.setPosition(toDocPosition(offset));
    setTextCursor(c);
}

void TextView::setSelectionLength(int length) {
    if (own_) {
        const qsizetype start = own_->selectionStart();
        return own_->select(start, start + length);
    }
    QTextCursor c = textCursor();
    const int startView = toViewOffset(c.selectionStart());
    c.setPosition(toDocPosition(startView));
    c.setPosition(toDocPosition(startView + length), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString visibleText(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\r' || u == u'\n') continue;
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar(static_cast<char16_t>(cp932::shownAs(u)));
    }
    return text;
}

bool isJapaneseCell(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xFF01 && c <= 0xFF9F);
}

namespace {

// ASCII is what the view's column is measured by.
bool needsMeasuring(char32_t c, bool japaneseFits) {
    return c >= 0x7F && !(japaneseFits && isJapaneseCell(c));
}

}  // namespace

std::vector<TextCluster> clustersOf(const QString& text) {
    std::vector<TextCluster> clusters;
    cp932::ClusterScan scan;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const char32_t c =
            units == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int at = static_cast<int>(i);
        i += units - 1;
        if (!scan.startsCluster(c) && !clusters.empty()) {
            clusters.back().to = static_cast<int>(i + 1);
            continue;
        }
        clusters.push_back(TextCluster{at, static_cast<int>(i + 1), c});
    }
    return clusters;
}

namespace {

void formatRange(QTextCursor& cursor, int from, int to, const QTextCharFormat& format) {
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
}

}  // namespace

void TextView::alignCells() {
    // The editor's box puts every cluster in its cells whatever the font.
    if (own_) return;
    QTextDocument* doc = document();
    const QFontMetricsF metrics(doc->defaultFont());
    const qreal column = metrics.horizontalAdvance(QLatin1Char(' '));
    if (column <= 0) return;
    const bool japaneseFits =
        std::abs(metrics.horizontalAdvance(QChar(0x6F22)) - 2 * column) < 0.01;
    const QString all = doc->toRawText();
    if (std::none_of(all.cbegin(), all.cend(), [&](QChar c) {
            return needsMeasuring(c.unicode(), japaneseFits) || c.isSurrogate();
        }))
        return;
    QTextCursor cursor(doc);
    if (aligned_) {
        // Spacing set for another size goes first.
        QTextCharFormat none;
        none.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        none.setFontLetterSpacing(0);
        formatRange(cursor, 0, doc->characterCount() - 1, none);
    }
    aligned_ = true;
    // Clusters of several code points are shaped (the view's font does without shaping, which
    // is faster for the text it mostly shows).
    QTextCharFormat shaped;
    shaped.setFontStyleStrategy(QFont::PreferDefault);
    std::vector<std::pair<QTextBlock, std::vector<TextCluster>>> blocks;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        std::vector<TextCluster> clusters = clustersOf(block.text());
        for (const TextCluster& c : clusters)
            if (c.several())
                formatRange(cursor, block.position() + c.from, block.position() + c.to, shaped);
        blocks.emplace_back(block, std::move(clusters));
    }
    // Lays the text out afresh, to measure it.
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    // The spacing each cluster needs after it, in pixels; Qt adds it to a cluster's last glyph.
    QHash<QString, qreal> spacing;
    struct Run {
        int from, to;
        qreal spacing;
    };
    std::vector<Run> runs;
    for (const auto& [block, clusters] : blocks) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) continue;
        const QTextLine line = layout->lineAt(0);
        const QString text = block.text();
        for (const TextCluster& c : clusters) {
            if (!c.several() && !needsMeasuring(c.base, japaneseFits)) continue;
            const QString key = text.mid(c.from, c.to - c.from);
            auto it = spacing.find(key);
            if (it == spacing.end()) {
                const qreal advance = line.cursorToX(c.to) - line.cursorToX(c.from);
                it = spacing.insert(key, cp932::columnsOf(c.base) * column - advance);
            }
            if (std::abs(*it) > 0.01)
                runs.push_back(Run{block.position() + c.from, block.position() + c.to, *it});
        }
    }
    for (const Run& r : runs) {
        QTextCharFormat format;
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(r.spacing);
        formatRange(cursor, r.from, r.to, format);
    }
    doc->setModified(false);
}

void TextView::focus() { box_->setFocus(Qt::OtherFocusReason); }

double TextView::fontSize() const { return box_->font().pointSizeF(); }

void TextView::setFontSize(double points) {
    QFont f = box_->font();
    f.setPointSizeF(points);
    box_->setFont(f);
    if (!edit_) return;
    document()->setDefaultFont(f);
    applyTabStops();
    // Cells are measured at one size.
    if (aligned_) alignCells();
}

void TextView::redraw() { box_->viewport()->update(); }

void TextView::setBackground(const QColor& color) {
    QPalette p = box_->palette();
    p.setColor(QPalette::Base, color);
    box_->setPalette(p);
}
