#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "platform/qt/printscript.h"

// One PDF stream holding one or more print documents, rendered through cairo's PDF surface
// with fonts found by fontconfig. Every character stands at its column of the line (a
// half-width character is half an em wide, a full-width one a whole em) in the script font,
// or, when that font lacks it, in the installed font fontconfig offers for it, narrowed to its
// cells when it is wider; a character no installed font has is a box in its cells, a control
// character its placeholder. The text stays extractable: every glyph carries its character.
class PdfRender {
public:
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    PdfRender(Sink sink, const QString& title);
    ~PdfRender();
    PdfRender(const PdfRender&) = delete;
    PdfRender& operator=(const PdfRender&) = delete;

    // Appends the document's pages, each at the document's own paper size and orientation.
    void addDocument(const PrintScript& document);
    // Ends the stream; false when the sink or cairo failed.
    bool finish();

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

// Half-width columns a UTF-16 unit's character takes on the page (cp932::columnsOf, the width
// the cutter and the views use): none for a low surrogate, its high surrogate counted it.
int pageColumnsOf(QChar c);

// The font fontconfig resolves a family name to, which is what pages are drawn with: every
// family name the font has (in any language, so that "IPAGothic" and "IPAゴシック" are both
// there whatever the locale) and its file. When nothing of that name is installed, this is
// the font fontconfig offers instead.
struct ResolvedFont {
    QStringList families;
    QString file;
};
ResolvedFont resolveFont(const QString& family);
