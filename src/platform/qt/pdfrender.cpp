#include "platform/qt/pdfrender.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <zlib.h>

#include <QByteArray>
#include <QSizeF>

#include "platform/cp932.h"
#include "platform/qt/pdfjoin.h"

namespace {

constexpr double kTwipsPerPoint = 20;
constexpr int kTabColumns = 8;
// Horizontal scales of narrowed glyphs are rounded to this many steps, so that a few scaled
// fonts serve every wide glyph.
constexpr double kScaleSteps = 32;
// Drawn in the cells of a character that no installed font has, so that the gap shows.
constexpr char32_t kMissingBox = U'\u25A1';

// Where one character is drawn from: a face of the font list and a glyph of it.
struct GlyphSource {
    int face = -1;  // index into FontList::faces_, -1: nothing installed has the character
    unsigned long glyph = 0;
    double advance = 0;  // in ems
};

// FreeType faces are opened and closed through one library under one lock; each face is then
// used by one thread only.
std::mutex freetypeMutex;
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return library;
}

const cairo_user_data_key_t kFaceKey{};

// The table directory of the font at `index` of a font file (a collection holds several):
// where its records start and how many there are; false when the bytes are not such a file.
bool tableDirectory(const unsigned char* bytes, std::size_t size, int index, std::size_t& records,
                    int& count) {
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    std::size_t font = 0;
    if (size >= 12 && std::memcmp(bytes, "ttcf", 4) == 0) {
        if (index < 0 || u32(8) <= static_cast<std::uint32_t>(index) ||
            12 + 4 * static_cast<std::size_t>(index) + 4 > size)
            return false;
        font = u32(12 + 4 * static_cast<std::size_t>(index));
    }
    if (font > size || size - font < 12) return false;
    records = font + 12;
    count = bytes[font + 4] << 8 | bytes[font + 5];
    return records + 16 * static_cast<std::size_t>(count) <= size;
}

// The two FreeType faces of a font as a stream uses it. cairo's PDF surface looks up, for every
// glyph it puts into a font subset, the character the glyph stands for, by copying the font's
// whole character map and walking it (a few thousand ranges in a Japanese font): per glyph and
// per subset, two fifths of what a chunk of pages costs beyond its pages. Every glyph drawn
// carries its characters (see Stream::appendCluster), which is what the text of the PDF takes
// its characters from when that lookup finds none: so cairo draws from a face on a private
// copy of the file whose character map is hidden (one byte of its name in the table directory
// changed, in a copy-on-write mapping: one page of memory), and finds none at once. The glyphs,
// their outlines and metrics, and so the font subsets embedded, are those of the file. Looking
// characters up and shaping use the other face, on the file as it is.
struct FontFaces {
    FT_Face drawn = nullptr;
    FT_Face lookedUp = nullptr;
    void* image = nullptr;  // the drawn face's bytes, mapped (or null: it reads the file)
    std::size_t imageSize = 0;
};

void closeFaces(void* faces) {
    auto* f = static_cast<FontFaces*>(faces);
    {
        std::lock_guard lock(freetypeMutex);
        if (f->drawn) FT_Done_Face(f->drawn);
        if (f->lookedUp) FT_Done_Face(f->lookedUp);
    }
    if (f->image) munmap(f->image, f->imageSize);
    delete f;
}

// The font file mapped privately with its character map hidden; null when it is no font file
// of tables or has no character map.
void* imageWithoutCharacterMap(const char* file, int index, std::size_t& size) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* image = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        size = static_cast<std::size_t>(st.st_size);
        image = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (image == MAP_FAILED) return nullptr;
    auto* bytes = static_cast<unsigned char*>(image);
    std::size_t records = 0;
    int count = 0;
    if (tableDirectory(bytes, size, index, records, count))
        for (int i = 0; i < count; ++i) {
            unsigned char* tag = bytes + records + 16 * static_cast<std::size_t>(i);
            if (std::memcmp(tag, "cmap", 4) == 0) {
                tag[0] = 'x';
                return image;
            }
        }
    munmap(image, size);
    return nullptr;
}

// A cairo face on FreeType faces of its own. Faces cairo makes from a pattern are shared by
// every thread that draws the same font file, and their lock is taken for every glyph: with
// faces of its own for each stream rendered at the same time, the render threads no longer
// wait for one another.
cairo_font_face_t* openFace(FcPattern* pattern) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    const char* path = reinterpret_cast<const char*>(file);
    auto* faces = new FontFaces;
    faces->image = imageWithoutCharacterMap(path, index, faces->imageSize);
    {
        std::lock_guard lock(freetypeMutex);
        if (!freetype() || FT_New_Face(freetype(), path, index, &faces->lookedUp) != 0)
            faces->lookedUp = nullptr;
        if (faces->lookedUp && faces->image &&
            FT_New_Memory_Face(freetype(), static_cast<const FT_Byte*>(faces->image),
                               static_cast<FT_Long>(faces->imageSize), index,
                               &faces->drawn) != 0)
            faces->drawn = nullptr;
    }
    if (!faces->lookedUp) {
        closeFaces(faces);
        return nullptr;
    }
    // A face the copy does not make draws from the file: slower, the same pages.
    if (!faces->drawn) {
        std::lock_guard lock(freetypeMutex);
        if (FT_New_Face(freetype(), path, index, &faces->drawn) != 0) faces->drawn = nullptr;
    }
    if (!faces->drawn) {
        closeFaces(faces);
        return nullptr;
    }
    cairo_font_face_t* cairo =
        cairo_ft_font_face_create_for_ft_face(faces->drawn, FT_LOAD_NO_HINTING);
    if (cairo_font_face_set_user_data(cairo, &kFaceKey, faces, closeFaces) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairo);
        closeFaces(faces);
        return nullptr;
    }
    return cairo;
}

