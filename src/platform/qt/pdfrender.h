#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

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

    // How the pages are spread over threads. cairo draws one PDF surface on one thread only, so
    // consecutive runs of pages ("chunks") are drawn on threads of their own, each into a PDF of
    // its own, and joined into one document as they complete, in page order. Each chunk embeds
    // the font subsets of its own pages, which is what a chunk costs in size: the first is small
    // (its bytes come early), the next ones small too, one for each thread (all draw at once),
    // later ones grow with the pages already drawn.
    struct Options {
        // Threads drawing at once (at most); 0: one a processor the process may run on, at most 8.
        // One draws the whole run into a single stream on the caller's thread.
        int workers = 0;
        int firstChunkPages = 8;
        int chunkPages = 50;          // one for each other thread, then at least this, and
                                      // as many as drawn so far
        int largestChunkPages = 320;  // and at most
        // Checked between two pages from the drawing threads: true stops the run (it fails).
        std::function<bool()> cancelled;
        // Sees each chunk's PDF before it is joined (a test hands the joiner what it refuses).
        std::function<void(std::string& pdf)> inspectChunk;
        // Whether a processor is idle for another drawing thread; unset: fewer threads of the
        // machine are ready to run than it has processors online. While none is, no thread
        // more starts, and a chunk no thread is free for grows (up to the largest) instead of
        // waiting: many prints drawn at once share the processors with fewer chunks.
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
    void addDocument(PrintScript&& document);
    // Ends the stream; false when the sink or cairo failed, or the run was cancelled.
    bool finish();
    // Whether pages added are not in the sink yet (drawn in chunks, or waiting for the rest of
    // their chunk); writes them, waiting for their drawing.
    bool holdsPages() const;
    void writePages();
    // Chunks joined into the stream so far; 0 when it is drawn as one stream (with one
    // worker, or because the joiner did not take the first chunk).
    int chunksJoined() const;

private:
    struct Stream;
    struct Chunks;
    std::unique_ptr<Stream> stream_;
    std::unique_ptr<Chunks> chunks_;
    bool finished_ = false;
    bool ok_ = false;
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
