#include "platform/qt/pdfwriter.h"

#include <QFile>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/qt/pdffonts.h"

namespace {

constexpr double kPointsPerTwip = 1.0 / 20;
constexpr int kCompression = 1;

// Families that stand in for characters the chosen font lacks (Japanese in a Latin fixed font).
const char* const kFallbackFamilies[] = {"IPAGothic", "IPAMincho"};

// A font as one document uses it: its glyphs renumbered in the order of first use.
struct DocFont {
    std::shared_ptr<const TrueTypeFont> font;
    std::vector<std::uint16_t> glyphs{0};  // new id -> glyph of the font; 0 is .notdef
    std::vector<char32_t> text{0};         // new id -> the character it was used for
    std::unordered_map<std::uint16_t, std::uint16_t> ids{{0, 0}};

    std::uint16_t use(std::uint16_t gid, char32_t c) {
        auto it = ids.find(gid);
        if (it != ids.end()) return it->second;
        const auto id = static_cast<std::uint16_t>(glyphs.size());
        ids.emplace(gid, id);
        glyphs.push_back(gid);
        text.push_back(c);
        for (std::uint16_t part : font->components(gid)) use(part, 0);
        return id;
    }
};

struct Run {
    int font = 0;  // index into the document's fonts
    double size = 0;
    double x = 0, y = 0;  // points, PDF space
    QByteArray hex;       // glyph ids, four hex digits each
};

QByteArray num(double v) {
    QByteArray b = QByteArray::number(v, 'f', 2);
    while (b.endsWith('0')) b.chop(1);
    if (b.endsWith('.')) b.chop(1);
    return b;
}

QByteArray hex4(std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray b(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) b[i] = digits[v & 0xF];
    return b;
}

QByteArray deflate(const QByteArray& data) {
    // qCompress prefixes the length; the rest is the zlib stream FlateDecode reads.
    return qCompress(data, kCompression).mid(4);
}

QByteArray utf16Hex(char32_t c) {
    if (c < 0x10000) return hex4(c);
    c -= 0x10000;
    return hex4(0xD800 + (c >> 10)) + hex4(0xDC00 + (c & 0x3FF));
}

class Writer {
public:
    int reserve() { return ++count_; }
    void begin(int id) {
        if (static_cast<int>(offsets_.size()) < id + 1) offsets_.resize(id + 1, 0);
        offsets_[id] = out_.size();
        out_ += QByteArray::number(id) + " 0 obj\n";
    }
    void object(int id, const QByteArray& body) {
        begin(id);
        out_ += body + "\nendobj\n";
    }
    void stream(int id, const QByteArray& dict, const QByteArray& data) {
        begin(id);
        out_ += "<<" + dict + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n";
        out_ += data;
        out_ += "\nendstream\nendobj\n";
    }
    QByteArray finish(int catalog, int info) {
        const qsizetype xref = out_.size();
        out_ += "xref\n0 " + QByteArray::number(count_ + 1) + "\n0000000000 65535 f \n";
        offsets_.resize(count_ + 1, 0);
        for (int i = 1; i <= count_; ++i)
            out_ += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
        out_ += "trailer\n<< /Size " + QByteArray::number(count_ + 1) + " /Root " +
                QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info) +
                " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return std::move(out_);
    }
    QByteArray out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";

private:
    int count_ = 0;
    std::vector<qsizetype> offsets_;
};

QByteArray ref(int id) { return QByteArray::number(id) + " 0 R"; }

// A name usable as a PDF font name: the family's ASCII letters and digits.
QByteArray baseName(const DocFont& f, int index) {
    QByteArray name;
    for (QChar c : f.font->name())
        if (c.unicode() < 0x80 && c.isLetterOrNumber()) name += static_cast<char>(c.unicode());
    if (name.isEmpty()) name = "Font";
    QByteArray tag = "ZELV";
    tag += static_cast<char>('A' + index / 26 % 26);
    tag += static_cast<char>('A' + index % 26);
    return tag + "+" + name;
}

