#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>

#include "platform/qt/printscript.h"

// One PDF stream holding one or more print documents, written by PdfWriter with fonts found by
// fontconfig. Every character stands at its column of the line (a half-width character is half
// an em wide, a full-width one a whole em) in the script font, or, when that font lacks it, in
// the installed font fontconfig offers for it, narrowed to its cells when it is wider; a
// character no installed font has is a box in its cells, a control character its placeholder.
// The text stays extractable: every glyph carries its character. Each page goes to the sink as
// soon as it is drawn and those before it are; the fonts, subset to the glyphs used, at the end.
class PdfRender {
public:
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    // How the pages are spread over threads: while processors are idle, documents are drawn by
    // threads of their own, compressed there too, and written in page order by the caller's
    // thread; on a busy machine (a print server running many jobs) no thread more starts, and
    // the caller's thread draws the pages itself.
    struct Options {
        // Threads drawing at once (at most); 0: one a processor the process may run on, at most
        // 8. One: every page is drawn on the caller's thread.
        int workers = 0;
        // Checked between two pages: true stops the run (it fails).
        std::function<bool()> cancelled;
        // Whether a processor is idle for another drawing thread; unset: fewer threads of the
        // machine are ready to run than it has processors online.
        std::function<bool()> processorIdle;
    };

    PdfRender(Sink sink, const QString& title);
    PdfRender(Sink sink, const QString& title, Options options);
    ~PdfRender();
    PdfRender(const PdfRender&) = delete;
    PdfRender& operator=(const PdfRender&) = delete;

    // Appends the document's pages, each at the document's own paper size and orientation.
    // The sink is only ever called on the thread that calls these.
    void addDocument(const PrintScript& document);
    // Ends the stream; false when the sink failed, a font could not be embedded, or the run
    // was cancelled.
    bool finish();
    // Whether pages added are not in the sink yet (drawn on other threads); writes them,
    // waiting for their drawing.
    bool holdsPages() const;
    void writePages();

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

// Half-width columns a UTF-16 unit's character takes on the page (cp932::columnsOf, the width
// the cutter and the views use): none for a low surrogate, its high surrogate counted it.
int pageColumnsOf(QChar c);

// The font fontconfig resolves a family name to, which is what pages are drawn with: every
// family name the font has (in any language, so that "IPAGothic" and "IPAゴシック" are both
// there whatever the locale), its file and its index in that file (a collection holds several).
// When nothing of that name is installed, this is the font fontconfig offers instead.
struct ResolvedFont {
    QStringList families;
    QString file;
    int index = 0;
};
ResolvedFont resolveFont(const QString& family);
