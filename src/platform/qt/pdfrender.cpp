#include "platform/qt/pdfrender.h"

#include <algorithm>
#include <string_view>
#include <charconv>
#include <unistd.h>
#include <thread>
#include <sched.h>
#include <fcntl.h>
#include <deque>
#include <condition_variable>
#include <array>
#include <cmath>
#include <cstdint>
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QSizeF>

#include "platform/cp932.h"
#include "platform/visualorder.h"
#include "platform/qt/pdfwriter.h"

namespace {

constexpr double kTwipsPerPoint = 20;
constexpr int kTabColumns = 8;
// Horizontal scales of narrowed glyphs are rounded to this many steps, so that a page's
// narrowed glyphs share a few text matrices.
constexpr double kScaleSteps = 32;
// Drawn in the cells of a character that no installed font has, so that the gap shows.
constexpr char32_t kMissingBox = U'\u25A1';

// Where one character is drawn from: a face of the font list and a glyph of it.
struct GlyphSource {
    int face = -1;  // index into FontList::faces_, -1: nothing installed has the character
    unsigned glyph = 0;
    double advance = 0;  // in ems
};

// A font file's face as HarfBuzz reads it, for looking characters up, measuring, shaping and
// embedding. Opened once for the process and never changed after: any thread may use it.
struct FontFace {
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;  // at its units per em
    int unitsPerEm = 1000;

    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace() {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
};

// The face of a fontconfig pattern; null when the file cannot be read or holds no outlines a
// PDF can embed (TrueType or CFF in an OpenType file: a Type 1 font is passed over, and the
// character comes from the next font that has it).
const FontFace* faceOf(FcPattern* pattern) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces;
    std::lock_guard lock(mutex);
    auto [it, added] =
        faces.try_emplace({std::string(reinterpret_cast<const char*>(file)), index}, nullptr);
    if (!added) return it->second.get();
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(reinterpret_cast<const char*>(file));
    if (!blob) return nullptr;
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index & 0xFFFF));
    hb_blob_destroy(blob);
    const auto has = [face](hb_tag_t tag) {
        hb_blob_t* table = hb_face_reference_table(face, tag);
        const bool found = hb_blob_get_length(table) > 0;
        hb_blob_destroy(table);
        return found;
    };
    if (hb_face_get_glyph_count(face) == 0 ||
        !(has(HB_TAG('g', 'l', 'y', 'f')) || has(HB_TAG('C', 'F', 'F', ' ')))) {
        hb_face_destroy(face);
        return nullptr;
    }
    hb_face_make_immutable(face);
    auto f = std::make_unique<FontFace>();
    f->face = face;
    f->unitsPerEm = static_cast<int>(std::max(1u, hb_face_get_upem(face)));
    f->font = hb_font_create(face);
    hb_font_set_scale(f->font, f->unitsPerEm, f->unitsPerEm);
    hb_font_make_immutable(f->font);
    it->second = std::move(f);
    return it->second.get();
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
// so that streams drawn at the same time (prints on several threads) sort the fonts and look
// a character up once between them, not once each.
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

// The fonts of one family as one stream draws them, each opened only when a character first
// needs it. Used by one stream at a time (see FontCatalog); lookups are remembered here and
// for the other streams in the family's FamilyFonts.
class FontList {
public:
    explicit FontList(const QString& family) : family_(FamilyFonts::of(family)) {
        for (FcPattern* pattern : family_->patterns()) faces_.push_back(Face{pattern});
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

    // The face of an entry (opened by source() or faceCovering() before).
    const FontFace* face(int index) { return faceAt(static_cast<size_t>(index)); }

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
            if (all && faceAt(i)) return static_cast<int>(i);
        }
        return source(codes[0]).face;
    }