// The face a cairo face of openFace() looks characters up in.
FT_Face lookupFace(cairo_font_face_t* cairo) {
    auto* faces = static_cast<FontFaces*>(cairo_font_face_get_user_data(cairo, &kFaceKey));
    return faces ? faces->lookedUp : nullptr;
}

// A fontconfig pattern asking for a family, with the system's substitutions applied, as a
// match or sort wants it. The caller destroys it.
FcPattern* patternFor(const QString& family) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// What fontconfig and the fonts tell of one family, the same for every stream: its fonts best
// first, and where each character looked up so far is drawn from. Made once for the process,
// so that streams drawn at the same time (the chunks of one run) sort the fonts and look a
// character up once between them, not once each.
class FamilyFonts {
public:
    static std::shared_ptr<FamilyFonts> of(const QString& family) {
        static std::mutex mutex;
        static std::map<QString, std::shared_ptr<FamilyFonts>> families;
        std::lock_guard lock(mutex);
        std::shared_ptr<FamilyFonts>& f = families[family];
        if (!f) f = std::make_shared<FamilyFonts>(family);
        return f;
    }

    explicit FamilyFonts(const QString& family) {
        FcPattern* pattern = patternFor(family);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        if (sorted) {
            for (int i = 0; i < sorted->nfont; ++i)
                if (FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]))
                    patterns_.push_back(prepared);
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
    }
    ~FamilyFonts() {
        for (FcPattern* p : patterns_) FcPatternDestroy(p);
    }
    FamilyFonts(const FamilyFonts&) = delete;
    FamilyFonts& operator=(const FamilyFonts&) = delete;

    // Read only once made: any thread may read them.
    const std::vector<FcPattern*>& patterns() const { return patterns_; }

    std::optional<GlyphSource> known(char32_t c) {
        std::lock_guard lock(mutex_);
        auto it = sources_.find(c);
        if (it == sources_.end()) return std::nullopt;
        return it->second;
    }
    void remember(char32_t c, GlyphSource s) {
        std::lock_guard lock(mutex_);
        sources_.emplace(c, s);
    }

private:
    std::vector<FcPattern*> patterns_;
    std::mutex mutex_;
    std::unordered_map<char32_t, GlyphSource> sources_;
};

// The fonts of one family as one stream draws them, each opened by cairo only when a character
// first needs it. Used by one stream at a time (see FontCatalog); lookups are remembered here
// and for the other streams in the family's FamilyFonts.
class FontList {
public:
    explicit FontList(const QString& family) : family_(FamilyFonts::of(family)) {
        for (FcPattern* pattern : family_->patterns()) faces_.push_back(Face{pattern, nullptr});
    }
    ~FontList() {
        for (Face& f : faces_) {
            if (f.shaper) hb_font_destroy(f.shaper);
            if (f.cairo) cairo_font_face_destroy(f.cairo);
        }
    }
    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    GlyphSource source(char32_t c) {
        auto it = sources_.find(c);
        if (it != sources_.end()) return it->second;
        if (std::optional<GlyphSource> known = family_->known(c)) {
            sources_.emplace(c, *known);
            return *known;
        }
        GlyphSource s;
        for (size_t i = 0; i < faces_.size(); ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(faces_[i].pattern, FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, c))
                continue;
            if (lookUp(i, c, s)) break;
        }
        sources_.emplace(c, s);
        family_->remember(c, s);
        return s;
    }

    // The cairo face of an entry, at 1 unit per em.
    cairo_font_face_t* face(int index) { return faceOf(static_cast<size_t>(index)); }

    // The first entry that has every one of the code points (joiners and variation selectors
    // aside), else the one that has the first; -1 when none has that.
    int faceCovering(const char32_t* codes, int count) {
        for (size_t i = 0; i < faces_.size(); ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(faces_[i].pattern, FC_CHARSET, 0, &chars) != FcResultMatch)
                continue;
            bool all = true;
            for (int k = 0; k < count && all; ++k) {
                const char32_t c = codes[k];
                if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)) continue;
                all = FcCharSetHasChar(chars, c);
            }
            if (all && faceOf(i)) return static_cast<int>(i);
        }
        return source(codes[0]).face;
    }

    // A HarfBuzz font on an entry's face, at its units per em (scale() of them to the em).
    hb_font_t* shaper(int index) {
        Face& f = faces_.at(static_cast<size_t>(index));
        if (f.shaper) return f.shaper;
        cairo_font_face_t* cairo = faceOf(static_cast<size_t>(index));
        if (!cairo) return nullptr;
        FT_Face ft = lookupFace(cairo);
        if (!ft) return nullptr;
        hb_face_t* face = hb_ft_face_create_referenced(ft);
        f.shaper = hb_font_create(face);
        f.unitsPerEm = static_cast<int>(hb_face_get_upem(face));
        hb_font_set_scale(f.shaper, f.unitsPerEm, f.unitsPerEm);
        hb_face_destroy(face);
        return f.shaper;
    }
    int unitsPerEm(int index) const { return faces_.at(static_cast<size_t>(index)).unitsPerEm; }

