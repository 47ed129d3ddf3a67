#include "platform/qt/pdfwriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <hb-ot.h>
#include <hb-subset.h>
#include <mutex>
#include <unordered_map>
#include <zlib.h>

namespace {

// Page contents and fonts are deflated at zlib's fastest level: text operators and glyph
// outlines compress nearly as well as at the default level, for a fraction of the time.
constexpr int kDeflateLevel = 1;
// The end of the document is handed to the sink in pieces of about this size; each page as a
// whole, once it ends.
constexpr std::size_t kFlushBytes = 64 << 10;
// Widths are in thousandths of the em, to this many decimals; positions in points to these.
constexpr int kWidthDecimals = 2;
constexpr double kWidthScale = 100;  // ten to the power of kWidthDecimals
constexpr int kPositionDecimals = 3;
constexpr int kScaleDecimals = 4;
// A page's glyphs stand in a text array as long as they stay on their baseline; the gap
// between a glyph's end and the next one's origin is written only when it is worth this much
// (thousandths of the em).
constexpr double kLeastAdjustment = 0.005;
constexpr std::size_t kEntriesPerBlock = 100;  // of a ToUnicode CMap's bfchar block

constexpr hb_tag_t kGlyfTag = HB_TAG('g', 'l', 'y', 'f');
constexpr hb_tag_t kCffTag = HB_TAG('C', 'F', 'F', ' ');

void appendInt(std::string& out, long long value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.append(buffer, end);
}

void appendHex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char hex[4] = {kDigits[(value >> 12) & 0xF], kDigits[(value >> 8) & 0xF],
                         kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
    out.append(hex, 4);
}

// A character as text extraction gets it: one that is no character (a lone surrogate, a
// noncharacter such as U+FFFF, a value past U+10FFFF) as the replacement character.
char32_t extractable(char32_t c) {
    const bool character = c < 0x110000 && (c < 0xD800 || c > 0xDFFF) &&
                           (c < 0xFDD0 || c > 0xFDEF) && (c & 0xFFFE) != 0xFFFE;
    return character ? c : U'\uFFFD';
}

std::u16string utf16Of(std::u32string_view text) {
    std::u16string out;
    for (char32_t c : text) {
        c = extractable(c);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

void appendUtf16Hex(std::string& out, std::u16string_view text) {
    for (char16_t unit : text) appendHex4(out, unit);
}

// A text string of the document information: UTF-16 with its byte order mark, in hex.
void appendTextString(std::string& out, std::u32string_view text) {
    out += "<FEFF";
    appendUtf16Hex(out, utf16Of(text));
    out += '>';
}

std::u32string utf32Of(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        int length = byte < 0x80 ? 1 : byte >> 5 == 6 ? 2 : byte >> 4 == 14 ? 3 : byte >> 3 == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

bool hasTable(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    const bool has = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return has;
}

// Whether a CFF font's glyphs are named by their ids: a font keyed by glyph names, or one
// keyed by CIDs whose CID of every glyph is its id (as in a font of the Adobe-Identity
// collection). A page names a glyph by its id, and a PDF reader finds a CID-keyed font's glyph
// by the CID through the font's charset: in a font whose CIDs are those of a character
// collection, that would be another glyph. False too when the table cannot be read.
bool cffGlyphsByTheirIds(hb_face_t* face) {
    hb_blob_t* blob = hb_face_reference_table(face, kCffTag);
    unsigned size = 0;
    const auto* cff = reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob, &size));
    const std::size_t glyphs = hb_face_get_glyph_count(face);
    bool byIds = false;
    std::size_t at = 0;
    const auto need = [&](std::size_t n) { return at + n <= size; };
    const auto number = [&](int bytes) {
        std::size_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | cff[at++];
        return v;
    };
    // Reads an INDEX at `at`, leaving `at` after it: its first object's bounds.
    const auto index = [&](std::size_t& first, std::size_t& end) {
        if (!need(2)) return false;
        const std::size_t count = number(2);
        if (count == 0) {
            first = end = at;
            return true;
        }
        if (!need(1)) return false;
        const auto offSize = static_cast<std::size_t>(cff[at++]);
        if (offSize < 1 || offSize > 4 || !need((count + 1) * offSize)) return false;
        const std::size_t offsets = at;
        const std::size_t data = offsets + (count + 1) * offSize - 1;  // offsets count from 1
        first = data + number(static_cast<int>(offSize));
        end = data + number(static_cast<int>(offSize));
        at = offsets + count * offSize;
        const std::size_t last = data + number(static_cast<int>(offSize));
        at = last;
        return first <= end && end <= size && at <= size;
    };
    std::size_t name = 0, nameEnd = 0, dict = 0, dictEnd = 0;
    if (size >= 4 && (at = cff[2], index(name, nameEnd)) && index(dict, dictEnd)) {
        // The top dictionary: operands before their operator.
        bool cidKeyed = false;
        std::size_t charset = 0;
        long operand = 0;
        bool read = true;
        for (at = dict; at < dictEnd && read;) {
            const int b = cff[at++];
            if (b == 28 && need(2)) {
                operand = static_cast<std::int16_t>(number(2));
            } else if (b == 29 && need(4)) {
                operand = static_cast<std::int32_t>(number(4));
            } else if (b == 30) {
                while (at < dictEnd && (cff[at] & 0x0F) != 0x0F && (cff[at] >> 4) != 0x0F) ++at;
                ++at;
            } else if (b >= 32 && b <= 246) {
                operand = b - 139;
            } else if (b >= 247 && b <= 250 && need(1)) {
                operand = (b - 247) * 256 + cff[at++] + 108;
            } else if (b >= 251 && b <= 254 && need(1)) {
                operand = -(b - 251) * 256 - cff[at++] - 108;
            } else if (b == 12 && need(1)) {
                if (cff[at++] == 30) cidKeyed = true;  // ROS
            } else if (b == 15) {
                charset = static_cast<std::size_t>(std::max(0L, operand));
            } else if (b > 21) {
                read = false;
            }
        }
        byIds = read && !cidKeyed;
        if (read && cidKeyed && charset > 2 && charset < size) {
            // The CID of every glyph but the first, in one of the charset's three forms.
            at = charset;
            const int format = cff[at++];
            std::size_t glyph = 1;
            byIds = format <= 2;
            while (byIds && glyph < glyphs) {
                if (format == 0) {
                    byIds = need(2) && number(2) == glyph;
                    ++glyph;
                    continue;
                }
                const int countBytes = format == 1 ? 1 : 2;
                if (!need(2 + static_cast<std::size_t>(countBytes))) {
                    byIds = false;
                    break;
                }
                const std::size_t first = number(2);
                const std::size_t left = number(countBytes);
                byIds = first == glyph;
                glyph += left + 1;
            }
        }
    }
    hb_blob_destroy(blob);
    return byIds;
}

int int16At(const char* data, unsigned length, unsigned at) {
    if (at + 2 > length) return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1])));
}

