/*
 * Turns a system font into the tables, metrics and character map that are needed to embed parts of
 * it. TrueTypeFont::load() copies the raw tables through QRawFont, checks their sizes once and
 * unpacks the character map; the other methods rely on those checks. glyph() gives glyph ids,
 * components() adds the ids composites depend on, and subset() cuts a new font program from the
 * completed list. Numbers in the tables are big-endian and go through the small helpers at the
 * top. PdfFontCache keeps the results, null ones included, behind a mutex.
 */
#include "platform/qt/pdffonts.h"

#include <QFont>
#include <QRawFont>
#include <algorithm>

namespace {

// A read outside the table gives 0, so a truncated table yields zeros rather than an access past
// the buffer.
std::uint16_t u16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::int16_t s16(const QByteArray& b, qsizetype at) {
    return static_cast<std::int16_t>(u16(b, at));
}

// Each half has its own bounds check: a read that straddles the end keeps the high half and takes
// 0 for the low one.
std::uint32_t u32(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint32_t>(u16(b, at)) << 16 | u16(b, at + 2);
}

// Has no bounds check of its own. Callers write only where load() has checked the table size or
// forEachComponent() has checked the record.
void put16(QByteArray& b, qsizetype at, std::uint16_t v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xFF);
}

void append16(QByteArray& b, std::uint16_t v) {
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

void append32(QByteArray& b, std::uint32_t v) {
    append16(b, static_cast<std::uint16_t>(v >> 16));
    append16(b, static_cast<std::uint16_t>(v & 0xFFFF));
}

// Sums big-endian 32-bit words modulo 2^32, with zero padding added to a copy. The bytes 00 01 00
// 00 02 give 0x00010000 + 0x02000000 = 0x02010000.
std::uint32_t checksum(const QByteArray& table) {
    std::uint32_t sum = 0;
    QByteArray padded = table;
    while (padded.size() % 4) padded.append('\0');
    for (qsizetype i = 0; i < padded.size(); i += 4) sum += u32(padded, i);
    return sum;
}

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// Calls f(offset of the component's glyph index) for each component of a composite glyph.
template <class F>
void forEachComponent(const QByteArray& glyph, F f) {
    // A negative contour count marks a composite glyph. Simple and empty glyphs end here without a
    // call; the component records start after the 10-byte glyph header.
    if (glyph.size() < 10 || s16(glyph, 0) >= 0) return;
    qsizetype p = 10;
    std::uint16_t flags = 0;
    do {
        // Flags and glyph index take four bytes. Checking them first lets f read or overwrite the
        // index without a check of its own.
        if (p + 4 > glyph.size()) return;
        flags = u16(glyph, p);
        f(p + 2);
        p += 4;
        // The record length depends on its flags. With 0x0021 the arguments are two words and
        // another record follows, 4 + 4 = 8 bytes further on.
        p += (flags & kArgsAreWords) ? 4 : 2;
        if (flags & kHaveScale)
            p += 2;
        else if (flags & kHaveXYScale)
            p += 4;
        else if (flags & kHaveTwoByTwo)
            p += 8;
    } while (flags & kMoreComponents);
}

}  // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::load(const QString& family) {
    QFont qfont(family);
    // Without this Qt may fill in missing characters from other fonts, whose glyph ids would mean
    // nothing in the tables read here.
    qfont.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(qfont);
    if (!raw.isValid()) return nullptr;
    auto font = std::shared_ptr<TrueTypeFont>(new TrueTypeFont);
    TrueTypeFont& f = *font;
    f.name_ = raw.familyName();
    f.head_ = raw.fontTable("head");
    f.hhea_ = raw.fontTable("hhea");
    f.maxp_ = raw.fontTable("maxp");
    f.hmtx_ = raw.fontTable("hmtx");
    f.loca_ = raw.fontTable("loca");
    f.glyf_ = raw.fontTable("glyf");
    f.cvt_ = raw.fontTable("cvt ");
    f.fpgm_ = raw.fontTable("fpgm");
    f.prep_ = raw.fontTable("prep");
    const QByteArray cmap = raw.fontTable("cmap");
    // The minimum sizes cover the highest fixed offsets used here and in subset(): 50 in head, 34
    // in hhea, 4 in maxp, each two bytes wide. The cvt, fpgm and prep tables are optional and may
    // stay empty.
    if (f.head_.size() < 54 || f.hhea_.size() < 36 || f.maxp_.size() < 6 || f.loca_.isEmpty() ||
        f.glyf_.isEmpty() || f.hmtx_.isEmpty() || cmap.isEmpty())
        return nullptr;
    f.unitsPerEm_ = std::max<int>(16, u16(f.head_, 18));
    for (int i = 0; i < 4; ++i) f.bbox_[i] = s16(f.head_, 36 + 2 * i);
    f.longLoca_ = s16(f.head_, 50) == 1;
    f.numGlyphs_ = u16(f.maxp_, 4);
    f.ascender_ = s16(f.hhea_, 4);
    f.descender_ = s16(f.hhea_, 6);
    // At least 1, so that the index numberOfHMetrics_ - 1 in advance() and subset() cannot become
    // negative.
    f.numberOfHMetrics_ = std::max<int>(1, u16(f.hhea_, 34));
    // loca needs one entry more than there are glyphs, because a glyph ends where the next begins:
    // 3 glyphs need 4 entries. glyphData() reads entry gid + 1 on the strength of this.
    const qsizetype locaEntries = f.loca_.size() / (f.longLoca_ ? 4 : 2);
    if (locaEntries < f.numGlyphs_ + 1 || f.hmtx_.size() < f.numberOfHMetrics_ * 4) return nullptr;

    // The Unicode character map: format 12 (all planes) when there is one, else format 4.
    qsizetype format4 = -1, format12 = -1;
    const int tables = u16(cmap, 2);
    for (int i = 0; i < tables; ++i) {
        const std::uint16_t platform = u16(cmap, 4 + 8 * i);
        const std::uint16_t encoding = u16(cmap, 6 + 8 * i);
        const qsizetype offset = u32(cmap, 8 + 8 * i);
        const std::uint16_t format = u16(cmap, offset);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        // The last Unicode format 12 table wins, while the first format 4 table is kept.
        if (format == 12) format12 = offset;
        if (format == 4 && format4 < 0) format4 = offset;
    }
    // Covers the whole 16-bit range, so glyph() can index it without a bounds check; 0 is the
    // missing glyph.
    f.bmp_.assign(0x10000, 0);
    if (format12 >= 0) {
        const std::uint32_t groups = u32(cmap, format12 + 12);
        for (std::uint32_t g = 0; g < groups; ++g) {
            // Groups of 12 bytes follow a 16-byte header: first character, last character, glyph
            // of the first. A group 0x41 to 0x43 starting at glyph 36 maps 0x42 to 37.
            const qsizetype at = format12 + 16 + 12 * static_cast<qsizetype>(g);
            const std::uint32_t first = u32(cmap, at), last = u32(cmap, at + 4);
            std::uint32_t gid = u32(cmap, at + 8);
            // The cap at 0x10FFFF also ends the loop when last is 0xFFFFFFFF, where c <= last
            // alone would hold forever.
            for (std::uint32_t c = first; c <= last && c <= 0x10FFFF; ++c, ++gid) {
                if (gid >= static_cast<std::uint32_t>(f.numGlyphs_)) continue;
                if (c < 0x10000)
                    f.bmp_[c] = static_cast<std::uint16_t>(gid);
                else
                    f.astral_[c] = static_cast<std::uint16_t>(gid);
            }
        }
    } else if (format4 >= 0) {
        const int segments = u16(cmap, format4 + 6) / 2;
        const qsizetype ends = format4 + 14;
        // Two padding bytes separate the end codes from the start codes. With 3 segments the ends
        // are at 14, the starts at 22, the deltas at 28 and the ranges at 34, relative to the
        // subtable.
        const qsizetype starts = ends + 2 * segments + 2;
        const qsizetype deltas = starts + 2 * segments;
        const qsizetype ranges = deltas + 2 * segments;
        for (int s = 0; s < segments; ++s) {
            const std::uint16_t end = u16(cmap, ends + 2 * s), start = u16(cmap, starts + 2 * s);
            const std::uint16_t delta = u16(cmap, deltas + 2 * s);
            const std::uint16_t range = u16(cmap, ranges + 2 * s);
            // c is wider than 16 bits so that it can pass an end of 0xFFFF. The code 0xFFFF itself
            // only closes the segment list and is not mapped.
            for (std::uint32_t c = start; c <= end && c < 0xFFFF; ++c) {
                std::uint16_t gid;
                if (range == 0) {
                    // The sum wraps at 65536, which is how negative deltas work: 0x41 with delta
                    // 0xFFE3 gives glyph 36.
                    gid = static_cast<std::uint16_t>(c + delta);
                } else {
                    // The range value counts bytes from its own position in the ranges array,
                    // hence the term ranges + 2 * s.
                    const qsizetype at = ranges + 2 * s + range + 2 * (c - start);
                    gid = u16(cmap, at);
                    // A stored 0 means no glyph and must stay 0, so the delta is not added to it.
                    if (gid != 0) gid = static_cast<std::uint16_t>(gid + delta);
                }
                if (gid < f.numGlyphs_) f.bmp_[c] = gid;
            }
        }
    } else {
        return nullptr;
    }
    return font;
}