private:
    struct Face {
        FcPattern* pattern;  // the family's
        cairo_font_face_t* cairo;
        hb_font_t* shaper = nullptr;
        int unitsPerEm = 1000;
    };

    cairo_font_face_t* faceOf(size_t index) {
        Face& f = faces_.at(index);
        if (!f.cairo) f.cairo = openFace(f.pattern);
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
        cairo_font_face_t* face = faceOf(index);
        if (!face) {
            cairo_font_options_destroy(options);
            return false;
        }
        cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &unit, &identity, options);
        cairo_font_options_destroy(options);
        bool found = false;
        if (FT_Face ft = lookupFace(face)) {
            const FT_UInt glyph = FcFreeTypeCharIndex(ft, c);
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

    std::shared_ptr<FamilyFonts> family_;
    std::vector<Face> faces_;
    std::unordered_map<char32_t, GlyphSource> sources_;
};

// Font lists by family. A stream borrows a catalog of its own for its lifetime (see
// CatalogPool), so streams rendered at the same time share no font and wait for no lock,
// whichever threads they run on.
class FontCatalog {
public:
    FontList& list(const QString& family) {
        auto it = lists_.find(family);
        if (it == lists_.end())
            it = lists_.emplace(family, std::make_unique<FontList>(family)).first;
        return *it->second;
    }

private:
    std::map<QString, std::unique_ptr<FontList>> lists_;
};

// The catalogs not borrowed at the moment, kept with what they have looked up for the next
// stream: as many as streams were ever rendered at once.
class CatalogPool {
public:
    static CatalogPool& instance() {
        static CatalogPool pool;
        return pool;
    }
    std::unique_ptr<FontCatalog> borrow() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return std::make_unique<FontCatalog>();
        std::unique_ptr<FontCatalog> c = std::move(free_.back());
        free_.pop_back();
        return c;
    }
    void giveBack(std::unique_ptr<FontCatalog> catalog) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(catalog));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<FontCatalog>> free_;
};

QString primaryFamily(const ScriptFont& f) {
    return f.substitute.isEmpty() ? f.family : f.substitute;
}

}  // namespace

int pageColumnsOf(QChar c) {
    if (c.isLowSurrogate()) return 0;
    if (c.isHighSurrogate()) return 2;
    return cp932::columnsOf(c.unicode());
}