// The PostScript name of a face, as a PDF name may hold it.
std::string postScriptName(hb_face_t* face) {
    char name[128];
    unsigned size = sizeof name;
    std::string out;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size,
                            name) > 0)
        for (unsigned i = 0; i < size && name[i]; ++i) {
            const char c = name[i];
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_')
                out += c;
        }
    return out.empty() ? std::string("Font") : out;
}

// Compresses at the writer's level, with a stream of zlib's kept for the thread.
class Deflater {
public:
    Deflater() { ready_ = deflateInit(&zip_, kDeflateLevel) == Z_OK; }
    ~Deflater() {
        if (ready_) deflateEnd(&zip_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool deflate(std::string_view data, std::string& out) {
        if (!ready_) return false;
        out.resize(deflateBound(&zip_, static_cast<uLong>(data.size())));
        zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zip_.avail_in = static_cast<uInt>(data.size());
        zip_.next_out = reinterpret_cast<Bytef*>(out.data());
        zip_.avail_out = static_cast<uInt>(out.size());
        const int status = ::deflate(&zip_, Z_FINISH);
        out.resize(out.size() - zip_.avail_out);
        deflateReset(&zip_);
        return status == Z_STREAM_END;
    }

    static Deflater& ofThread() {
        thread_local Deflater deflater;
        return deflater;
    }

private:
    z_stream zip_{};
    bool ready_ = false;
};

}  // namespace

void appendPdfNumber(std::string& out, double value, int decimals) {
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    long long scaled = std::llround(value * static_cast<double>(scale));
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    appendInt(out, scaled / scale);
    long long fraction = scaled % scale;
    if (fraction == 0) return;
    int digits = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out += '.';
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, fraction);
    (void)error;
    for (int pad = digits - static_cast<int>(end - buffer); pad > 0; --pad) out += '0';
    out.append(buffer, end);
}

