#pragma once

#include <functional>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QRawFont>
#include <QString>

#include "state/edittext.h"
#include "windows/editor/editrows.h"

class Clipboard;
class QMenu;

// The editor's text box, over a compact store (EditText): a large file opens at once and
// every key costs the same whatever its size, since only the rows shown are laid out and
// painted. Every character stands in the half-width columns it takes on paper (tabs to every
// 8th column of its piece, a control character as the picture the page prints, a carried byte
// as the placeholder), and lines wrap where the page's cutter cuts them at the width the box
// offers, whole columns: the box's own width, or a fixed wrap width from the left edge of the
// text whatever the box's width (with a horizontal scroll bar when the box is narrower).
// Offsets are the store's: CR LF between lines, two characters.
class EditBox : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit EditBox(QWidget* parent = nullptr);
    ~EditBox() override;

    // Replaces the whole text: unchanged, no history, the caret at 0. A large text goes in with
    // `between` run every few milliseconds; when it returns false the text ends with the whole
    // lines put in so far, and setText returns false.
    bool setText(const QString& text, const std::function<bool()>& between = {});
    QString text() const { return text_.text(); }
    const EditText& store() const { return text_; }
    QString selectedText() const;

    qsizetype caret() const { return caret_; }
    qsizetype anchor() const { return anchor_; }
    qsizetype selectionStart() const { return std::min(caret_, anchor_); }
    qsizetype selectionEnd() const { return std::max(caret_, anchor_); }
    bool hasSelection() const { return caret_ != anchor_; }
    // Selects [anchor, caret) or the other way round; offsets between CR and LF move before
    // the CR. The caret is brought into view.
    void select(qsizetype anchor, qsizetype caret);
    void setCaret(qsizetype offset) { select(offset, offset); }
    // Replaces the selection (or inserts at the caret) as one step of the history.
    void insert(const QString& text);

    bool isModified() const { return text_.isModified(); }
    void setModified(bool modified) { text_.setModified(modified); }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    void undo();
    void redo();
    void copy();
    void cut();
    void paste();
    void selectAll() { select(0, text_.size()); }
    // Ctrl+C, Ctrl+X and Ctrl+V go through it; without one they do nothing.
    void setClipboard(Clipboard* clipboard) { clipboard_ = clipboard; }

    // Logical pixels of the text's width, margins included; 0 = the box's own width.
    void setWrapWidth(int px);
    int wrapWidth() const { return wrapWidth_; }
    // Pixels of one half-width column in the box's font, and the columns a row holds.
    qreal columnWidth() const { return column_; }
    int wrapColumns() const { return columns_; }
    int rowHeight() const { return rowHeight_; }
    std::int64_t rowCount() const { return rows_.rowCount(); }
    // Where each row of a line starts (units from the line's start).
    std::vector<int> rowStartsOfLine(qsizetype line) const;
    // The caret's place for an offset, in the viewport's coordinates: left edge, row top,
    // row height.
    QRect cursorRect(qsizetype offset) const;
    QRect cursorRect() const { return cursorRect(caret_); }
    // The offset nearest a point of the viewport.
    qsizetype offsetAt(QPoint point) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    void textChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Measures the font afresh, then the rows of every line.
    void takeFont();
    void relayout();
    // The rows of every line at the width now; with `between` run every few milliseconds, false
    // when it said to stop before the last line.
    bool layOutRows(const std::function<bool()>& between = {});
    void updateScrollBars();
    // After an edit: the rows of the lines it touched, the caret, the repaint.
    void edited(const EditText::Change& change);
    void replace(qsizetype from, qsizetype to, const QString& text, EditText::Kind kind);
    // A typed text replaces the selection as typing.
    void type(const QString& text);
    void deleteBack(bool word);
    void deleteForward(bool word);
    // Moves the caret; with `keep` the anchor stays (Shift).
    void moveTo(qsizetype offset, bool keep, bool keepGoal = false);
    bool moveByKey(QKeyEvent* event);
    bool editByKey(QKeyEvent* event);
    void ensureCaretVisible();
    void restartBlink();

    // Rows: the line and the row within it of a row of the whole text, and back.
    struct RowPlace {
        qsizetype line;
        int row;
        qsizetype from, to;  // offsets of the row's text
    };
    RowPlace rowPlace(std::int64_t row) const;
    RowPlace rowOfOffset(qsizetype offset) const;
    std::int64_t rowNumber(const RowPlace& place) const;
    const std::vector<int>& startsOf(qsizetype line) const;
    int rowsOfLine(qsizetype line) const;
    // The offset in a row nearest x pixels from the text's left edge.
    qsizetype offsetInRow(const RowPlace& place, qreal x) const;
    qreal xInRow(const RowPlace& place, qsizetype offset) const;
    std::int64_t topRow() const;
    int visibleRows() const;
    qreal textLeft() const;

    // Words for Ctrl+arrows and double clicks: runs of one kind of character.
    qsizetype wordStartBefore(qsizetype offset) const;
    qsizetype wordEndAfter(qsizetype offset) const;
    qsizetype clusterBefore(qsizetype offset) const;
    qsizetype clusterAfter(qsizetype offset) const;

    // What one row shows: its text, the selection in its units (its line's break too, when the
    // row ends the line), and the units of text being composed in it.
    struct ShownRow {
        QStringView text;
        qsizetype selectionFrom, selectionTo;
        bool breakSelected;
        qsizetype preeditFrom = 0, preeditTo = 0;
    };
    ShownRow shownRow(const RowPlace& place) const;
    void paintRow(QPainter& painter, const ShownRow& row, qreal top) const;
    // The caret's line with the text being composed in it, laid out in rows: drawn in the
    // place of the line's own rows.
    struct ComposedLine {
        qsizetype line;
        QString text;
        qsizetype at;  // where the composed text starts, in units of the line
        std::vector<int> starts;
    };
    ComposedLine composedLine() const;
    // Whether the font gives a character alone exactly its cells, so that it is drawn in a run
    // with its neighbours.
    bool fitsItsCells(char32_t c) const;
    qreal advanceOf(const QString& cluster) const;
    // Whether the font, or one Qt falls back to, draws the character: one none has is drawn as
    // the page draws it, a box in its cells.
    bool isDrawable(char32_t c) const;
    QMenu* makeContextMenu();

    EditText text_;
    RowIndex rows_;
    // Row starts of lines of more than one row, as they were last laid out.
    mutable QHash<qsizetype, std::vector<int>> starts_;
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    qreal goalX_ = -1;  // where Up and Down aim, kept through a run of them
    QString preedit_;
    int preeditCaret_ = 0;
    bool readOnly_ = false;
    bool caretShown_ = true;
    bool selectingWords_ = false;
    QBasicTimer blink_;
    Clipboard* clipboard_ = nullptr;

    int wrapWidth_ = 0;
    int columns_ = 1;
    qreal column_ = 0;
    int rowHeight_ = 1;
    int ascent_ = 0;
    bool asciiFits_ = false;
    bool japaneseFits_ = false;
    // The font's own face when it is the one for Japanese text, and whether it holds a
    // character: one it lacks comes from a fallback font of another width.
    QRawFont face_;
    mutable QHash<char32_t, bool> fits_;
    mutable QHash<char32_t, bool> drawable_;
    mutable QHash<QString, qreal> advances_;
};
