// A font the PDF writer is handed, made of arbitrary bytes: the first two give the number of
// glyphs, the rest is the font's CFF table. The writer takes it or refuses it, and a page that
// draws its glyphs ends as a document or a failure, never as anything else.
#include <cstddef>
#include <cstdint>
#include <hb.h>

#include "platform/qt/pdfwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char maxp[] = {0, 0, 0x50, 0, static_cast<char>(data[0]), static_cast<char>(data[1])};
    hb_face_t* builder = hb_face_builder_create();
    hb_blob_t* table = hb_blob_create(reinterpret_cast<const char*>(data) + 2,
                                      static_cast<unsigned>(size - 2), HB_MEMORY_MODE_DUPLICATE,
                                      nullptr, nullptr);
    hb_face_builder_add_table(builder, HB_TAG('C', 'F', 'F', ' '), table);
    hb_blob_destroy(table);
    table = hb_blob_create(maxp, sizeof maxp, HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
    hb_face_builder_add_table(builder, HB_TAG('m', 'a', 'x', 'p'), table);
    hb_blob_destroy(table);
    hb_blob_t* bytes = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    hb_face_t* face = hb_face_create(bytes, 0);
    hb_blob_destroy(bytes);

    std::size_t written = 0;
    PdfWriter pdf(
        [&written](const char*, std::size_t n) {
            written += n;
            return true;
        },
        "fuzz");
    const int font = pdf.addFont(face);
    hb_face_destroy(face);
    pdf.beginPage(595, 842);
    if (font >= 0) {
        const PdfWriter::Glyph glyphs[] = {{1, 36, 800}, {2, 48, 800}};
        pdf.showGlyphs(font, 12, 1, glyphs, 2, U"ab");
        pdf.showGlyphs(font, 12, 0.5, glyphs + 1, 1, U"b");
    }
    pdf.endPage();
    const bool ok = pdf.finish();
    if (ok == pdf.failed() || written == 0) __builtin_trap();
    return 0;
}