// A font of the document: the face, and what the pages used of it. Pages made on other threads
// read what is known of each glyph while the writer's thread adds to it: each glyph is marked
// used, and given its character, once, and never changed after.
struct PdfWriter::Font {
    hb_face_t* face = nullptr;
    hb_font_t* metrics = nullptr;  // at the font's units per em
    int unitsPerEm = 1000;
    bool cff = false;
    int object = 0;  // its Type0 font dictionary's, numbered when it is written
    std::size_t glyphs = 0;
    std::unique_ptr<std::atomic<bool>[]> used;
    // What each glyph extracts as: its character, 0 while it has none. A glyph that stands for
    // other text too carries that text in the page.
    std::unique_ptr<std::atomic<char32_t>[]> character;

    ~Font() {
        hb_font_destroy(metrics);
        hb_face_destroy(face);
    }

    bool isUsed(std::size_t glyph) const { return used[glyph].load(std::memory_order_relaxed); }

    // Thousandths of the em, as /W gives them.
    double width(unsigned glyph) const {
        const double advance = hb_font_get_glyph_h_advance(metrics, glyph);
        return std::round(advance * 1000 / unitsPerEm * kWidthScale) / kWidthScale;
    }
};

struct PdfWriter::Impl {
    // Fonts stand at fixed places, so that a page made on another thread reads one while the
    // writer adds another.
    static constexpr std::size_t kMostFonts = 256;

    Sink sink;
    std::string out;
    std::uint64_t written = 0;  // bytes handed to the sink before `out`
    bool failed = false;
    bool finished = false;
    std::vector<std::uint64_t> offsets{0};  // by object number; object 0 is the free list's head
    std::vector<int> pageObjects;
    std::mutex fontsMutex;
    std::array<std::unique_ptr<Font>, kMostFonts> fonts;
    std::atomic<std::size_t> fontCount{0};
    std::string deflated;
    std::unique_ptr<Page> current;  // of beginPage()

    // The objects written last, numbered first.
    int catalog = 0, pageTree = 0, resources = 0, info = 0;

    Impl(Sink s, std::string_view title) : sink(std::move(s)) {
        // A binary comment line after the header tells transfer programs the file is binary.
        out += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        catalog = reserve();
        pageTree = reserve();
        resources = reserve();
        info = reserve();
        beginObject(catalog);
        out += "<< /Type /Catalog /Pages ";
        reference(pageTree);
        out += " >>\nendobj\n";
        beginObject(info);
        out += "<< /Title ";
        appendTextString(out, utf32Of(title));
        out += " /Creator (Zelv) /Producer (Zelv) >>\nendobj\n";
    }

    int reserve() {
        offsets.push_back(0);
        return static_cast<int>(offsets.size()) - 1;
    }
    void beginObject(int number) {
        offsets[static_cast<std::size_t>(number)] = written + out.size();
        appendInt(out, number);
        out += " 0 obj\n";
    }
    void reference(int number) {
        appendInt(out, number);
        out += " 0 R";
    }

    void flush() {
        if (out.empty()) return;
        if (!failed && !sink(out.data(), out.size())) failed = true;
        written += out.size();
        out.clear();
    }
    void flushIfLarge() {
        if (out.size() >= kFlushBytes) flush();
    }

    // A stream object of compressed bytes; `dictionary` holds its entries but the length and
    // the filter.
    void writeDeflated(int number, std::string_view dictionary, std::string_view bytes) {
        beginObject(number);
        out += "<< ";
        out += dictionary;
        out += " /Filter /FlateDecode /Length ";
        appendInt(out, static_cast<long long>(bytes.size()));
        out += " >>\nstream\n";
        out += bytes;
        out += "\nendstream\nendobj\n";
    }
    void writeStream(int number, std::string_view dictionary, std::string_view data) {
        if (!Deflater::ofThread().deflate(data, deflated)) {
            failed = true;
            return;
        }
        writeDeflated(number, dictionary, deflated);
    }

