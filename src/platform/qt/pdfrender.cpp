#include "platform/qt/pdfrender.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kTwipsPerPoint = 20;
constexpr int kTabColumns = 8;
// Horizontal scales of narrowed glyphs are rounded to this many steps, so that a few scaled
// fonts serve every wide glyph.
constexpr double kScaleSteps = 32;

// Where one character is drawn from: a face of the font list and a glyph of it.
struct GlyphSource {
    int face = -1;  // index into FontList::faces_, -1: nothing installed has the character
    unsigned long glyph = 0;
    double advance = 0;  // in ems
};

// The fonts fontconfig offers for one family, best first, each opened by cairo only when a
// character first needs it. Shared by every render thread: lookups are remembered under a lock.
class FontList {
public:
    explicit FontList(const QString& family) {
        FcPattern* pattern = FcPatternCreate();
        const QByteArray name = family.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        if (sorted) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
                if (prepared) faces_.push_back(Face{prepared, nullptr});
            }
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
    }
    ~FontList() {
        for (Face& f : faces_) {
            if (f.cairo) cairo_font_face_destroy(f.cairo);
            FcPatternDestroy(f.pattern);
        }
    }
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    GlyphSource source(char32_t c) {
        std::lock_guard lock(mutex_);
        auto it = sources_.find(c);
        if (it != sources_.end()) return it->second;
        GlyphSource s;
        for (size_t i = 0; i < faces_.size(); ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(faces_[i].pattern, FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, c))
                continue;
            if (lookUp(i, c, s)) break;
        }
        sources_.emplace(c, s);
        return s;
    }

    // The cairo face of an entry, at 1 unit per em.
    cairo_font_face_t* face(int index) {
        std::lock_guard lock(mutex_);
        return faceLocked(static_cast<size_t>(index));
    }

    const FcPattern* pattern(int index) const {
        return faces_.at(static_cast<size_t>(index)).pattern;
    }

private:
    struct Face {
        FcPattern* pattern;
        cairo_font_face_t* cairo;
    };

    cairo_font_face_t* faceLocked(size_t index) {
        Face& f = faces_.at(index);
        if (!f.cairo) f.cairo = cairo_ft_font_face_create_for_pattern(f.pattern);
        return f.cairo;
    }

    bool lookUp(size_t index, char32_t c, GlyphSource& s) {
        cairo_matrix_t unit, identity;
        cairo_matrix_init_identity(&unit);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // Measured at 1000 units, so that the advances keep their precision.
        cairo_matrix_init_scale(&unit, 1000, 1000);
        cairo_scaled_font_t* scaled =
            cairo_scaled_font_create(faceLocked(index), &unit, &identity, options);
        cairo_font_options_destroy(options);
        bool found = false;
        if (FT_Face ft = cairo_ft_scaled_font_lock_face(scaled)) {
            const FT_UInt glyph = FcFreeTypeCharIndex(ft, c);
            cairo_ft_scaled_font_unlock_face(scaled);
            if (glyph != 0) {
                cairo_glyph_t g{glyph, 0, 0};
                cairo_text_extents_t extents;
                cairo_scaled_font_glyph_extents(scaled, &g, 1, &extents);
                s = GlyphSource{static_cast<int>(index), glyph, extents.x_advance / 1000};
                found = true;
            }
        }
        cairo_scaled_font_destroy(scaled);
        return found;
    }

    std::mutex mutex_;
    std::vector<Face> faces_;
    std::unordered_map<char32_t, GlyphSource> sources_;
};

// Font lists by family, for the whole process.
class FontCatalog {
public:
    static FontCatalog& instance() {
        static FontCatalog catalog;
        return catalog;
    }
    FontList& list(const QString& family) {
        std::lock_guard lock(mutex_);
        auto it = lists_.find(family);
        if (it == lists_.end())
            it = lists_.emplace(family, std::make_unique<FontList>(family)).first;
        return *it->second;
    }

private:
    std::mutex mutex_;
    std::map<QString, std::unique_ptr<FontList>> lists_;
};

QString primaryFamily(const ScriptFont& f) {
    return f.substitute.isEmpty() ? f.family : f.substitute;
}

}  // namespace

int pageColumnsOf(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) return 1;
    if (c.isLowSurrogate()) return 0;
    return 2;
}

ResolvedFont resolveFont(const QString& family) {
    ResolvedFont resolved;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
            resolved.family = QString::fromUtf8(reinterpret_cast<const char*>(value));
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
            resolved.file = QString::fromUtf8(reinterpret_cast<const char*>(value));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return resolved;
}

struct PdfRender::Stream {
    Sink sink;
    QByteArray title;
    bool sinkFailed = false;
    bool ok = false;
    bool firstPage = true;
    bool finished = false;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Scaled fonts of this stream by face, size in twips and horizontal scale step.
    struct Key {
        FontList* list;
        int face;
        int twips;
        int scale;
        bool operator<(const Key& o) const {
            return std::tie(list, face, twips, scale) < std::tie(o.list, o.face, o.twips, o.scale);
        }
    };
    std::map<Key, cairo_scaled_font_t*> scaled;
    cairo_font_options_t* options = nullptr;

    ~Stream() {
        for (auto& [key, font] : scaled) cairo_scaled_font_destroy(font);
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        if (options) cairo_font_options_destroy(options);
    }