std::uint16_t TrueTypeFont::glyph(char32_t c) const {
    if (c < 0x10000) return bmp_[c];
    auto it = astral_.find(c);
    return it == astral_.end() ? 0 : it->second;
}

int TrueTypeFont::advance(std::uint16_t gid) const {
    // Glyphs past the last full metric share its advance: with 3 metrics, glyph 7 reads entry 2 at
    // byte 8.
    const int index = std::min<int>(gid, numberOfHMetrics_ - 1);
    return u16(hmtx_, 4 * index);
}

QByteArray TrueTypeFont::glyphData(std::uint16_t gid) const {
    if (gid >= numGlyphs_) return {};
    // Short loca entries hold half the byte offset, so a stored 100 means byte 200.
    const qsizetype start = longLoca_ ? u32(loca_, 4 * gid) : 2 * qsizetype(u16(loca_, 2 * gid));
    const qsizetype end =
        longLoca_ ? u32(loca_, 4 * (gid + 1)) : 2 * qsizetype(u16(loca_, 2 * (gid + 1)));
    // Equal offsets mean a glyph without an outline, such as a space. Reversed or overlong ranges
    // also come back empty.
    if (end <= start || end > glyf_.size()) return {};
    return glyf_.mid(start, end - start);
}

std::vector<std::uint16_t> TrueTypeFont::components(std::uint16_t gid) const {
    // Goes down one level only: the parts of a component that is itself composite need another
    // call with its id. Repeated components are listed repeatedly.
    std::vector<std::uint16_t> out;
    const QByteArray data = glyphData(gid);
    forEachComponent(data, [&](qsizetype at) { out.push_back(u16(data, at)); });
    return out;
}