    Font* font(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= fontCount.load()) return nullptr;
        return fonts[static_cast<std::size_t>(index)].get();
    }

    int addFont(hb_face_t* face) {
        std::lock_guard lock(fontsMutex);
        const std::size_t count = fontCount.load();
        for (std::size_t i = 0; i < count; ++i)
            if (fonts[i]->face == face) return static_cast<int>(i);
        const bool cff = hasTable(face, kCffTag);
        if ((!cff && !hasTable(face, kGlyfTag)) || (cff && !cffGlyphsByTheirIds(face)) ||
            count == kMostFonts)
            return -1;
        auto f = std::make_unique<Font>();
        f->face = hb_face_reference(face);
        f->metrics = hb_font_create(face);
        f->unitsPerEm = static_cast<int>(std::max(1u, hb_face_get_upem(face)));
        hb_font_set_scale(f->metrics, f->unitsPerEm, f->unitsPerEm);
        hb_font_make_immutable(f->metrics);
        f->cff = cff;
        f->glyphs = hb_face_get_glyph_count(face);
        f->used = std::make_unique<std::atomic<bool>[]>(f->glyphs);
        f->character = std::make_unique<std::atomic<char32_t>[]>(f->glyphs);
        fonts[count] = std::move(f);
        fontCount.store(count + 1);
        return static_cast<int>(count);
    }

    WriteResult writePage(Page& page) {
        if (failed || finished) return WriteResult::Failed;
        // What the page took as its glyphs' characters holds only if no page before it took
        // another one for any of them.
        for (const auto& [key, c] : page.firstUses_) {
            const Font* f = font(static_cast<int>(key >> 32));
            const char32_t known =
                f->character[key & 0xFFFFFFFF].load(std::memory_order_relaxed);
            if (c != 0 && known != 0 && known != c) return WriteResult::Conflict;
        }
        for (const auto& [key, c] : page.firstUses_) {
            Font* f = font(static_cast<int>(key >> 32));
            const std::size_t glyph = key & 0xFFFFFFFF;
            f->used[glyph].store(true, std::memory_order_relaxed);
            if (c != 0) f->character[glyph].store(c, std::memory_order_relaxed);
        }
        page.seal();
        if (!page.sealedWell_) {
            failed = true;
            return WriteResult::Failed;
        }
        const int contents = reserve();
        writeDeflated(contents, {}, page.deflated_);
        const int object = reserve();
        beginObject(object);
        out += "<< /Type /Page /Parent ";
        reference(pageTree);
        out += " /MediaBox [0 0 ";
        appendPdfNumber(out, page.width_, kPositionDecimals);
        out += ' ';
        appendPdfNumber(out, page.height_, kPositionDecimals);
        out += "] /Resources ";
        reference(resources);
        out += " /Contents ";
        reference(contents);
        out += " >>\nendobj\n";
        pageObjects.push_back(object);
        flush();
        return failed ? WriteResult::Failed : WriteResult::Written;
    }

    bool endPage() {
        if (!current) return !failed;
        std::unique_ptr<Page> page = std::move(current);
        // Made on the writer's thread after every page before it was written: it takes no
        // character another page took.
        return writePage(*page) == WriteResult::Written;
    }

    // Six capitals made of the glyphs a subset holds, so that two subsets of one font in two
    // documents are told apart by the name's tag.
    static std::string subsetTag(const Font& f, std::size_t index) {
        std::uint64_t hash = 1469598103934665603ull ^ index;
        for (std::size_t g = 0; g < f.glyphs; ++g)
            if (f.isUsed(g)) hash = (hash ^ g) * 1099511628211ull;
        std::string tag;
        for (int i = 0; i < 6; ++i) {
            tag += static_cast<char>('A' + hash % 26);
            hash /= 26;
        }
        return tag;
    }

    bool writeFont(std::size_t index) {
        Font& f = *fonts[index];
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        if (!input) return false;
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        for (std::size_t g = 0; g < f.glyphs; ++g)
            if (f.isUsed(g)) hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
        // The pages name glyphs by their ids in the whole font; a PDF reader needs no layout
        // tables, vertical metrics nor hinting from it.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
        hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                             HB_TAG('G', 'D', 'E', 'F'), HB_TAG('B', 'A', 'S', 'E'),
                             HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'),
                             HB_TAG('V', 'O', 'R', 'G'), HB_TAG('J', 'S', 'T', 'F')})
            hb_set_add(dropped, tag);
        hb_face_t* subset = hb_subset_or_fail(f.face, input);
        hb_subset_input_destroy(input);
        if (!subset) return false;
        hb_blob_t* blob = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        const bool ok = length > 0;
        if (ok) writeFontObjects(index, std::string_view(data, length));
        hb_blob_destroy(blob);
        hb_face_destroy(subset);
        return ok && !failed;
    }

    void writeFontObjects(std::size_t index, std::string_view program) {
        Font& f = *fonts[index];
        f.object = reserve();
        const int file = reserve(), descriptor = reserve(), cidFont = reserve(),
                  toUnicode = reserve();
        const double em = 1000.0 / f.unitsPerEm;
        const std::string name = subsetTag(f, index) + '+' + postScriptName(f.face);

        writeStream(file, f.cff ? "/Subtype /OpenType" : "", program);

        hb_blob_t* head = hb_face_reference_table(f.face, HB_TAG('h', 'e', 'a', 'd'));
        unsigned headLength = 0;
        const char* headData = hb_blob_get_data(head, &headLength);
        int bbox[4];
        for (int i = 0; i < 4; ++i)
            bbox[i] = static_cast<int>(std::lround(int16At(headData, headLength, 36 + 2 * static_cast<unsigned>(i)) * em));
        hb_blob_destroy(head);
        hb_position_t ascent = 0, descent = 0, capHeight = 0;
        if (!hb_ot_metrics_get_position(f.metrics, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent))
            ascent = bbox[3];
        if (!hb_ot_metrics_get_position(f.metrics, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent))
            descent = bbox[1];
        if (!hb_ot_metrics_get_position(f.metrics, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight))
            capHeight = ascent;
        const float italicAngle = hb_style_get_value(f.metrics, HB_STYLE_TAG_SLANT_ANGLE);

        beginObject(descriptor);
        out += "<< /Type /FontDescriptor /FontName /";
        out += name;
        out += " /Flags 4 /FontBBox [";
        for (int i = 0; i < 4; ++i) {
            if (i) out += ' ';
            appendInt(out, bbox[i]);
        }
        out += "] /ItalicAngle ";
        appendPdfNumber(out, italicAngle, 2);
        // Whole thousandths of the em, cut toward zero (a reader's text boxes are as high as
        // these make them).
        out += " /Ascent ";
        appendInt(out, static_cast<long long>(ascent * em));
        out += " /Descent ";
        appendInt(out, static_cast<long long>(descent * em));
        out += " /CapHeight ";
        appendInt(out, static_cast<long long>(capHeight * em));
        out += " /StemV 80 ";
        out += f.cff ? "/FontFile3 " : "/FontFile2 ";
        reference(file);
        out += " >>\nendobj\n";

        beginObject(cidFont);
        out += f.cff ? "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /"
                     : "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /";
        out += name;
        out += " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               " /FontDescriptor ";
        reference(descriptor);
        if (!f.cff) out += " /CIDToGIDMap /Identity";
        // The widths of the glyphs used, consecutive ones in one list.
        out += " /W [";
        for (std::size_t g = 0; g < f.glyphs;) {
            if (!f.isUsed(g)) {
                ++g;
                continue;
            }
            appendInt(out, static_cast<long long>(g));
            out += " [";
            for (bool first = true; g < f.glyphs && f.isUsed(g); ++g, first = false) {
                if (!first) out += ' ';
                appendPdfNumber(out, f.width(static_cast<unsigned>(g)), kWidthDecimals);
            }
            out += "] ";
        }
        out += "] >>\nendobj\n";

        std::vector<std::pair<unsigned, std::u16string>> mapped;
        for (std::size_t g = 0; g < f.glyphs; ++g) {
            const char32_t c = f.character[g].load(std::memory_order_relaxed);
            if (c != 0)
                mapped.emplace_back(static_cast<unsigned>(g), utf16Of(std::u32string_view(&c, 1)));
        }
        std::string cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        for (std::size_t i = 0; i < mapped.size(); i += kEntriesPerBlock) {
            const std::size_t n = std::min(kEntriesPerBlock, mapped.size() - i);
            appendInt(cmap, static_cast<long long>(n));
            cmap += " beginbfchar\n";
            for (std::size_t k = i; k < i + n; ++k) {
                cmap += '<';
                appendHex4(cmap, mapped[k].first);
                cmap += "> <";
                appendUtf16Hex(cmap, mapped[k].second);
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        writeStream(toUnicode, {}, cmap);

        beginObject(f.object);
        out += "<< /Type /Font /Subtype /Type0 /BaseFont /";
        out += name;
        out += " /Encoding /Identity-H /DescendantFonts [";
        reference(cidFont);
        out += "] /ToUnicode ";
        reference(toUnicode);
        out += " >>\nendobj\n";
        flushIfLarge();
    }


    bool finish() {
        if (finished) return !failed;
        finished = true;
        if (current) endPage();
        for (std::size_t i = 0; i < fontCount && !failed; ++i)
            if (!writeFont(i)) failed = true;
        if (failed) {
            out.clear();
            return false;
        }
        beginObject(resources);
        out += "<< /Font <<";
        for (std::size_t i = 0; i < fontCount; ++i) {
            out += " /F";
            appendInt(out, static_cast<long long>(i));
            out += ' ';
            reference(fonts[i]->object);
        }
        out += " >> >>\nendobj\n";
        beginObject(pageTree);
        out += "<< /Type /Pages /Count ";
        appendInt(out, static_cast<long long>(pageObjects.size()));
        out += " /Kids [";
        for (std::size_t i = 0; i < pageObjects.size(); ++i) {
            if (i) out += ' ';
            reference(pageObjects[i]);
            if (i % 16 == 15) flushIfLarge();
        }
        out += "] >>\nendobj\n";
        const std::uint64_t xref = written + out.size();
        out += "xref\n0 ";
        appendInt(out, static_cast<long long>(offsets.size()));
        out += "\n0000000000 65535 f \n";
        for (std::size_t i = 1; i < offsets.size(); ++i) {
            // Ten digits, zeros first, and a line end of two bytes: 20 bytes an entry.
            char entry[20] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', ' ',
                              '0', '0', '0', '0', '0', ' ', 'n', ' ', '\n'};
            char digits[20];
            const auto [end, error] = std::to_chars(digits, digits + sizeof digits, offsets[i]);
            (void)error;
            const std::size_t n = std::min<std::size_t>(10, static_cast<std::size_t>(end - digits));
            std::memcpy(entry + 10 - n, end - n, n);
            out.append(entry, sizeof entry);
            flushIfLarge();
        }
        out += "trailer\n<< /Size ";
        appendInt(out, static_cast<long long>(offsets.size()));
        out += " /Root ";
        reference(catalog);
        out += " /Info ";
        reference(info);
        out += " >>\nstartxref\n";
        appendInt(out, static_cast<long long>(xref));
        out += "\n%%EOF\n";
        flush();
        return !failed;
    }
};

