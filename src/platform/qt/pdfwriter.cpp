#include "platform/qt/pdfwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <hb-ot.h>
#include <hb-subset.h>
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
constexpr int kPositionDecimals = 3;
constexpr int kScaleDecimals = 4;
// A page's glyphs stand in a text array as long as they stay on their baseline; the gap
// between a glyph's end and the next one's origin is written only when it is worth this much
// (thousandths of the em).
constexpr double kLeastAdjustment = 0.005;
constexpr std::size_t kEntriesPerBlock = 100;  // of a ToUnicode CMap's bfchar block

constexpr char32_t kLonger = 0xFFFFFFFF;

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

// A font of the document: the face, and what the pages used of it.
struct Font {
    hb_face_t* face = nullptr;
    hb_font_t* metrics = nullptr;
    int unitsPerEm = 1000;
    bool cff = false;
    int object = 0;  // its Type0 font dictionary's, reserved when it is added
    std::vector<bool> used;
    std::vector<double> widths;  // thousandths of the em, as /W gives them; by glyph once used
    // What each glyph used extracts as: by glyph, its one character, or kLonger for a text of
    // several, which stands in `longer`; 0 while it has none.
    std::vector<char32_t> character;
    std::unordered_map<unsigned, std::u16string> longer;

    double width(unsigned glyph) {
        if (glyph >= widths.size()) widths.resize(glyph + 1, -1);
        double& w = widths[glyph];
        if (w < 0) {
            const double advance = hb_font_get_glyph_h_advance(metrics, glyph);
            const double scale = std::pow(10.0, kWidthDecimals);
            w = std::round(advance * 1000 / unitsPerEm * scale) / scale;
        }
        return w;
    }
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

struct PdfWriter::Impl {
    Sink sink;
    std::string out;
    std::uint64_t written = 0;  // bytes handed to the sink before `out`
    bool failed = false;
    bool finished = false;
    std::vector<std::uint64_t> offsets{0};  // by object number; object 0 is the free list's head
    std::vector<int> pageObjects;
    std::vector<Font> fonts;
    z_stream zip{};
    bool zipReady = false;
    std::string deflated;

    // The objects written last, numbered first.
    int catalog = 0, pageTree = 0, resources = 0, info = 0;

    // The page being drawn and the state of its text operators.
    std::string content;
    double pageWidth = 0, pageHeight = 0;
    bool inPage = false;
    bool inText = false;
    bool inArray = false;
    bool inHex = false;
    int textFont = -1;
    double textSize = 0;
    double textScale = 0;
    double textY = 0;
    double penX = 0;  // where the next glyph of the array goes without an adjustment