ResolvedFont resolveFont(const QString& family) {
    ResolvedFont resolved;
    FcPattern* pattern = patternFor(family);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* value = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            resolved.families << QString::fromUtf8(reinterpret_cast<const char*>(value));
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
            resolved.file = QString::fromUtf8(reinterpret_cast<const char*>(value));
        FcPatternGetInteger(match, FC_INDEX, 0, &resolved.index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return resolved;
}

namespace {

// cairo deflates every stream of a PDF (the pages, the font subsets, their maps) at zlib's
// default level and has no setting for it; compression was a fifth of a print's processor
// time. At level 1 a page costs a fifth less of it and the file about a tenth more (text and
// glyph outlines compress nearly as well at the fastest level). The level holds on the thread
// that draws a PDF stream, while it calls cairo; everyone else's compression keeps its own.
constexpr int kPdfDeflateLevel = 1;
thread_local bool drawingPdf = false;

// Marks the thread as drawing a PDF stream for its lifetime (they may nest).
class DrawingPdf {
public:
    DrawingPdf() : before_(drawingPdf) { drawingPdf = true; }
    ~DrawingPdf() { drawingPdf = before_; }
    DrawingPdf(const DrawingPdf&) = delete;
    DrawingPdf& operator=(const DrawingPdf&) = delete;

private:
    bool before_;
};

}  // namespace

// zlib's deflateInit() is a macro over this entry, which is what cairo calls. The program's own
// definition comes before the library's (the dynamic linker looks in the executable first), and
// opens the stream exactly as zlib's own does, at the PDF level on a thread that draws a PDF.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
    constexpr int kDefaultMemoryLevel = 8;
    if (drawingPdf) level = kPdfDeflateLevel;
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, kDefaultMemoryLevel,
                         Z_DEFAULT_STRATEGY, version, streamSize);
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
    std::unique_ptr<FontCatalog> catalog = CatalogPool::instance().borrow();

    ~Stream() {
        const DrawingPdf drawing;  // a surface destroyed unfinished writes its end
        for (auto& [key, font] : scaled) cairo_scaled_font_destroy(font);
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        if (options) cairo_font_options_destroy(options);
        CatalogPool::instance().giveBack(std::move(catalog));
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

    // Where a character of one script font goes: its glyph in the scaled font that draws it.
    struct Placed {
        cairo_scaled_font_t* font = nullptr;  // null: no installed font has the character
        unsigned long glyph = 0;
    };
    // The characters of a script font placed so far, by character and columns. Asked for every
    // glyph drawn: characters of the Basic Multilingual Plane in one or two columns stand in
    // pages of a table, made when a character of the page first comes; the rest in a map.
    struct PlacedCache {
        struct Slot {
            Placed placed;
            bool known = false;
        };
        using Page = std::array<Slot, 512>;
        std::array<std::unique_ptr<Page>, 256> pages;
        std::unordered_map<char32_t, Placed> others;

        Slot* slot(char32_t c, int columns) {
            if (c >= 0x10000 || columns < 1 || columns > 2) return nullptr;
            std::unique_ptr<Page>& page = pages[c >> 8];
            if (!page) page = std::make_unique<Page>();
            return &(*page)[(c & 0xFF) * 2 + static_cast<char32_t>(columns - 1)];
        }
    };
    // A script font as this stream draws it, with the characters placed so far.
    struct FontUse {
        FontList* list = nullptr;
        double em = 0;  // twips
        PlacedCache placed;
    };

    // Characters placed for this stream, so that the shared lists' lock is taken once per
    // character and font rather than once per glyph drawn.
    std::map<std::pair<FontList*, int>, FontUse> uses;
    std::vector<FontUse*> docUses;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    // The scaled font of the glyphs gathered, each with its character.
    cairo_scaled_font_t* runFont = nullptr;
    double widthTwips = 0;  // of the printable area of the page being drawn

    FontUse& useOf(const ScriptFont& font) {
        FontList* list = &catalog->list(primaryFamily(font));
        const double em = font.points * kTwipsPerPoint;
        auto key = std::make_pair(list, static_cast<int>(std::lround(em * 100)));
        auto it = uses.find(key);
        if (it == uses.end()) it = uses.emplace(key, FontUse{list, em, {}}).first;
        return it->second;
    }

    // The glyph of a character in `columns` cells, each `squeeze` of a half em wide (1 but on a
    // line too wide for the page). A glyph wider than its cells is narrowed to them, so it
    // never covers its neighbour; narrower ones keep their shape at the cell's left edge.
    Placed place(FontUse& use, char32_t c, int columns, double squeeze) {
        const char32_t key = c | static_cast<char32_t>(columns) << 21;
        PlacedCache::Slot* slot = squeeze == 1 ? use.placed.slot(c, columns) : nullptr;
        if (slot && slot->known) return slot->placed;
        if (squeeze == 1 && !slot) {
            auto it = use.placed.others.find(key);
            if (it != use.placed.others.end()) return it->second;
        }
        Placed p;
        const GlyphSource s = use.list->source(c);
        if (s.face >= 0) {
            const double cells = columns / 2.0 * squeeze;
            int step = static_cast<int>(kScaleSteps);
            if (s.advance > cells * 1.001)
                step = std::max(1, static_cast<int>(std::floor(cells / s.advance * kScaleSteps)));
            p = Placed{scaledFont(*use.list, s.face, use.em, step), s.glyph};
        }
        if (slot)
            *slot = PlacedCache::Slot{p, true};
        else if (squeeze == 1)
            use.placed.others.emplace(key, p);
        return p;
    }

    // cairo refuses a text holding a surrogate or a noncharacter (U+FFFF, U+FDD0…) and then
    // draws nothing more on the page; such a character extracts as U+FFFD, as it prints.
    static bool cairoTakes(char32_t c) {
        return c < 0x110000 && (c < 0xD800 || c > 0xDFFF) && (c < 0xFDD0 || c > 0xFDEF) &&
               (c & 0xFFFE) != 0xFFFE;
    }
    static void appendUtf8(std::string& out, char32_t c) {
        if (!cairoTakes(c)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Draws the glyphs gathered for the current scaled font: a page takes a few calls, not one
    // a line, which is what cairo's cost is counted in.
    void flushRun() {
        if (runFont && !glyphs.empty()) {
            cairo_set_scaled_font(cr, runFont);
            cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                                   static_cast<int>(glyphs.size()), clusters.data(),
                                   static_cast<int>(clusters.size()),
                                   cairo_text_cluster_flags_t(0));
        }
        glyphs.clear();
        clusters.clear();
        utf8.clear();
    }

    // The grapheme clusters of a line with their columns, tabs expanded from the line's start:
    // codes[first, first + count) of the line's code points, all of them in `codes`.
    struct Cell {
        int first;
        int count;
        int column;
        int columns;
    };
    std::vector<Cell> cells;
    std::vector<char32_t> codes;
    bool rightToLeft = false;  // the line holds right-to-left letters

    static bool isRightToLeft(char32_t c) {
        return (c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
               (c >= 0xFE70 && c <= 0xFEFF);
    }

    int layOut(const QString& text) {
        cells.clear();
        codes.clear();
        rightToLeft = false;
        int col = 0;
        cp932::ClusterScan clusters;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar q = text.at(i);
            char32_t c = q.unicode();
            if (q.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(q, text.at(i + 1));
                ++i;
            }
            codes.push_back(c);
            if (!clusters.startsCluster(c) && !cells.empty()) {
                ++cells.back().count;  // one cell of its base's width
                continue;
            }
            rightToLeft = rightToLeft || isRightToLeft(c);
            const int columns = c == U'\t' ? kTabColumns - col % kTabColumns : cp932::columnsOf(c);
            cells.push_back(Cell{static_cast<int>(codes.size()) - 1, 1, col, columns});
            col += columns;
        }
        if (rightToLeft) toVisualOrder();
        return col;
    }

    // Right-to-left runs in visual order: the cells keep their widths, their columns follow
    // the order FriBidi gives them, the line read as left to right (as it is cut).
    void toVisualOrder() {
        std::vector<FriBidiChar> bases;
        bases.reserve(cells.size());
        for (const Cell& cell : cells) bases.push_back(codes[static_cast<size_t>(cell.first)]);
        std::vector<FriBidiStrIndex> visualToLogical(bases.size());
        FriBidiParType direction = FRIBIDI_PAR_LTR;
        if (!fribidi_log2vis(bases.data(), static_cast<FriBidiStrIndex>(bases.size()), &direction,
                             nullptr, nullptr, visualToLogical.data(), nullptr))
            return;
        std::vector<Cell> visual;
        visual.reserve(cells.size());
        int col = 0;
        for (FriBidiStrIndex logical : visualToLogical) {
            Cell cell = cells[static_cast<size_t>(logical)];
            cell.column = col;
            col += cell.columns;
            visual.push_back(cell);
        }
        cells.swap(visual);
    }

    // Draws every cluster of the line in its cells. A character without a visible form
    // (a control character) is drawn as its placeholder, one no installed font has as a box
    // that carries the character itself for text extraction; a cluster of several code points
    // and right-to-left letters (which join their neighbours) are shaped by HarfBuzz. A line
    // wider than the printable area (the cutter keeps stored lines within it; a text block's
    // line may pass it) is drawn narrower as a whole: nothing is left out and nothing passes
    // the edge.
    void drawLine(const ScriptLine& line, FontUse& use) {
        const int total = layOut(line.text);
        double column = use.em / 2;
        double squeeze = 1;
        if (total > 0 && line.x + total * column > widthTwips + 0.5) {
            squeeze = std::max(0.0, widthTwips - line.x) / (total * column);
            column *= squeeze;
        }
        for (const Cell& cell : cells) {
            const char32_t base = codes[static_cast<size_t>(cell.first)];
            if (base == U'\t') continue;
            const double x = line.x + cell.column * column;
            if ((cell.count > 1 || isRightToLeft(base)) &&
                drawShaped(use, cell, x, line.baseline, squeeze))
                continue;
            if (cell.count > 1) {
                // No face has the whole cluster (a mark no font has, on any base): its box
                // shows that something is missing, and it extracts as the cluster's characters.
                Placed p = place(use, kMissingBox, cell.columns, squeeze);
                if (!p.font) continue;
                std::vector<char32_t> text(codes.begin() + cell.first,
                                           codes.begin() + cell.first + cell.count);
                for (char32_t& c : text) c = cp932::shownAs(c);
                addGlyphs(p.font, &p.glyph, &x, line.baseline, 1);
                appendCluster(text.data(), cell.count);
                continue;
            }
            const char32_t shown = cp932::shownAs(base);
            Placed p = place(use, shown, cell.columns, squeeze);
            if (!p.font) p = place(use, kMissingBox, cell.columns, squeeze);
            if (!p.font) continue;
            addGlyphs(p.font, &p.glyph, &x, line.baseline, 1);
            appendCluster(&shown, 1);
        }
    }

    // Puts glyphs of a scaled font at x positions on the baseline (y offsets aside).
    void addGlyphs(cairo_scaled_font_t* font, const unsigned long* ids, const double* xs,
                   double baseline, int n, const double* dy = nullptr) {
        if (font != runFont) {
            flushRun();
            runFont = font;
        }
        for (int k = 0; k < n; ++k)
            glyphs.push_back(cairo_glyph_t{ids[k], xs[k], baseline + (dy ? dy[k] : 0)});
        pendingGlyphs += n;
    }
    // The text of the glyphs added since the last cluster: they extract as these characters.
    void appendCluster(const char32_t* text, int count) {
        const std::size_t before = utf8.size();
        for (int k = 0; k < count; ++k) appendUtf8(utf8, text[k]);
        clusters.push_back(
            cairo_text_cluster_t{static_cast<int>(utf8.size() - before), pendingGlyphs});
        pendingGlyphs = 0;
    }
    int pendingGlyphs = 0;

    // A cluster shaped by HarfBuzz in the face that has all of it, with the line around it as
    // context (so that a right-to-left letter takes its joining form), narrowed to its cells.
    // False when no face has it: the caller draws its box.
    bool drawShaped(FontUse& use, const Cell& cell, double x, double baseline, double squeeze) {
        const char32_t* text = codes.data() + cell.first;
        const int face = use.list->faceCovering(text, cell.count);
        if (face < 0) return false;
        hb_font_t* font = use.list->shaper(face);
        if (!font) return false;
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(codes.data()),
                            static_cast<int>(codes.size()), static_cast<unsigned>(cell.first),
                            cell.count);
        hb_buffer_guess_segment_properties(buffer);
        // Joiners and variation selectors leave no glyph (not even an empty one, whose width
        // would count in the PDF).
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        const double upem = use.list->unitsPerEm(face);
        double advance = 0;
        bool missing = n == 0;
        for (unsigned k = 0; k < n; ++k) {
            advance += pos[k].x_advance / upem;
            missing = missing || info[k].codepoint == 0;
        }
        if (missing) {
            hb_buffer_destroy(buffer);
            return false;
        }
        const double cells = cell.columns / 2.0 * squeeze;
        int step = static_cast<int>(kScaleSteps);
        if (advance > cells * 1.001)
            step = std::max(1, static_cast<int>(std::floor(cells / advance * kScaleSteps)));
        const double scaleX = use.em * step / kScaleSteps / upem;
        const double scaleY = use.em / upem;
        // Right-to-left glyphs come in visual order already; their pen moves left to right.
        std::vector<unsigned long> ids(n);
        std::vector<double> xs(n), dy(n);
        double pen = 0;
        for (unsigned k = 0; k < n; ++k) {
            ids[k] = info[k].codepoint;
            xs[k] = x + (pen + pos[k].x_offset) * scaleX;
            dy[k] = -pos[k].y_offset * scaleY;
            pen += pos[k].x_advance;
        }
        hb_buffer_destroy(buffer);
        addGlyphs(scaledFont(*use.list, face, use.em, step), ids.data(), xs.data(), baseline,
                  static_cast<int>(n), dy.data());
        appendCluster(text, cell.count);
        return true;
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

    void add(const PrintScript& document) {
        if (finished) return;
        for (const auto& lines : document.pages) drawPage(document, lines);
    }

    // Ends the PDF; false when the sink or cairo failed.
    bool end() {
        if (finished) return ok;
        const DrawingPdf drawing;
        finished = true;
        // A stream without documents still ends as a valid PDF file (of one empty A4 page).
        if (!surface) open(QPageSize(QPageSize::A4).size(QPageSize::Point));
        cairo_destroy(cr);
        cr = nullptr;
        cairo_surface_finish(surface);
        ok = !sinkFailed && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        for (auto& [key, font] : scaled) cairo_scaled_font_destroy(font);
        scaled.clear();
        cairo_surface_destroy(surface);
        surface = nullptr;
        return ok;
    }

    void drawPage(const PrintScript& doc, const std::vector<ScriptLine>& lines) {
        const DrawingPdf drawing;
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
        (void)height;
        cairo_save(cr);
        cairo_translate(cr, left, top);
        cairo_scale(cr, 1 / kTwipsPerPoint, 1 / kTwipsPerPoint);
        cairo_set_source_rgb(cr, 0, 0, 0);
        docUses.clear();
        for (const ScriptFont& f : doc.fonts) docUses.push_back(&useOf(f));
        widthTwips = width * kTwipsPerPoint;
        for (const ScriptLine& line : lines)
            drawLine(line, *docUses.at(static_cast<size_t>(line.font)));
        flushRun();
        cairo_restore(cr);
    }
};

namespace {

// The processors this process may run on (taskset and cgroups included), not the machine's.
int processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

constexpr int kMostWorkers = 8;

// Whether a processor of the machine is idle at the moment: fewer threads ready to run than
// processors online, by the kernel's count (this process's own threads included). True when
// the count cannot be read.
bool machineHasIdleProcessor() {
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char text[128];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) return true;
    // "0.52 0.58 0.59 3/1204 5678": the fourth field counts the threads ready to run.
    std::string_view fields(text, static_cast<std::size_t>(size));
    for (int skip = 0; skip < 3; ++skip) {
        const std::size_t blank = fields.find(' ');
        if (blank == std::string_view::npos) return true;
        fields.remove_prefix(blank + 1);
    }
    long running = 0;
    const auto [end, error] = std::from_chars(fields.data(), fields.data() + fields.size(), running);
    if (error != std::errc() || end == fields.data()) return true;
    return running < sysconf(_SC_NPROCESSORS_ONLN);
}

// A run of consecutive documents, drawn into a PDF of its own on a drawing thread.
struct Chunk {
    std::vector<PrintScript> documents;
    int pages = 0;
    bool done = false;   // the drawing thread is through with it (under Chunks::mutex)
    bool drawn = false;  // cairo ended its PDF well
    std::shared_ptr<const PdfJoin::Part> part;  // null: the joiner does not take it
};

}  // namespace

