#pragma once

#include <QPlainTextEdit>

class FixedWidthLayout;

// The editor's text box. A plain-text box lays out only the lines it shows, so a large file
// opens and edits at once; on top of it, the page's cells: every character in the half-width
// columns it takes on paper (tabs to every 8th column, a control character as the picture the
// page prints), lines wrapping where the page's cutter would cut them; and a fixed wrap width:
// lines wrap that far from the left edge of the text whatever the box's width, with a
// horizontal scroll bar when the box is narrower. Only the display changes: the text, its
// offsets and what is saved stay as they are.
class EditBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit EditBox(QWidget* parent = nullptr);

    // Logical pixels of the text's width, document margins included; 0 = the box's own width.
    void setWrapWidth(int px);
    int wrapWidth() const;
    // Pixels of one half-width column in the box's font.
    qreal columnWidth() const;
    // Readies the box for a text about to go in: its scroll bars.
    void prepareFor(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FixedWidthLayout* layout_;
};