PdfWriter::Page::Page(const PdfWriter& writer, double width, double height)
    : writer_(writer.impl_.get()), width_(width), height_(height) {}

PdfWriter::Page::~Page() = default;
PdfWriter::Page::Page(Page&&) noexcept = default;
PdfWriter::Page& PdfWriter::Page::operator=(Page&&) noexcept = default;

void PdfWriter::Page::closeHex() {
    if (inHex_) content_ += '>';
    inHex_ = false;
}

void PdfWriter::Page::closeArray() {
    closeHex();
    if (inArray_) content_ += "]TJ\n";
    inArray_ = false;
}

void PdfWriter::Page::beginText() {
    if (inText_) return;
    content_ += "BT\n";
    inText_ = true;
    textFont_ = -1;
}

void PdfWriter::Page::place(int font, const Font& f, double size, double scale, const Glyph& g) {
    beginText();
    if (font != textFont_ || size != textSize_) {
        closeArray();
        content_ += "/F";
        appendInt(content_, font);
        content_ += ' ';
        appendPdfNumber(content_, size, kPositionDecimals);
        content_ += " Tf\n";
        textFont_ = font;
        textSize_ = size;
        textScale_ = 0;  // the matrix is set anew below
    }
    const double unit = size * scale / 1000;  // points a thousandth of the em moves
    const double adjustment = (penX_ - g.x) / unit;
    if (scale != textScale_ || g.y != textY_ ||
        (!inArray_ && std::abs(adjustment) >= kLeastAdjustment)) {
        closeArray();
        appendPdfNumber(content_, scale, kScaleDecimals);
        content_ += " 0 0 1 ";
        appendPdfNumber(content_, g.x, kPositionDecimals);
        content_ += ' ';
        appendPdfNumber(content_, g.y, kPositionDecimals);
        content_ += " Tm\n";
        textScale_ = scale;
        textY_ = g.y;
        penX_ = g.x;
    } else if (std::abs(adjustment) >= kLeastAdjustment) {
        // What the reader moves by is the number as written, not as computed.
        const double moved = std::round(adjustment * kWidthScale) / kWidthScale;
        closeHex();
        if (!inArray_) content_ += '[';
        inArray_ = true;
        appendPdfNumber(content_, moved, kWidthDecimals);
        penX_ -= moved * unit;
    }
    // Glyphs side by side share one hex string.
    if (!inArray_) content_ += '[';
    inArray_ = true;
    if (!inHex_) content_ += '<';
    inHex_ = true;
    appendHex4(content_, g.id);
    penX_ += f.width(g.id) * unit;
}