private:
    struct Face {
        FcPattern* pattern;  // the family's
        const FontFace* face = nullptr;
        bool opened = false;
    };

    const FontFace* faceAt(size_t index) {
        Face& f = faces_.at(index);
        if (!f.opened) {
            f.face = faceOf(f.pattern);
            f.opened = true;
        }
        return f.face;
    }

    bool lookUp(size_t index, char32_t c, GlyphSource& s) {
        const FontFace* face = faceAt(index);
        hb_codepoint_t glyph = 0;
        if (!face || !hb_font_get_nominal_glyph(face->font, c, &glyph) || glyph == 0) return false;
        s = GlyphSource{static_cast<int>(index), glyph,
                        static_cast<double>(hb_font_get_glyph_h_advance(face->font, glyph)) /
                            face->unitsPerEm};
        return true;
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

// What one thread draws pages with: the fonts as it has looked them up, and the line it lays
// out. Pages are drawn into the writer's pages, on any thread; each thread has a drawer of its
// own.
struct Drawer {
    explicit Drawer(PdfWriter& writer) : pdf(writer) {}
    ~Drawer() { CatalogPool::instance().giveBack(std::move(catalog)); }
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    PdfWriter& pdf;
    PdfWriter::Page* page = nullptr;  // being drawn
    std::unique_ptr<FontCatalog> catalog = CatalogPool::instance().borrow();
    // The writer's number for each face this drawer has drawn with.
    std::unordered_map<const FontFace*, int> pdfFonts;

    // Where a character of one script font goes: its glyph, in the writer's font, narrowed to
    // a step of the horizontal scale.
    struct Placed {
        int font = -1;  // the writer's; -1: no installed font has the character
        unsigned glyph = 0;
        int step = static_cast<int>(kScaleSteps);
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
    // The page being drawn: where the printable area's top left corner is, in points from the
    // page's lower left corner (PDF's origin), and how wide it is.
    double originX = 0, originY = 0;
    double widthTwips = 0;

    FontUse& useOf(const ScriptFont& font) {
        FontList* list = &catalog->list(primaryFamily(font));
        const double em = font.points * kTwipsPerPoint;
        auto key = std::make_pair(list, static_cast<int>(std::lround(em * 100)));
        auto it = uses.find(key);
        if (it == uses.end()) it = uses.emplace(key, FontUse{list, em, {}}).first;
        return it->second;
    }

    // The writer's number for a face of a list; -1 when it cannot embed it.
    int pdfFontOf(FontList& list, int face) {
        const FontFace* f = list.face(face);
        if (!f) return -1;
        auto [it, added] = pdfFonts.try_emplace(f, -1);
        if (added) it->second = pdf.addFont(f->face);
        return it->second;
    }

    static int scaleStep(double advance, double cells) {
        if (advance <= cells * 1.001) return static_cast<int>(kScaleSteps);
        return std::max(1, static_cast<int>(std::floor(cells / advance * kScaleSteps)));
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
            const int font = pdfFontOf(*use.list, s.face);
            if (font >= 0) p = Placed{font, s.glyph, scaleStep(s.advance, columns / 2.0 * squeeze)};
        }
        if (slot)
            *slot = PlacedCache::Slot{p, true};
        else if (squeeze == 1)
            use.placed.others.emplace(key, p);
        return p;
    }

    // A glyph at a position of the printable area (twips from its top left corner).
    void show(const FontUse& use, const Placed& p, double x, double baseline,
              std::u32string_view text) {
        const PdfWriter::Glyph g{p.glyph, originX + x / kTwipsPerPoint,
                                 originY - baseline / kTwipsPerPoint};
        page->showGlyphs(p.font, use.em / kTwipsPerPoint, p.step / kScaleSteps, &g, 1, text);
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
            rightToLeft = rightToLeft || isRightToLeftLetter(c);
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
        std::vector<char32_t> bases;
        bases.reserve(cells.size());
        for (const Cell& cell : cells) bases.push_back(codes[static_cast<size_t>(cell.first)]);
        const VisualOrder order = visualOrderOf(bases);
        if (order.visualToLogical.empty()) return;
        std::vector<Cell> visual;
        visual.reserve(cells.size());
        int col = 0;
        for (int logical : order.visualToLogical) {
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
            if ((cell.count > 1 || isRightToLeftLetter(base)) &&
                drawShaped(use, cell, x, line.baseline, squeeze))
                continue;
            if (cell.count > 1) {
                // No face has the whole cluster (a mark no font has, on any base): its box
                // shows that something is missing, and it extracts as the cluster's characters.
                const Placed p = place(use, kMissingBox, cell.columns, squeeze);
                if (p.font < 0) continue;
                std::u32string text(codes.begin() + cell.first,
                                    codes.begin() + cell.first + cell.count);
                for (char32_t& c : text) c = cp932::shownAs(c);
                show(use, p, x, line.baseline, text);
                continue;
            }
            const char32_t shown = cp932::shownAs(base);
            Placed p = place(use, shown, cell.columns, squeeze);
            if (p.font < 0) p = place(use, kMissingBox, cell.columns, squeeze);
            if (p.font < 0) continue;
            show(use, p, x, line.baseline, std::u32string_view(&shown, 1));
        }
    }

    // A cluster shaped by HarfBuzz in the face that has all of it, with the line around it as
    // context (so that a right-to-left letter takes its joining form), narrowed to its cells.
    // False when no face has it: the caller draws its box.
    bool drawShaped(FontUse& use, const Cell& cell, double x, double baseline, double squeeze) {
        const char32_t* text = codes.data() + cell.first;
        const int face = use.list->faceCovering(text, cell.count);
        if (face < 0) return false;
        const FontFace* shaper = use.list->face(face);
        const int font = pdfFontOf(*use.list, face);
        if (!shaper || font < 0) return false;
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(codes.data()),
                            static_cast<int>(codes.size()), static_cast<unsigned>(cell.first),
                            cell.count);
        hb_buffer_guess_segment_properties(buffer);
        // Joiners and variation selectors leave no glyph (not even an empty one, whose width
        // would count in the PDF).
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        hb_shape(shaper->font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        const double upem = shaper->unitsPerEm;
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
        const int step = scaleStep(advance, cell.columns / 2.0 * squeeze);
        const double scaleX = use.em * step / kScaleSteps / upem;
        const double scaleY = use.em / upem;
        // Right-to-left glyphs come in visual order already; their pen moves left to right.
        std::vector<PdfWriter::Glyph> glyphs(n);
        double pen = 0;
        for (unsigned k = 0; k < n; ++k) {
            glyphs[k] = PdfWriter::Glyph{
                info[k].codepoint, originX + (x + (pen + pos[k].x_offset) * scaleX) / kTwipsPerPoint,
                originY - (baseline - pos[k].y_offset * scaleY) / kTwipsPerPoint};
            pen += pos[k].x_advance;
        }
        hb_buffer_destroy(buffer);
        page->showGlyphs(font, use.em / kTwipsPerPoint, step / kScaleSteps, glyphs.data(),
                       static_cast<int>(n), std::u32string_view(text, static_cast<std::size_t>(cell.count)));
        return true;
    }

    // Draws one page of a document into `out`, a page of the document's own paper size and
    // orientation.
    void drawPage(const PrintScript& doc, const std::vector<ScriptLine>& lines,
                  PdfWriter::Page& out) {
        const QSizeF size = pageSize(doc);
        page = &out;
        const QMarginsF& m = doc.marginsMm;
        const double left = m.left() / 25.4 * 72, top = m.top() / 25.4 * 72;
        const double width = size.width() - left - m.right() / 25.4 * 72;
        originX = left;
        originY = size.height() - top;
        docUses.clear();
        for (const ScriptFont& f : doc.fonts) docUses.push_back(&useOf(f));
        widthTwips = width * kTwipsPerPoint;
        for (const ScriptLine& line : lines)
            drawLine(line, *docUses.at(static_cast<size_t>(line.font)));
        page = nullptr;
    }

    static QSizeF pageSize(const PrintScript& doc) {
        QSizeF size = doc.pageSize.size(QPageSize::Point);
        if (doc.orientation == QPageLayout::Landscape) size.transpose();
        return size;
    }
};

// The processors this process may run on (taskset and cgroups included), not the machine's.
int processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

constexpr int kMostWorkers = 4;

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

// A document whose pages a drawing thread draws.
struct Job {
    PrintScript document;
    std::vector<PdfWriter::Page> pages;  // drawn and compressed
    bool done = false;                   // the drawing thread is through with it
    bool cancelled = false;
};

}  // namespace

