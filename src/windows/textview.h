#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QColor>
#include <QString>

class EditBox;
class QAbstractScrollArea;
class QTextCursor;
class QTextDocument;
class QTextEdit;

// The text view contract over a text widget: the rich text box of the preview and the help
// viewer, or the editor's own box. Offsets count characters of the view's text with CR LF
// between lines (two characters per line break), whatever Qt counts inside; the editor's box
// counts so itself.
class TextView {
public:
    explicit TextView(QTextEdit* edit);
    explicit TextView(EditBox* box);
    // No box yet: a window's member before it builds its controls.
    explicit TextView(std::nullptr_t) : box_(nullptr) {}

    // Replaces the whole text; the caret then stands at 0 with nothing selected, and the text
    // counts as unchanged.
    void setText(const QString& text);
    // The same for the editor's box, a large text put in piece by piece, whole lines at a
    // time: between pieces `between` runs (it lets events run), and when it returns false the
    // filling stops with the pieces put in so far. True when the whole text went in.
    bool setText(const QString& text, const std::function<bool()>& between);
    // Whether that text is large enough to go in piece by piece.
    static bool fillsInPieces(const QString& text);
    QString text() const;
    QString selectedText() const;

    // Where the selection starts; the caret itself when nothing is selected.
    int caret() const;
    // Moves the caret; the selection becomes empty.
    void setCaret(int offset);
    // Selects `length` characters from the start of the selection (the caret).
    void setSelectionLength(int length);

    bool hasSelection() const;
    // Draws every character of the text in the cells it takes on paper (cp932::columnsOf
    // half-width columns): a glyph of another width in the view's font, or from a fallback
    // font, is spaced to its cells (again after a change of size). The text is not changed.
    void alignCells();

    void focus();
    double fontSize() const;
    void setFontSize(double points);
    void redraw();
    void setBackground(const QColor& color);

    // Conversions between view offsets (CR LF = 2) and Qt document positions (break = 1).
    int toViewOffset(int docPosition) const;
    int toDocPosition(int viewOffset) const;

    // The rich text box; null when the view is over the editor's box.
    QTextEdit* widget() const { return edit_; }
    QTextDocument* document() const;
    QTextCursor textCursor() const;
    double tabStopDistance() const;

private:
    void setTextCursor(const QTextCursor& cursor);
    // What every new text ends with: unchanged, the caret at 0.
    void settle(bool inPlace);
    void applyTabStops();
    void replaceInPlace(const QString& text);

    QAbstractScrollArea* box_;
    QTextEdit* edit_ = nullptr;
    EditBox* own_ = nullptr;
    bool aligned_ = false;
};

// The text as a view shows it: a character without a visible form of its own (a control
// character) as its placeholder, one for one, so that offsets stay.
QString visibleText(QString text);

// The grapheme clusters of a text (see cp932::ClusterScan): [from, to) in UTF-16 units, and
// the base's code point.
struct TextCluster {
    int from, to;
    char32_t base;
    bool several() const { return to - from > (QChar::requiresSurrogates(base) ? 2 : 1); }
};
std::vector<TextCluster> clustersOf(const QString& text);

// Kana, kanji and the full-width forms: in a font whose kanji take two columns they all do, as
// the half-width forms take one; pages of Japanese text then need no measuring.
bool isJapaneseCell(char32_t c);

// Texts in views and on the clipboard separate lines by CR LF; Qt's documents by one break.
QString toCrLf(const QString& qtText);
QString fromCrLf(const QString& viewText);