void PdfWriter::Page::showGlyphs(int font, double size, double horizontalScale,
                                 const Glyph* glyphs, int count, std::u32string_view text) {
    const Font* f = writer_->font(font);
    if (!f || count <= 0 || sealed_) return;
    const auto key = [font](unsigned glyph) {
        return static_cast<std::uint64_t>(font) << 32 | glyph;
    };
    // One glyph for one character takes it as its own in the ToUnicode map when the glyph has
    // none yet. A glyph that stands for something else elsewhere (the box drawn for characters
    // no font has), the glyphs of a shaped cluster and a glyph for several characters carry
    // their text in a span of their own.
    bool own = false;
    const unsigned id = glyphs[0].id;
    if (count == 1 && text.size() == 1 && id < f->glyphs) {
        const char32_t c = extractable(text[0]);
        const char32_t known = f->character[id].load(std::memory_order_relaxed);
        if (known != 0) {
            own = known == c;
        } else if (c != 0) {
            // Taken for this page; the writer takes it for good when it writes the page,
            // unless a page before took another character for the glyph.
            auto [it, added] = firstUses_.try_emplace(key(id), c);
            if (!added && it->second == 0) it->second = c;
            own = it->second == c;
        }
    }
    if (!own) {
        closeArray();
        beginText();
        content_ += "/Span<</ActualText<FEFF";
        appendUtf16Hex(content_, utf16Of(text));
        content_ += ">>>BDC\n";
    }
    for (int k = 0; k < count; ++k) {
        const unsigned g = glyphs[k].id;
        if (g >= f->glyphs) continue;
        if (!own && !f->isUsed(g)) firstUses_.try_emplace(key(g), 0);
        place(font, *f, size, horizontalScale, glyphs[k]);
    }
    if (!own) {
        closeArray();
        content_ += "EMC\n";
        textScale_ = 0;  // the next glyph sets its position again
    }
}

