#pragma once

#include <vector>

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include "windows/textview.h"

// Puts every character of a line into the cells it takes on paper (cp932::columnsOf half-width
// columns, a column being the font's blank), for the editor's box: formats for a text layout that
// narrow a glyph wider than its cells (as the page narrows it), space out a narrower one, and hide
// a character without a visible form of its own, whose picture the box paints in its cell. The
// text itself is never changed: offsets, typing and the saved bytes stay as they are.
class CellFit {
public:
    // Measures afresh for a font (the cells of another size are other cells).
    void setFont(const QFont& font);
    const QFont& font() const { return font_; }
    qreal column() const { return column_; }

    // Sets the formats that fit the clusters of a block's text to their cells on the block's
    // layout, which it lays out (in lines of lineWidth) to measure what Qt gives each cluster
    // in its place: the font and the fallback font Qt picks for a character depend on its
    // neighbours. No formats when the font's own advances already fit, as for most Japanese
    // text, nor when more clusters than Qt lays out in reasonable time would need one. Qt gives a form feed no width whatever its format: its column is added after the
    // cluster before it; the form feeds that begin the text have none, and their number is
    // returned, for the caller to move the line by.
    int fit(QTextLayout& layout, const QString& text, qreal lineWidth);

    // The font to paint a character's picture in, narrowed to one column when it is wider.
    QFont pictureFont(char32_t picture);

private:
    // Whether a character alone needs no measuring: the font gives it exactly its cells.
    bool fitsByItself(char32_t c) const;

    QFont font_;
    // The font's own face when it is the one for Japanese text: a character it holds is drawn
    // with it whatever its neighbours.
    QRawFont face_;
    qreal column_ = 0;
    bool asciiFits_ = false;
    bool japaneseFits_ = false;
    // Other characters of that face, once measured: whether the face gives them their cells.
    mutable QHash<char32_t, bool> faceFits_;
    QHash<char32_t, int> pictureStretch_;
    // The formats of the texts of blocks fitted lately.
    struct Fitted {
        QList<QTextLayout::FormatRange> formats;
        int leadingFormFeeds = 0;
    };
    QHash<QString, Fitted> fitted_;
};

// A character without a visible form of its own (a control character, a noncharacter, a byte
// carried for the save) in a block's text: its offset, the picture the page prints for it
// (cp932::shownAs; the placeholder for a carried byte), and, for a
// form feed, the columns from its cell to where the text goes on (the form feeds in a row
// from it), since Qt draws it without width after its cell.
struct HiddenCharacter {
    int at;
    char32_t picture;
    int columnsBefore = 0;
    int resumesAt = 0;  // the offset those columns end at
};
std::vector<HiddenCharacter> hiddenCharactersOf(const QString& text);

// The pieces the page's cutter cuts a line into at `width` columns (a tab to the next multiple
// of 8 from its piece's start, a carried byte one column, everything else cp932::columnsOf its
// cluster's base), asked in order of the text: how many columns of its piece stand before an
// offset. Qt keeps blanks and tabs that reach the end of a line on that line, where the cutter
// starts the next piece with them; the box moves such a line by those columns.
class PieceColumns {
public:
    PieceColumns(const QString& text, int width);
    // For offsets that only grow.
    int before(int at);

private:
    int widthOf(const TextCluster& c) const;

    std::vector<TextCluster> clusters_;
    int width_;
    std::size_t next_ = 0;
    int used_ = 0;
};