    Impl(Sink s, std::string_view title) : sink(std::move(s)) {
        zipReady = deflateInit(&zip, kDeflateLevel) == Z_OK;
        if (!zipReady) failed = true;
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

    ~Impl() {
        if (zipReady) deflateEnd(&zip);
        for (Font& f : fonts) {
            hb_font_destroy(f.metrics);
            hb_face_destroy(f.face);
        }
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

    bool deflate(std::string_view data) {
        deflated.resize(deflateBound(&zip, static_cast<uLong>(data.size())));
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zip.avail_in = static_cast<uInt>(data.size());
        zip.next_out = reinterpret_cast<Bytef*>(deflated.data());
        zip.avail_out = static_cast<uInt>(deflated.size());
        const int status = ::deflate(&zip, Z_FINISH);
        deflated.resize(deflated.size() - zip.avail_out);
        deflateReset(&zip);
        return status == Z_STREAM_END;
    }

    // A compressed stream object; `dictionary` holds its entries but the length and filter.
    void writeStream(int number, std::string_view dictionary, std::string_view data) {
        if (!deflate(data)) {
            failed = true;
            return;
        }
        beginObject(number);
        out += "<< ";
        out += dictionary;
        out += " /Filter /FlateDecode /Length ";
        appendInt(out, static_cast<long long>(deflated.size()));
        out += " >>\nstream\n";
        out += deflated;
        out += "\nendstream\nendobj\n";
    }

    void closeHex() {
        if (inHex) content += '>';
        inHex = false;
    }
    void closeArray() {
        closeHex();
        if (inArray) content += "]TJ\n";
        inArray = false;
    }

    void place(int font, double size, double scale, const Glyph& g) {
        Font& f = fonts[static_cast<std::size_t>(font)];
        if (!inText) {
            content += "BT\n";
            inText = true;
            textFont = -1;
        }
        if (font != textFont || size != textSize) {
            closeArray();
            content += "/F";
            appendInt(content, font);
            content += ' ';
            appendPdfNumber(content, size, kPositionDecimals);
            content += " Tf\n";
            textFont = font;
            textSize = size;
            textScale = 0;  // the matrix is set anew below
        }
        const double unit = size * scale / 1000;  // points a thousandth of the em moves
        const double adjustment = (penX - g.x) / unit;
        if (scale != textScale || g.y != textY ||
            (!inArray && std::abs(adjustment) >= kLeastAdjustment)) {
            closeArray();
            appendPdfNumber(content, scale, kScaleDecimals);
            content += " 0 0 1 ";
            appendPdfNumber(content, g.x, kPositionDecimals);
            content += ' ';
            appendPdfNumber(content, g.y, kPositionDecimals);
            content += " Tm\n";
            textScale = scale;
            textY = g.y;
            penX = g.x;
        } else if (std::abs(adjustment) >= kLeastAdjustment) {
            // What the reader moves by is the number as written, not as computed.
            const double scale100 = std::pow(10.0, kWidthDecimals);
            const double moved = std::round(adjustment * scale100) / scale100;
            closeHex();
            if (!inArray) content += '[';
            inArray = true;
            appendPdfNumber(content, moved, kWidthDecimals);
            penX -= moved * unit;
        }
        // Glyphs side by side share one hex string.
        if (!inArray) content += '[';
        inArray = true;
        if (!inHex) content += '<';
        inHex = true;
        appendHex4(content, g.id);
        if (g.id < f.used.size()) f.used[g.id] = true;
        penX += f.width(g.id) * unit;
    }

    void show(int font, double size, double scale, const Glyph* glyphs, int count,
              std::u32string_view text) {
        if (!inPage || font < 0 || static_cast<std::size_t>(font) >= fonts.size() || count <= 0)
            return;
        Font& f = fonts[static_cast<std::size_t>(font)];
        // One glyph takes its text as its own in the ToUnicode map when it has none yet; a
        // glyph that stands for something else elsewhere (the box drawn for characters no font
        // has), and the glyphs of a shaped cluster, carry theirs in a span of their own.
        bool own = false;
        const unsigned id = glyphs[0].id;
        if (count == 1 && id < f.character.size() && !text.empty()) {
            char32_t& known = f.character[id];
            if (text.size() == 1) {
                const char32_t c = extractable(text[0]);
                if (known == 0) known = c;
                own = c != 0 && known == c;
            } else if (known == 0) {
                known = kLonger;
                f.longer[id] = utf16Of(text);
                own = true;
            } else {
                own = known == kLonger && f.longer[id] == utf16Of(text);
            }
        }
        if (!own) {
            const std::u16string units = utf16Of(text);
            closeArray();
            if (!inText) {
                content += "BT\n";
                inText = true;
                textFont = -1;
            }
            content += "/Span<</ActualText<FEFF";
            appendUtf16Hex(content, units);
            content += ">>>BDC\n";
        }
        for (int k = 0; k < count; ++k) place(font, size, scale, glyphs[k]);
        if (!own) {
            closeArray();
            content += "EMC\n";
            textScale = 0;  // the next glyph sets its position again
        }
    }

    void beginPage(double width, double height) {
        if (inPage) endPage();
        content.clear();
        pageWidth = width;
        pageHeight = height;
        inPage = true;
        inText = inArray = inHex = false;
        textFont = -1;
        textScale = 0;
    }

    bool endPage() {
        if (!inPage) return !failed;
        closeArray();
        if (inText) content += "ET\n";
        inPage = false;
        const int contents = reserve();
        writeStream(contents, {}, content);
        const int page = reserve();
        beginObject(page);
        out += "<< /Type /Page /Parent ";
        reference(pageTree);
        out += " /MediaBox [0 0 ";
        appendPdfNumber(out, pageWidth, kPositionDecimals);
        out += ' ';
        appendPdfNumber(out, pageHeight, kPositionDecimals);
        out += "] /Resources ";
        reference(resources);
        out += " /Contents ";
        reference(contents);
        out += " >>\nendobj\n";
        pageObjects.push_back(page);
        flush();
        return !failed;
    }

    int addFont(hb_face_t* face) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].face == face) return static_cast<int>(i);
        const bool cff = hasTable(face, kCffTag);
        if (!cff && !hasTable(face, kGlyfTag)) return -1;
        Font f;
        f.face = hb_face_reference(face);
        f.metrics = hb_font_create(face);
        f.unitsPerEm = static_cast<int>(std::max(1u, hb_face_get_upem(face)));
        hb_font_set_scale(f.metrics, f.unitsPerEm, f.unitsPerEm);
        f.cff = cff;
        f.used.assign(hb_face_get_glyph_count(face), false);
        f.character.assign(f.used.size(), 0);
        f.object = reserve();
        fonts.push_back(std::move(f));
        return static_cast<int>(fonts.size()) - 1;
    }