// The chunks of one run: drawn by up to `workers` threads, written in page order by the
// caller's thread as they complete, at most one chunk more in flight than threads draw, so that
// memory stays bounded and a caller that hands documents on faster than they are drawn waits.
struct PdfRender::Chunks {
    Chunks(Sink sinkTo, QByteArray runTitle, Options runOptions, int threadCount)
        : sink(std::move(sinkTo)),
          title(std::move(runTitle)),
          options(std::move(runOptions)),
          workers(threadCount),
          join(sink) {}

    ~Chunks() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            waiting.clear();
        }
        work.notify_all();
        for (std::thread& t : threads) t.join();
    }

    bool cancelled() const { return options.cancelled && options.cancelled(); }

    void add(PrintScript document) {
        if (failed) return;
        if (single) {
            single->add(document);
            return;
        }
        pending->pages += static_cast<int>(document.pages.size());
        pending->documents.push_back(std::move(document));
        if (pending->pages >= nextChunkPages() &&
            (pending->pages >= largestChunkPages() || drawerReady()))
            dispatch();
        writeDone();
    }

    int largestChunkPages() const {
        return std::max({1, options.chunkPages, options.largestChunkPages});
    }

    bool processorIdle() const {
        return options.processorIdle ? options.processorIdle() : machineHasIdleProcessor();
    }

    // Whether a chunk handed on now would be drawn at once: a drawing thread waits for one, or
    // another may start on an idle processor. When none would (many prints drawn at once, as on
    // a print server running a filter a job), the chunk grows instead, up to the largest, and
    // is drawn when a thread is through: fewer chunks, each with its own font subsets, and no
    // more threads than there are processors to run them.
    bool drawerReady() {
        {
            std::lock_guard lock(mutex);
            if (threads.empty() || static_cast<std::size_t>(idle) > waiting.size()) return true;
            if (static_cast<int>(threads.size()) >= workers) return false;
        }
        return processorIdle();
    }

    // A failed run's pages are never written: they are not held for writing either, or whoever
    // waits for them to be written would wait for ever.
    bool holdsPages() const {
        return !failed && !single && (!pending->documents.empty() || !inFlight.empty());
    }

    void writePages() {
        if (!failed && !single && !pending->documents.empty()) dispatch();
        while (!inFlight.empty()) writeHead();
    }

    bool finish() {
        if (!failed && !single && !pending->documents.empty()) dispatch();
        // Nothing to join: one stream ends it as a valid file (of one empty page).
        if (!failed && !single && dispatched == 0) single = singleStream();
        while (!inFlight.empty()) writeHead();
        if (failed || cancelled()) return false;
        if (single) return single->end();
        return join.finish();
    }

    // The first chunk small, for the first bytes to come early; then one of the smallest size
    // for each other thread, so that every processor has pages to draw at once (pages are laid
    // out many times faster than they are drawn: the largest chunk drawn at the same time is
    // what the run waits for); later ones as large as all drawn before them, within bounds: the
    // fewer the chunks, the fewer font subsets.
    int nextChunkPages() const {
        if (dispatched == 0) return std::max(1, options.firstChunkPages);
        if (dispatched < workers) return std::max(1, options.chunkPages);
        return std::clamp(dispatchedPages, std::max(1, options.chunkPages), largestChunkPages());
    }

    void dispatch() {
        while (!failed && !single && static_cast<int>(inFlight.size()) > workers) writeHead();
        std::shared_ptr<Chunk> chunk(std::move(pending));
        pending = std::make_unique<Chunk>();
        if (failed) return;
        if (single) {
            for (const PrintScript& d : chunk->documents) single->add(d);
            return;
        }
        dispatchedPages += chunk->pages;
        ++dispatched;
        inFlight.push_back(chunk);
        {
            std::lock_guard lock(mutex);
            waiting.push_back(chunk);
            // A thread more only for a chunk no thread waits for, and, but for the first, only
            // on a processor that is idle: on a busy machine the chunk waits for a thread.
            if (static_cast<int>(threads.size()) < workers &&
                waiting.size() > static_cast<std::size_t>(idle) &&
                (threads.empty() || processorIdle()))
                threads.emplace_back([this] { drawLoop(); });
        }
        work.notify_one();
    }

    bool isDone(const Chunk& chunk) {
        std::lock_guard lock(mutex);
        return chunk.done;
    }

    // Writes the chunks at the head that are drawn, without waiting for the others.
    void writeDone() {
        while (!inFlight.empty() && isDone(*inFlight.front())) writeHead();
    }

    // Waits for the first chunk in flight and writes it. A first chunk the joiner does not
    // take turns the run into one stream from its first page; one after it fails the run, as
    // what is written already cannot be taken back.
    void writeHead() {
        std::shared_ptr<Chunk> chunk = inFlight.front();
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return chunk->done; });
        }
        inFlight.pop_front();
        if (failed) return;
        if (cancelled() || !chunk->drawn) {
            failed = true;
        } else if (chunk->part) {
            failed = !join.add(*chunk->part);
            ++joined;
            joinedAny = true;
        } else if (joined > 0) {
            failed = true;
        } else {
            fallBack(*chunk);
        }
    }

    void fallBack(const Chunk& first) {
        single = singleStream();
        for (const PrintScript& d : first.documents) single->add(d);
        while (!inFlight.empty()) {
            std::shared_ptr<Chunk> chunk = inFlight.front();
            {
                std::unique_lock lock(mutex);
                done.wait(lock, [&] { return chunk->done; });
            }
            inFlight.pop_front();
            for (const PrintScript& d : chunk->documents) single->add(d);
        }
        for (const PrintScript& d : pending->documents) single->add(d);
        pending = std::make_unique<Chunk>();
    }

    std::unique_ptr<Stream> singleStream() const {
        auto s = std::make_unique<Stream>();
        s->sink = sink;
        s->title = title;
        return s;
    }

    void drawLoop() {
        for (;;) {
            std::shared_ptr<Chunk> chunk;
            {
                std::unique_lock lock(mutex);
                ++idle;
                work.wait(lock, [this] { return stopping || !waiting.empty(); });
                --idle;
                if (waiting.empty()) return;
                chunk = std::move(waiting.front());
                waiting.pop_front();
            }
            draw(*chunk);
            {
                std::lock_guard lock(mutex);
                chunk->done = true;
            }
            done.notify_all();
        }
    }

    void draw(Chunk& chunk) {
        std::string pdf;
        {
            Stream s;
            s.sink = [&pdf](const char* data, std::size_t size) {
                pdf.append(data, size);
                return true;
            };
            s.title = title;
            for (PrintScript& document : chunk.documents) {
                for (const auto& lines : document.pages) {
                    if (cancelled()) {
                        s.sinkFailed = true;  // cairo ends the surface without writing it out
                        return;
                    }
                    s.drawPage(document, lines);
                }
                // Once the joiner has taken a chunk of the run, no chunk is drawn again as one
                // stream: what is drawn need not be kept.
                if (joinedAny.load()) document.pages = {};
            }
            chunk.drawn = s.end();
        }
        if (!chunk.drawn) return;
        if (options.inspectChunk) options.inspectChunk(pdf);
        chunk.part = PdfJoin::read(std::move(pdf));
    }

    Sink sink;
    const QByteArray title;
    const Options options;
    const int workers;

    // The caller's thread's own.
    PdfJoin join;
    std::unique_ptr<Stream> single;  // the run drawn as one stream
    std::unique_ptr<Chunk> pending = std::make_unique<Chunk>();
    std::deque<std::shared_ptr<Chunk>> inFlight;  // dispatched, not written yet, in page order
    int dispatchedPages = 0;
    int dispatched = 0;
    int joined = 0;
    bool failed = false;

    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<std::shared_ptr<Chunk>> waiting;  // for a drawing thread
    std::vector<std::thread> threads;
    int idle = 0;
    bool stopping = false;
    std::atomic<bool> joinedAny{false};
};