void writeFont(Writer& w, const DocFont& f, int index, int type0) {
    const int descendant = w.reserve(), descriptor = w.reserve(), file = w.reserve(),
              toUnicode = w.reserve();
    const QByteArray name = baseName(f, index);
    const double scale = 1000.0 / f.font->unitsPerEm();

    QByteArray widths = "[0 [";
    for (std::uint16_t gid : f.glyphs) widths += num(f.font->advance(gid) * scale) + " ";
    widths += "]]";

    w.object(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                        " /Encoding /Identity-H /DescendantFonts [" + ref(descendant) +
                        "] /ToUnicode " + ref(toUnicode) + " >>");
    w.object(descendant,
             "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                 " /FontDescriptor " +
                 ref(descriptor) + " /CIDToGIDMap /Identity /DW 1000 /W " + widths + " >>");
    const std::int16_t* box = f.font->bbox();
    w.object(descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" +
                             num(box[0] * scale) + " " + num(box[1] * scale) + " " +
                             num(box[2] * scale) + " " + num(box[3] * scale) +
                             "] /ItalicAngle 0 /Ascent " + num(f.font->ascender() * scale) +
                             " /Descent " + num(f.font->descender() * scale) + " /CapHeight " +
                             num(f.font->ascender() * scale) + " /StemV 80 /FontFile2 " +
                             ref(file) + " >>");
    const QByteArray program = f.font->subset(f.glyphs);
    w.stream(file, " /Length1 " + QByteArray::number(program.size()) + " /Filter /FlateDecode",
             deflate(program));

    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, char32_t>> chars;
    for (size_t id = 1; id < f.text.size(); ++id)
        if (f.text[id]) chars.emplace_back(static_cast<std::uint16_t>(id), f.text[id]);
    for (size_t i = 0; i < chars.size(); i += 100) {
        const size_t n = std::min<size_t>(100, chars.size() - i);
        cmap += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k)
            cmap += "<" + hex4(chars[k].first) + "> <" + utf16Hex(chars[k].second) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    w.stream(toUnicode, " /Filter /FlateDecode", deflate(cmap));
}

}  // namespace