    // Six capitals made of the glyphs a subset holds, so that two subsets of one font in two
    // documents are told apart by the name's tag.
    static std::string subsetTag(const Font& f, std::size_t index) {
        std::uint64_t hash = 1469598103934665603ull ^ index;
        for (std::size_t g = 0; g < f.used.size(); ++g)
            if (f.used[g]) hash = (hash ^ g) * 1099511628211ull;
        std::string tag;
        for (int i = 0; i < 6; ++i) {
            tag += static_cast<char>('A' + hash % 26);
            hash /= 26;
        }
        return tag;
    }

    bool writeFont(std::size_t index) {
        Font& f = fonts[index];
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        if (!input) return false;
        hb_set_t* glyphs = hb_subset_input_glyph_set(input);
        for (std::size_t g = 0; g < f.used.size(); ++g)
            if (f.used[g]) hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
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
        Font& f = fonts[index];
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
        out += " /Ascent ";
        appendInt(out, std::lround(ascent * em));
        out += " /Descent ";
        appendInt(out, std::lround(descent * em));
        out += " /CapHeight ";
        appendInt(out, std::lround(capHeight * em));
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
        for (std::size_t g = 0; g < f.used.size();) {
            if (!f.used[g]) {
                ++g;
                continue;
            }
            appendInt(out, static_cast<long long>(g));
            out += " [";
            for (bool first = true; g < f.used.size() && f.used[g]; ++g, first = false) {
                if (!first) out += ' ';
                appendPdfNumber(out, f.width(static_cast<unsigned>(g)), kWidthDecimals);
            }
            out += "] ";
        }
        out += "] >>\nendobj\n";

        std::vector<std::pair<unsigned, std::u16string>> mapped;
        for (std::size_t g = 0; g < f.character.size(); ++g) {
            const char32_t c = f.character[g];
            if (c == kLonger)
                mapped.emplace_back(static_cast<unsigned>(g), f.longer[static_cast<unsigned>(g)]);
            else if (c != 0)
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
        if (inPage) endPage();
        for (std::size_t i = 0; i < fonts.size() && !failed; ++i)
            if (!writeFont(i)) failed = true;
        if (failed) {
            out.clear();
            return false;
        }
        beginObject(resources);
        out += "<< /Font <<";
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            out += " /F";
            appendInt(out, static_cast<long long>(i));
            out += ' ';
            reference(fonts[i].object);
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
            char entry[21];
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                          static_cast<unsigned long long>(offsets[i]));
            out.append(entry, 20);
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

PdfWriter::PdfWriter(Sink sink, std::string_view titleUtf8)
    : impl_(std::make_unique<Impl>(std::move(sink), titleUtf8)) {}

PdfWriter::~PdfWriter() = default;

int PdfWriter::addFont(hb_face_t* face) { return impl_->addFont(face); }

void PdfWriter::beginPage(double width, double height) { impl_->beginPage(width, height); }

void PdfWriter::showGlyphs(int font, double size, double horizontalScale, const Glyph* glyphs,
                           int count, std::u32string_view text) {
    impl_->show(font, size, horizontalScale, glyphs, count, text);
}

bool PdfWriter::endPage() { return impl_->endPage(); }

bool PdfWriter::finish() { return impl_->finish(); }

bool PdfWriter::failed() const { return impl_->failed; }

int PdfWriter::pages() const { return static_cast<int>(impl_->pageObjects.size()); }