// The pages of a run, drawn on the caller's thread, or, while processors are idle, by up to
// `workers` drawing threads, a document each, and written by the caller's thread in page order
// as they are drawn. At most twice as many documents as threads are in flight, so that memory
// stays bounded and a caller that hands documents on faster than they are drawn waits.
struct PdfRender::Stream {
    Stream(Sink sinkTo, const QString& title, Options options)
        : sink(std::move(sinkTo)),
          cancelled(std::move(options.cancelled)),
          processorIdle(options.processorIdle ? std::move(options.processorIdle)
                                              : std::function<bool()>(machineHasIdleProcessor)),
          workers(options.workers > 0 ? options.workers
                                      : std::min(kMostWorkers, processorsAvailable())),
          pdf([this](const char* data, std::size_t size) { return sink(data, size); },
              title.toUtf8().toStdString()) {}

    ~Stream() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            waiting.clear();
        }
        work.notify_all();
        for (std::thread& t : threads) t.join();
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    Sink sink;
    const std::function<bool()> cancelled;
    const std::function<bool()> processorIdle;
    const int workers;
    PdfWriter pdf;
    Drawer drawer{pdf};  // the caller's thread's
    bool failed = false;  // cancelled, or the sink refused
    bool ok = false;
    bool finished = false;

    std::deque<std::shared_ptr<Job>> inFlight;  // handed to the threads, in page order
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<std::shared_ptr<Job>> waiting;  // for a drawing thread
    std::vector<std::thread> threads;
    int idle = 0;
    bool stopping = false;

    bool isCancelled() const { return cancelled && cancelled(); }

    void add(const PrintScript& document) {
        if (finished || failed) return;
        writeDone();
        if (!failed && startsThread()) {
            dispatch(document);
            return;
        }
        // No thread draws: what the threads have drawn goes first.
        while (!inFlight.empty() && !failed) writeHead();
        for (const auto& lines : document.pages) {
            if (failed) return;
            if (isCancelled()) {
                failed = true;
                return;
            }
            drawAndWrite(document, lines);
        }
    }

    // Whether the document goes to a drawing thread: one is running, or another may start (an
    // idle processor, and threads fewer than the run may have).
    bool startsThread() {
        if (workers <= 1) return false;
        {
            std::lock_guard lock(mutex);
            if (static_cast<std::size_t>(idle) > waiting.size()) return true;
            if (static_cast<int>(threads.size()) >= workers) return !threads.empty();
        }
        if (!processorIdle()) {
            std::lock_guard lock(mutex);
            return !threads.empty();
        }
        std::lock_guard lock(mutex);
        threads.emplace_back([this] { drawLoop(); });
        return true;
    }

    void dispatch(const PrintScript& document) {
        while (!failed && inFlight.size() >= 2 * static_cast<std::size_t>(workers)) writeHead();
        if (failed) return;
        auto job = std::make_shared<Job>();
        job->document = document;
        inFlight.push_back(job);
        {
            std::lock_guard lock(mutex);
            waiting.push_back(job);
        }
        work.notify_one();
    }

    void drawAndWrite(const PrintScript& document, const std::vector<ScriptLine>& lines) {
        const QSizeF size = Drawer::pageSize(document);
        PdfWriter::Page page(pdf, size.width(), size.height());
        drawer.drawPage(document, lines, page);
        if (pdf.writePage(page) != PdfWriter::WriteResult::Written) failed = true;
    }

    bool isDone(const Job& job) {
        std::lock_guard lock(mutex);
        return job.done;
    }

    // Writes the documents at the head that are drawn, without waiting for the others.
    void writeDone() {
        while (!inFlight.empty() && !failed && isDone(*inFlight.front())) writeHead();
    }

    // Waits for the first document in flight and writes its pages. A page that took another
    // character for a glyph than a page written before it is drawn again here.
    void writeHead() {
        std::shared_ptr<Job> job = inFlight.front();
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return job->done; });
        }
        inFlight.pop_front();
        if (failed) return;
        if (job->cancelled || isCancelled()) {
            failed = true;
            return;
        }
        for (std::size_t i = 0; i < job->pages.size() && !failed; ++i) {
            const PdfWriter::WriteResult result = pdf.writePage(job->pages[i]);
            if (result == PdfWriter::WriteResult::Conflict)
                drawAndWrite(job->document, job->document.pages[i]);
            else if (result == PdfWriter::WriteResult::Failed)
                failed = true;
        }
    }

    void drawLoop() {
        Drawer own(pdf);
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                ++idle;
                work.wait(lock, [this] { return stopping || !waiting.empty(); });
                --idle;
                if (waiting.empty()) return;
                job = std::move(waiting.front());
                waiting.pop_front();
            }
            const QSizeF size = Drawer::pageSize(job->document);
            for (const auto& lines : job->document.pages) {
                if (isCancelled()) {
                    job->cancelled = true;
                    break;
                }
                PdfWriter::Page page(pdf, size.width(), size.height());
                own.drawPage(job->document, lines, page);
                page.seal();
                job->pages.push_back(std::move(page));
            }
            {
                std::lock_guard lock(mutex);
                job->done = true;
            }
            done.notify_all();
        }
    }

    // A failed run's pages are never written: they are not held for writing either, or whoever
    // waits for them to be written would wait for ever.
    bool holdsPages() const { return !failed && !finished && !inFlight.empty(); }

    void writePages() {
        while (!inFlight.empty() && !failed) writeHead();
    }

    // Ends the PDF; false when the sink failed, a font could not be embedded, or the run was
    // cancelled (what was written then is no whole document).
    bool end() {
        if (finished) return ok;
        writePages();
        finished = true;
        if (failed || isCancelled()) return ok = false;
        // A stream without documents still ends as a valid PDF file (of one empty A4 page).
        if (pdf.pages() == 0) {
            const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
            pdf.beginPage(a4.width(), a4.height());
            pdf.endPage();
        }
        ok = pdf.finish();
        return ok;
    }
};

PdfRender::PdfRender(Sink sink, const QString& title) : PdfRender(std::move(sink), title, {}) {}

PdfRender::PdfRender(Sink sink, const QString& title, Options options)
    : stream_(std::make_unique<Stream>(std::move(sink), title, std::move(options))) {}

PdfRender::~PdfRender() { finish(); }

void PdfRender::addDocument(const PrintScript& document) { stream_->add(document); }

bool PdfRender::finish() { return stream_->end(); }

bool PdfRender::holdsPages() const { return stream_->holdsPages(); }

void PdfRender::writePages() { stream_->writePages(); }