PdfResult writePdf(const PrintScript& script, const QString& path, PdfFontCache& cache) {
    std::vector<DocFont> fonts;
    std::unordered_map<const TrueTypeFont*, int> fontIndex;
    auto docFontOf = [&](const std::shared_ptr<const TrueTypeFont>& f) {
        auto it = fontIndex.find(f.get());
        if (it != fontIndex.end()) return it->second;
        fonts.push_back(DocFont{f});
        const int i = static_cast<int>(fonts.size()) - 1;
        fontIndex.emplace(f.get(), i);
        return i;
    };

    // Every script font with its fallbacks. A font without TrueType outlines leaves its chain
    // empty; the document goes to the general engine only if such a font has to draw.
    std::vector<std::vector<std::shared_ptr<const TrueTypeFont>>> chains;
    for (const ScriptFont& sf : script.fonts) {
        std::vector<std::shared_ptr<const TrueTypeFont>> chain;
        const QString primary = sf.substitute.isEmpty() ? sf.family : sf.substitute;
        if (std::shared_ptr<const TrueTypeFont> f = cache.font(primary)) {
            chain.push_back(f);
            for (const char* family : kFallbackFamilies)
                if (auto fallback = cache.font(QString::fromLatin1(family)))
                    chain.push_back(fallback);
        }
        chains.push_back(std::move(chain));
    }

    QSizeF page = script.pageSize.size(QPageSize::Point);
    if (script.orientation == QPageLayout::Landscape) page.transpose();
    const double left = script.marginsMm.left() / 25.4 * 72;
    const double top = script.marginsMm.top() / 25.4 * 72;
    const double right = script.marginsMm.right() / 25.4 * 72;
    const double bottom = script.marginsMm.bottom() / 25.4 * 72;

    std::vector<std::vector<Run>> pages;
    for (const auto& lines : script.pages) {
        std::vector<Run> runs;
        for (const ScriptLine& line : lines) {
            const auto& chain = chains.at(static_cast<size_t>(line.font));
            const double size = script.fonts[static_cast<size_t>(line.font)].points;
            double x = left + line.x * kPointsPerTwip;
            const double y = page.height() - top - line.baseline * kPointsPerTwip;
            Run run;
            run.font = -1;
            auto flush = [&] {
                if (run.font >= 0 && !run.hex.isEmpty()) runs.push_back(run);
                run.hex.clear();
            };
            const QList<uint> chars = line.text.toUcs4();
            for (uint c : chars) {
                if (c < 0x20 || c == 0x7F) continue;
                if (chain.empty()) return PdfResult::Unsupported;
                size_t which = 0;
                std::uint16_t gid = 0;
                for (size_t k = 0; k < chain.size(); ++k)
                    if ((gid = chain[k]->glyph(c)) != 0) {
                        which = k;
                        break;
                    }
                // Blanks only move the pen: a page's start line of one blank needs no font.
                if (c == 0x20 || c == 0x3000) {
                    x += chain[which]->advance(gid) * size / chain[which]->unitsPerEm();
                    flush();
                    run.font = -1;
                    continue;
                }
                const int doc = docFontOf(chain[which]);
                if (doc != run.font) {
                    flush();
                    run.font = doc;
                    run.size = size;
                    run.x = x;
                    run.y = y;
                }
                run.hex += hex4(fonts[static_cast<size_t>(doc)].use(gid, c));
                x += chain[which]->advance(gid) * size / chain[which]->unitsPerEm();
            }
            flush();
        }
        pages.push_back(std::move(runs));
    }

    Writer w;
    const int catalog = w.reserve(), pagesId = w.reserve(), info = w.reserve();
    std::vector<int> fontIds;
    for (size_t i = 0; i < fonts.size(); ++i) fontIds.push_back(w.reserve());
    QByteArray fontResources = "<< ";
    for (size_t i = 0; i < fonts.size(); ++i)
        fontResources +=
            "/F" + QByteArray::number(static_cast<qulonglong>(i)) + " " + ref(fontIds[i]) + " ";
    fontResources += ">>";

    const QByteArray clip = num(left) + " " + num(bottom) + " " + num(page.width() - left - right) +
                            " " + num(page.height() - top - bottom) + " re W n\n";
    QByteArray kids;
    for (const auto& runs : pages) {
        const int pageId = w.reserve(), contentId = w.reserve();
        kids += ref(pageId) + " ";
        // A line wider than the printable area is cut at its edge, never wrapped.
        QByteArray content = "q\n" + clip + "BT\n";
        int font = -1;
        double size = 0;
        for (const Run& r : runs) {
            if (r.font != font || r.size != size) {
                font = r.font;
                size = r.size;
                content += "/F" + QByteArray::number(font) + " " + num(size) + " Tf\n";
            }
            content += "1 0 0 1 " + num(r.x) + " " + num(r.y) + " Tm <" + r.hex + "> Tj\n";
        }
        content += "ET\nQ\n";
        w.object(pageId, "<< /Type /Page /Parent " + ref(pagesId) + " /MediaBox [0 0 " +
                             num(page.width()) + " " + num(page.height()) +
                             "] /Resources << /Font " + fontResources + " >> /Contents " +
                             ref(contentId) + " >>");
        w.stream(contentId, " /Filter /FlateDecode", deflate(content));
    }
    for (size_t i = 0; i < fonts.size(); ++i)
        writeFont(w, fonts[i], static_cast<int>(i), fontIds[i]);
    w.object(pagesId, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                          QByteArray::number(static_cast<qulonglong>(pages.size())) + " >>");
    w.object(catalog, "<< /Type /Catalog /Pages " + ref(pagesId) + " >>");
    w.object(info, "<< /Creator (Zelv) /Producer (Zelv) /Title (Zelv) >>");
    const QByteArray pdf = w.finish(catalog, info);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return PdfResult::Failed;
    if (file.write(pdf) != pdf.size()) return PdfResult::Failed;
    return file.flush() ? PdfResult::Written : PdfResult::Failed;
}
