#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
class PdfWriter {
public:
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    struct Glyph {
        unsigned id = 0;
        double x = 0;  // of the glyph's origin on its baseline
        double y = 0;
    };

    PdfWriter(Sink sink, std::string_view titleUtf8);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // The number the pages draw a face by; -1 when its outlines are neither TrueType nor CFF.
    // Asking again for the same face gives the same number.
    int addFont(hb_face_t* face);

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
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `value` with at most `decimals` digits after the point, trailing zeros dropped: what PDF
// number operands are written as.
void appendPdfNumber(std::string& out, double value, int decimals);