void PdfWriter::Page::seal() {
    if (sealed_) return;
    sealed_ = true;
    closeArray();
    if (inText_) content_ += "ET\n";
    sealedWell_ = Deflater::ofThread().deflate(content_, deflated_);
    std::string().swap(content_);
}

PdfWriter::PdfWriter(Sink sink, std::string_view titleUtf8)
    : impl_(std::make_unique<Impl>(std::move(sink), titleUtf8)) {}

PdfWriter::~PdfWriter() = default;

int PdfWriter::addFont(hb_face_t* face) { return impl_->addFont(face); }

PdfWriter::WriteResult PdfWriter::writePage(Page& page) { return impl_->writePage(page); }

void PdfWriter::beginPage(double width, double height) {
    if (impl_->current) impl_->endPage();
    impl_->current = std::make_unique<Page>(*this, width, height);
}

void PdfWriter::showGlyphs(int font, double size, double horizontalScale, const Glyph* glyphs,
                           int count, std::u32string_view text) {
    if (impl_->current)
        impl_->current->showGlyphs(font, size, horizontalScale, glyphs, count, text);
}

bool PdfWriter::endPage() { return impl_->endPage(); }

bool PdfWriter::finish() { return impl_->finish(); }

bool PdfWriter::failed() const { return impl_->failed; }

int PdfWriter::pages() const { return static_cast<int>(impl_->pageObjects.size()); }
