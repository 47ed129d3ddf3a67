#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <hb.h>

// A PDF document of text pages, written to a sink as it is made: the document's header and
// information when it is opened, each page's content (compressed) and page object as soon as the
// page ends, so that a page's drawing is dropped once written and a document of any length takes
// the same memory. The fonts come at the end (PDF allows a page to refer to an object written
// later): each is embedded as a subset of the glyphs the pages used, with the original glyph ids
// kept, so that what was written before the subset was made stays valid. Every glyph carries its
// characters for text extraction and search.
//
// Fonts are HarfBuzz faces of OpenType fonts with TrueType (glyf) or CFF outlines. Coordinates
// are PDF points, the origin at the page's lower left corner.
//
// A page's content can be made on any thread (PdfWriter::Page), and compressed there too; the
// writer writes the pages in their order on its own thread. beginPage(), showGlyphs() and
// endPage() make and write a page on the writer's thread.
class PdfWriter {
public:
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    struct Glyph {
        unsigned id = 0;
        double x = 0;  // of the glyph's origin on its baseline
        double y = 0;
    };

    class Page;

    PdfWriter(Sink sink, std::string_view titleUtf8);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // The number the pages draw a face by; -1 when its outlines are neither TrueType nor CFF.
    // Asking again for the same face gives the same number. Any thread may ask.
    int addFont(hb_face_t* face);

    // Writes a page made for this writer: it is in the sink when this returns. Conflict: the
    // page took a character for a glyph that a page written before it took another one for
    // (made at the same time on another thread), and is to be made again now, on this thread;
    // nothing of it is written.
    enum class WriteResult { Written, Conflict, Failed };
    WriteResult writePage(Page& page);

    // A page made and written on the writer's thread.
    void beginPage(double width, double height);
    // Glyphs of one font that stand for `text` together (one character, or a cluster shaped
    // into several glyphs). `size` is the em in points, `horizontalScale` narrows the glyphs
    // (1: as the font draws them).
    void showGlyphs(int font, double size, double horizontalScale, const Glyph* glyphs, int count,
                    std::u32string_view text);
    // Writes the page: it is in the sink when this returns. False when the sink refused it (or
    // anything before it).
    bool endPage();

    // Writes the fonts, the page tree and the cross-reference table. False when the sink
    // refused any of it, or a font could not be subset: the document is then not whole.
    bool finish();
    bool failed() const;
    int pages() const;

private:
    struct Font;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The content of one page of a writer's document, made on one thread.
class PdfWriter::Page {
public:
    Page(const PdfWriter& writer, double width, double height);
    ~Page();
    Page(Page&&) noexcept;
    Page& operator=(Page&&) noexcept;

    // As PdfWriter::showGlyphs.
    void showGlyphs(int font, double size, double horizontalScale, const Glyph* glyphs, int count,
                    std::u32string_view text);
    // Ends the content and compresses it; the page then only waits to be written.
    void seal();

private:
    friend struct PdfWriter::Impl;
    void closeHex();
    void closeArray();
    void beginText();
    void place(int font, const Font& f, double size, double scale, const Glyph& g);

    const Impl* writer_;
    double width_ = 0, height_ = 0;
    std::string content_;
    std::string deflated_;
    bool sealed_ = false;
    bool sealedWell_ = false;
    // The glyphs this page used that no page written before had used, with the character each
    // took as its own here (0: none).
    std::unordered_map<std::uint64_t, char32_t> firstUses_;
    // The state of the text operators.
    bool inText_ = false;
    bool inArray_ = false;
    bool inHex_ = false;
    int textFont_ = -1;
    double textSize_ = 0;
    double textScale_ = 0;
    double textY_ = 0;
    double penX_ = 0;  // where the next glyph of the array goes without an adjustment
};

// `value` with at most `decimals` digits after the point, trailing zeros dropped: what PDF
// number operands are written as.
void appendPdfNumber(std::string& out, double value, int decimals);