    cairo_scaled_font_t* scaledFont(FontList& list, int face, double twips, int scaleStep) {
        const Key key{&list, face, static_cast<int>(std::lround(twips * 100)), scaleStep};
        auto it = scaled.find(key);
        if (it != scaled.end()) return it->second;
        cairo_matrix_t matrix, ctm;
        cairo_matrix_init_scale(&matrix, twips * scaleStep / kScaleSteps, twips);
        cairo_get_matrix(cr, &ctm);
        cairo_scaled_font_t* font =
            cairo_scaled_font_create(list.face(face), &matrix, &ctm, options);
        scaled.emplace(key, font);
        return font;
    }

    void drawLine(const ScriptLine& line, const ScriptFont& font) {
        FontList& list = FontCatalog::instance().list(primaryFamily(font));
        const double em = font.points * kTwipsPerPoint;
        const double column = em / 2;
        // Glyphs of one scaled font in a row are drawn as one run, each with its character.
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        QByteArray utf8;
        cairo_scaled_font_t* current = nullptr;
        auto flush = [&] {
            if (current && !glyphs.empty()) {
                cairo_set_scaled_font(cr, current);
                cairo_show_text_glyphs(cr, utf8.constData(), static_cast<int>(utf8.size()),
                                       glyphs.data(), static_cast<int>(glyphs.size()),
                                       clusters.data(), static_cast<int>(clusters.size()),
                                       cairo_text_cluster_flags_t(0));
            }
            glyphs.clear();
            clusters.clear();
            utf8.clear();
        };
        int col = 0;
        const QString& text = line.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar q = text.at(i);
            char32_t c = q.unicode();
            int width = pageColumnsOf(q);
            if (q.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(q, text.at(i + 1));
                ++i;
            }
            if (c == U'\t') {
                col += kTabColumns - col % kTabColumns;
                continue;
            }
            if (c < 0x20 || c == 0x7F) continue;
            const GlyphSource s = list.source(c);
            if (s.face >= 0) {
                // A glyph wider than its cells is narrowed to them, so it never covers its
                // neighbour; narrower ones keep their shape at the cell's left edge.
                const double cells = width / 2.0;
                int step = static_cast<int>(kScaleSteps);
                if (s.advance > cells * 1.001)
                    step =
                        std::max(1, static_cast<int>(std::floor(cells / s.advance * kScaleSteps)));
                cairo_scaled_font_t* f = scaledFont(list, s.face, em, step);
                if (f != current) {
                    flush();
                    current = f;
                }
                const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
                glyphs.push_back(cairo_glyph_t{s.glyph, line.x + col * column,
                                               static_cast<double>(line.baseline)});
                clusters.push_back(cairo_text_cluster_t{static_cast<int>(bytes.size()), 1});
                utf8 += bytes;
            }
            col += width;
        }
        flush();
    }

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* stream = static_cast<Stream*>(closure);
        if (stream->sinkFailed) return CAIRO_STATUS_WRITE_ERROR;
        if (!stream->sink(reinterpret_cast<const char*>(data), length)) {
            stream->sinkFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    void open(QSizeF page) {
        surface = cairo_pdf_surface_create_for_stream(write, this, page.width(), page.height());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.constData());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Zelv");
        cr = cairo_create(surface);
        options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    }

    void drawPage(const PrintScript& doc, const std::vector<ScriptLine>& lines) {
        QSizeF page = doc.pageSize.size(QPageSize::Point);
        if (doc.orientation == QPageLayout::Landscape) page.transpose();
        if (!surface) open(page);
        if (!firstPage) cairo_show_page(cr);
        firstPage = false;
        cairo_pdf_surface_set_size(surface, page.width(), page.height());
        const QMarginsF& m = doc.marginsMm;
        const double left = m.left() / 25.4 * 72, top = m.top() / 25.4 * 72;
        const double width = page.width() - left - m.right() / 25.4 * 72;
        const double height = page.height() - top - m.bottom() / 25.4 * 72;
        cairo_save(cr);
        // A line wider than the printable area is cut at its edge, never wrapped.
        cairo_rectangle(cr, left, top, width, height);
        cairo_clip(cr);
        cairo_translate(cr, left, top);
        cairo_scale(cr, 1 / kTwipsPerPoint, 1 / kTwipsPerPoint);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const ScriptLine& line : lines)
            drawLine(line, doc.fonts.at(static_cast<size_t>(line.font)));
        cairo_restore(cr);
    }
};

PdfRender::PdfRender(Sink sink, const QString& title) : stream_(std::make_unique<Stream>()) {
    stream_->sink = std::move(sink);
    stream_->title = title.toUtf8();
}

PdfRender::~PdfRender() { finish(); }

void PdfRender::addDocument(const PrintScript& document) {
    if (stream_->finished) return;
    for (const auto& lines : document.pages) stream_->drawPage(document, lines);
}

bool PdfRender::finish() {
    Stream& s = *stream_;
    if (s.finished) return s.ok;
    s.finished = true;
    // A stream without documents still ends as a valid PDF file (of one empty A4 page).
    if (!s.surface) s.open(QPageSize(QPageSize::A4).size(QPageSize::Point));
    cairo_destroy(s.cr);
    s.cr = nullptr;
    cairo_surface_finish(s.surface);
    s.ok = !s.sinkFailed && cairo_surface_status(s.surface) == CAIRO_STATUS_SUCCESS;
    for (auto& [key, font] : s.scaled) cairo_scaled_font_destroy(font);
    s.scaled.clear();
    cairo_surface_destroy(s.surface);
    s.surface = nullptr;
    return s.ok;
}