QByteArray TrueTypeFont::subset(const std::vector<std::uint16_t>& glyphs) const {
    // If a glyph is listed twice, emplace keeps its first position, and components refer to that
    // one.
    std::unordered_map<std::uint16_t, std::uint16_t> renumber;
    for (size_t i = 0; i < glyphs.size(); ++i)
        renumber.emplace(glyphs[i], static_cast<std::uint16_t>(i));

    QByteArray glyf, loca, hmtx;
    for (std::uint16_t old : glyphs) {
        append32(loca, static_cast<std::uint32_t>(glyf.size()));
        QByteArray data = glyphData(old);
        forEachComponent(data, [&](qsizetype at) {
            auto it = renumber.find(u16(data, at));
            // The data is a copy, so patching it leaves the shared font untouched. A component
            // absent from the list is pointed at new glyph 0.
            put16(data, at, it == renumber.end() ? 0 : it->second);
        });
        glyf += data;
        while (glyf.size() % 4) glyf.append('\0');
        // Each new glyph gets a full pair of advance and left side bearing, even if the source
        // shared the advance. That is why hhea's metric count below equals the glyph count.
        const int index = std::min<int>(old, numberOfHMetrics_ - 1);
        append16(hmtx, u16(hmtx_, 4 * index));
        // Past the full metrics the table holds bearings of two bytes only. With 3 metrics, glyph
        // 1 has its bearing at byte 6 and glyph 5 at 12 + 2 * 2 = 16.
        const qsizetype lsbAt =
            old < numberOfHMetrics_
                ? 4 * qsizetype(old) + 2
                : 4 * qsizetype(numberOfHMetrics_) + 2 * (qsizetype(old) - numberOfHMetrics_);
        append16(hmtx, u16(hmtx_, lsbAt));
    }
    // The closing entry marks where the last glyph ends.
    append32(loca, static_cast<std::uint32_t>(glyf.size()));

    const auto count = static_cast<std::uint16_t>(glyphs.size());
    QByteArray head = head_;
    put16(head, 8, 0);  // checkSumAdjustment, left out
    put16(head, 10, 0);
    put16(head, 50, 1);  // long loca offsets
    QByteArray hhea = hhea_;
    put16(hhea, 34, count);
    QByteArray maxp = maxp_;
    put16(maxp, 4, count);

    struct Table {
        const char* tag;
        const QByteArray* data;
    };
    // Ordered by tag, as a font's table directory requires; keep the order when adding a table.
    const Table all[] = {{"cvt ", &cvt_}, {"fpgm", &fpgm_}, {"glyf", &glyf},
                         {"head", &head}, {"hhea", &hhea},  {"hmtx", &hmtx},
                         {"loca", &loca}, {"maxp", &maxp},  {"prep", &prep_}};
    std::vector<Table> tables;
    for (const Table& t : all)
        if (!t.data->isEmpty()) tables.push_back(t);

    const auto n = static_cast<std::uint16_t>(tables.size());
    std::uint16_t power = 1, log2 = 0;
    // Finds the largest power of two not above n for the directory's search fields. With 9 tables:
    // power 8, log2 3, then 128, 3 and 16 are written.
    while (power * 2 <= n) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, n);
    append16(out, static_cast<std::uint16_t>(power * 16));
    append16(out, log2);
    append16(out, static_cast<std::uint16_t>(n * 16 - power * 16));
    std::uint32_t offset = 12 + 16 * n;
    for (const Table& t : tables) {
        out.append(t.tag, 4);
        append32(out, checksum(*t.data));
        append32(out, offset);
        append32(out, static_cast<std::uint32_t>(t.data->size()));
        // The directory records the unpadded length, but the next offset is rounded up to a
        // multiple of 4: a 10-byte table advances it by 12.
        offset += static_cast<std::uint32_t>((t.data->size() + 3) / 4 * 4);
    }
    // Must use the same order and padding as the directory loop, or the offsets written there miss
    // their tables.
    for (const Table& t : tables) {
        out += *t.data;
        while (out.size() % 4) out.append('\0');
    }
    return out;
}

std::shared_ptr<const TrueTypeFont> PdfFontCache::font(const QString& family) {
    // The lock is held during loading too, so threads asking for the same family at once load it
    // once and the others wait.
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(family);
    if (it != fonts_.end()) return it->second;
    std::shared_ptr<const TrueTypeFont> f = TrueTypeFont::load(family);
    // A null result is stored as well, so a family without usable outlines is not loaded again on
    // each request.
    fonts_.emplace(family, f);
    return f;
}