PdfRender::PdfRender(Sink sink, const QString& title) : PdfRender(std::move(sink), title, {}) {}

PdfRender::PdfRender(Sink sink, const QString& title, Options options) {
    const int workers =
        options.workers > 0 ? options.workers : std::min(kMostWorkers, processorsAvailable());
    if (workers > 1) {
        chunks_ =
            std::make_unique<Chunks>(std::move(sink), title.toUtf8(), std::move(options), workers);
        return;
    }
    stream_ = std::make_unique<Stream>();
    stream_->sink = std::move(sink);
    stream_->title = title.toUtf8();
}

PdfRender::~PdfRender() { finish(); }

void PdfRender::addDocument(const PrintScript& document) {
    if (chunks_)
        chunks_->add(document);
    else
        stream_->add(document);
}

void PdfRender::addDocument(PrintScript&& document) {
    if (chunks_)
        chunks_->add(std::move(document));
    else
        stream_->add(document);
}

bool PdfRender::finish() {
    if (!chunks_) return stream_->end();
    if (!finished_) {
        finished_ = true;
        ok_ = chunks_->finish();
    }
    return ok_;
}

bool PdfRender::holdsPages() const { return chunks_ && !finished_ && chunks_->holdsPages(); }

void PdfRender::writePages() {
    if (chunks_ && !finished_) chunks_->writePages();
}

int PdfRender::chunksJoined() const { return chunks_ && !chunks_->single ? chunks_->joined : 0; }
