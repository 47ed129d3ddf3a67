#pragma once

#include <QPlainTextEdit>

class FixedWidthLayout;

// The editor's text box. A plain-text box lays out only the lines it shows, so a large file
// opens and edits at once; on top of it, a fixed wrap width: lines wrap that far from the left
// edge of the text whatever the box's width, with a horizontal scroll bar when the box is
// narrower.
class EditBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit EditBox(QWidget* parent = nullptr);

    // Logical pixels of the text's width, document margins included; 0 = the box's own width.
    void setWrapWidth(int px);
    int wrapWidth() const;

private:
    FixedWidthLayout* layout_;
};
