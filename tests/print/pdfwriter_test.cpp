#include "platform/qt/pdfwriter.h"

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "pdftools.h"
#include "platform/qt/pdfrender.h"

namespace {

TEST(PdfNumbers, KeepTheirDecimalsWithoutTrailingZeros) {
    struct Case {
        double value;
        int decimals;
        const char* written;
    } cases[] = {
        {0, 3, "0"},           {12, 3, "12"},          {-0.5, 3, "-0.5"},
        {841.8898, 3, "841.89"}, {1.0004, 3, "1"},     {0.0005, 3, "0.001"},
        {-0.0004, 3, "0"},     {0.05, 2, "0.05"},      {-1000.07, 2, "-1000.07"},
        {0.1 + 0.2, 2, "0.3"}, {1e6, 0, "1000000"},    {0.96875, 4, "0.9688"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::string out;
        appendPdfNumber(out, c.value, c.decimals);
        EXPECT_EQ(out, c.written);
    }
}

// A face of an installed font file, for the writer to embed.
struct Face {
    explicit Face(const QString& family) {
        const ResolvedFont font = resolveFont(family);
        hb_blob_t* blob = hb_blob_create_from_file(font.file.toLocal8Bit().constData());
        face = hb_face_create(blob, static_cast<unsigned>(font.index));
        hb_blob_destroy(blob);
        this->font = hb_font_create(face);
    }
    ~Face() {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    unsigned glyph(char32_t c) const {
        hb_codepoint_t g = 0;
        hb_font_get_nominal_glyph(font, c, &g);
        return g;
    }

    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
};

// A document written through the sink into a file.
struct Written {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("out.pdf"));
    QByteArray bytes;
    PdfWriter pdf{[this](const char* data, std::size_t size) {
                      bytes.append(data, static_cast<qsizetype>(size));
                      return true;
                  },
                  "memo 議事録.txt"};

    bool finish() {
        const bool ok = pdf.finish();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(bytes);
        return ok;
    }
};

// What a poppler tool says on its standard error: nothing for a sound file.
QString complaints(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardError());
}

void show(PdfWriter& pdf, int font, double size, double scale, unsigned glyph, double x, double y,
          std::u32string_view text) {
    const PdfWriter::Glyph g{glyph, x, y};
    pdf.showGlyphs(font, size, scale, &g, 1, text);
}

TEST(PdfWriter, GlyphsStandWhereTheyAreDrawnAndExtractAsTheirText) {
    const Face gothic(QStringLiteral("IPAGothic"));
    Written out;
    out.pdf.beginPage(595, 842);
    const int font = out.pdf.addFont(gothic.face);
    ASSERT_EQ(font, 0);
    EXPECT_EQ(out.pdf.addFont(gothic.face), font);
    // 12 points: a full-width glyph is 12 points wide. Glyphs side by side need no position
    // of their own, a gap does; a narrowed glyph is half as wide.
    show(out.pdf, font, 12, 1, gothic.glyph(U'日'), 100, 742, U"日");
    show(out.pdf, font, 12, 1, gothic.glyph(U'本'), 112, 742, U"本");
    show(out.pdf, font, 12, 1, gothic.glyph(U'語'), 160.5, 742, U"語");
    show(out.pdf, font, 12, 0.5, gothic.glyph(U'Ｗ'), 200, 742, U"Ｗ");
    show(out.pdf, font, 12, 1, gothic.glyph(U'X'), 206, 742, U"X");
    // The box glyph stands for a character no font has, and for itself.
    const unsigned box = gothic.glyph(U'□');
    show(out.pdf, font, 12, 1, box, 100, 700, U"\U0002A6A5");
    show(out.pdf, font, 12, 1, box, 130, 700, U"□");
    show(out.pdf, font, 12, 1, box, 160, 700, U"\U0002A6A5");
    // No character: extracted as the replacement character.
    show(out.pdf, font, 12, 1, box, 190, 700, U"\uFFFF");
    // Two glyphs of one cluster extract as its text once.
    const PdfWriter::Glyph cluster[] = {{gothic.glyph(U'e'), 100, 650}, {gothic.glyph(U'´'), 101, 652}};
    out.pdf.showGlyphs(font, 12, 1, cluster, 2, U"e\u0301");
    show(out.pdf, font, 12, 1, gothic.glyph(U'!'), 130, 650, U"!");
    ASSERT_TRUE(out.pdf.endPage());
    ASSERT_TRUE(out.finish());

    EXPECT_EQ(complaints(QStringLiteral("pdftotext"), {out.path, QStringLiteral("/dev/null")}),
              QString());
    EXPECT_EQ(pdftools::title(out.path), QStringLiteral("memo 議事録.txt"));
    const auto pages = pdftools::words(out.path);
    ASSERT_EQ(pages.size(), 1u);
    struct Expected {
        const char* text;
        double xMin, xMax;
    } expected[] = {{"日本", 100, 124},   {"語", 160.5, 172.5}, {"ＷX", 200, 212},
                    {"\U0002A6A5", 100, 112}, {"□", 130, 142},   {"\U0002A6A5", 160, 172},
                    {"\uFFFD", 190, 202}, {"e\u0301", 100, -1},
                    {"!", 130, 136}};
    const std::vector<pdftools::Word>& words = pages[0];
    ASSERT_EQ(words.size(), std::size(expected));
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(words[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_NEAR(words[i].xMin, expected[i].xMin, 0.05);
        if (expected[i].xMax >= 0) {
            EXPECT_NEAR(words[i].xMax, expected[i].xMax, 0.05);
        }
    }
    // The baselines: 100 points from the top, and 142.
    EXPECT_NEAR(words[0].yMax - 12 * 0.14, 100, 1.5);
    EXPECT_NEAR(words[3].yMax - 12 * 0.14, 142, 1.5);
}

// Every stream of a PDF file, inflated.
std::vector<QByteArray> inflatedStreams(const QByteArray& pdf) {
    std::vector<QByteArray> streams;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        if (at > 0 && pdf.at(at - 1) == 'd') continue;  // "endstream"
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return {};
        QByteArray content(1 << 24, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.constData() + at + 7));
        z.avail_in = static_cast<uInt>(pdf.size() - at - 7);
        z.next_out = reinterpret_cast<Bytef*>(content.data());
        z.avail_out = static_cast<uInt>(content.size());
        const int result = inflate(&z, Z_FINISH);
        content.resize(static_cast<qsizetype>(z.total_out));
        inflateEnd(&z);
        if (result != Z_STREAM_END) return {};
        streams.push_back(content);
    }
    return streams;
}

// The outline's box of a glyph, empty when it has none.
hb_glyph_extents_t extentsOf(hb_face_t* face, unsigned glyph) {
    hb_font_t* font = hb_font_create(face);
    hb_glyph_extents_t extents{};
    hb_font_get_glyph_extents(font, glyph, &extents);
    hb_font_destroy(font);
    return extents;
}

bool operator==(const hb_glyph_extents_t& a, const hb_glyph_extents_t& b) {
    return a.x_bearing == b.x_bearing && a.y_bearing == b.y_bearing && a.width == b.width &&
           a.height == b.height;
}

// Pages written before the subset is made name glyphs by their ids in the whole font: the
// subset keeps them, with their outlines, and leaves out the outlines of glyphs not used.
TEST(PdfWriter, FontsAreEmbeddedAsSubsetsThatKeepTheGlyphIds) {
    // TrueType outlines; CFF ones, CID-keyed (a CJK font) and keyed by glyph names.
    struct Case {
        const char* family;
        std::u32string text;
        char32_t unused;
        const char* type;  // as pdffonts names it
    } cases[] = {{"IPAGothic", U"漢字かな", U'丁', "CID TrueType"},
                 {"Noto Sans CJK JP", U"漢字かな", U'丁', "CID Type 0C (OT)"},
                 {"Nimbus Sans", U"Zelv", U'Q', "CID Type 0C (OT)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const Face original(QString::fromUtf8(c.family));
        Written out;
        out.pdf.beginPage(595, 842);
        const int font = out.pdf.addFont(original.face);
        ASSERT_GE(font, 0);
        const std::u32string& text = c.text;
        double x = 50;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned g = original.glyph(text[i]);
            show(out.pdf, font, 10, 1, g, x, 800, std::u32string_view(&text[i], 1));
            x += 10.0 * hb_font_get_glyph_h_advance(original.font, g) /
                 hb_face_get_upem(original.face);
        }
        ASSERT_TRUE(out.pdf.endPage());
        ASSERT_TRUE(out.finish());

        EXPECT_EQ(pdftools::text(out.path), QStringList{QString::fromStdU32String(text)});
        const QString fonts = pdftools::run(QStringLiteral("pdffonts"), {out.path});
        EXPECT_TRUE(fonts.contains(QRegularExpression(
            QStringLiteral("\\n[A-Z]{6}\\+\\S+ +%1 +Identity-H +yes yes yes ")
                .arg(QRegularExpression::escape(QString::fromUtf8(c.type))))))
            << fonts.toStdString();

        QByteArray program;
        for (const QByteArray& s : inflatedStreams(out.bytes))
            if (s.startsWith(QByteArray("\0\1\0\0", 4)) || s.startsWith("OTTO")) program = s;
        ASSERT_FALSE(program.isEmpty());
        // A few glyphs of a font of megabytes.
        hb_blob_t* file = hb_face_reference_blob(original.face);
        EXPECT_LT(program.size(), hb_blob_get_length(file) / 10);
        hb_blob_destroy(file);
        hb_blob_t* blob = hb_blob_create(program.constData(), static_cast<unsigned>(program.size()),
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* subset = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        for (char32_t ch : text) {
            const unsigned g = original.glyph(ch);
            EXPECT_GT(hb_face_get_glyph_count(subset), g);
            EXPECT_GT(extentsOf(subset, g).width, 0);
            EXPECT_TRUE(extentsOf(subset, g) == extentsOf(original.face, g));
        }
        ASSERT_NE(original.glyph(c.unused), 0u);
        EXPECT_EQ(extentsOf(subset, original.glyph(c.unused)).width, 0);
        hb_face_destroy(subset);
    }
}

// The cross-reference table gives every object's place in the file, and the pages stand in
// the page tree in the order they were written, each with its own size.
TEST(PdfWriter, EveryObjectStandsWhereTheCrossReferenceTableSays) {
    const Face gothic(QStringLiteral("IPAGothic"));
    Written out;
    const int font = out.pdf.addFont(gothic.face);
    const double sizes[][2] = {{595.276, 841.89}, {1031.811, 728.504}, {419.528, 595.276}};
    for (int page = 0; page < 3; ++page) {
        out.pdf.beginPage(sizes[page][0], sizes[page][1]);
        const std::u32string text = U"第" + std::u32string(1, U'１' + page) + U"頁";
        for (std::size_t i = 0; i < text.size(); ++i)
            show(out.pdf, font, 12, 1, gothic.glyph(text[i]), 36 + 12.0 * static_cast<double>(i),
                 sizes[page][1] - 48, std::u32string_view(&text[i], 1));
        ASSERT_TRUE(out.pdf.endPage());
    }
    ASSERT_TRUE(out.finish());

    const QByteArray& pdf = out.bytes;
    ASSERT_TRUE(pdf.startsWith("%PDF-1.7\n"));
    ASSERT_TRUE(pdf.endsWith("%%EOF\n"));
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    ASSERT_GT(startxref, 0);
    const qsizetype xref = pdf.mid(startxref + 10).split('\n').value(0).toLongLong();
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines.value(1).mid(2).toInt();
    ASSERT_GT(count, 10);
    EXPECT_EQ(lines.value(2), QByteArray("0000000000 65535 f "));
    for (int object = 1; object < count; ++object) {
        SCOPED_TRACE(object);
        const QByteArray entry = lines.value(2 + object);
        ASSERT_EQ(entry.size(), 19);  // and the line end: 20 bytes
        const qsizetype at = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(at).startsWith(QByteArray::number(object) + " 0 obj\n"));
    }
    EXPECT_TRUE(pdf.contains("/Size " + QByteArray::number(count) + " "));
    EXPECT_EQ(complaints(QStringLiteral("pdftotext"), {out.path, QStringLiteral("/dev/null")}),
              QString());
    EXPECT_EQ(pdftools::pages(out.path), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(pdftools::text(out.path, page),
                  QStringList{QStringLiteral("第%1頁").arg(QChar(u'０' + page))});
    const QString info = pdftools::run(QStringLiteral("pdfinfo"),
                                       {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("3"), out.path});
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Page +2 size: +1031.81 x 728.504 pts"))))
        << info.toStdString();
}

// Each page is in the sink when it ends; a sink that refuses any of the document fails it.
TEST(PdfWriter, PagesGoOutAsTheyEndAndASinkThatRefusesFailsTheDocument) {
    const Face gothic(QStringLiteral("IPAGothic"));
    const auto write = [&](PdfWriter& pdf) {
        const int font = pdf.addFont(gothic.face);
        for (int page = 0; page < 4; ++page) {
            pdf.beginPage(595, 842);
            show(pdf, font, 12, 1, gothic.glyph(U'字'), 36, 800, U"字");
            pdf.endPage();
        }
        return pdf.finish();
    };
    std::vector<std::size_t> calls;  // the sink's calls so far, after each page
    std::size_t count = 0;
    std::string bytes;
    {
        PdfWriter pdf(
            [&](const char* data, std::size_t size) {
                ++count;
                bytes.append(data, size);
                return true;
            },
            "t");
        const int font = pdf.addFont(gothic.face);
        for (int page = 0; page < 4; ++page) {
            pdf.beginPage(595, 842);
            show(pdf, font, 12, 1, gothic.glyph(U'字'), 36, 800, U"字");
            EXPECT_TRUE(pdf.endPage());
            calls.push_back(count);
            // The page object is out, the fonts are not.
            EXPECT_NE(bytes.rfind("/Type /Page "), std::string::npos);
            EXPECT_EQ(bytes.find("/FontFile2"), std::string::npos);
        }
        EXPECT_TRUE(pdf.finish());
        EXPECT_NE(bytes.find("/FontFile2"), std::string::npos);
    }
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i], calls[i - 1]);
    // Refused at the first call, at a page, and at the last.
    for (std::size_t refused : {std::size_t{1}, std::size_t{2}, count}) {
        SCOPED_TRACE(refused);
        std::size_t n = 0;
        PdfWriter pdf([&](const char*, std::size_t) { return ++n < refused; }, "t");
        EXPECT_FALSE(write(pdf));
        EXPECT_TRUE(pdf.failed());
    }
}

// Pages made at the same time on several threads each take characters for the glyphs no page
// written before them used. One that took another character for a glyph than a page written
// before it is refused, and made again: the glyph then carries its character in the page.
TEST(PdfWriter, APageThatTookAnotherCharacterForAGlyphIsMadeAgain) {
    const Face gothic(QStringLiteral("IPAGothic"));
    Written out;
    const int font = out.pdf.addFont(gothic.face);
    const unsigned glyph = gothic.glyph(U'字');
    const auto page = [&](std::u32string_view text) {
        PdfWriter::Page p(out.pdf, 595, 842);
        const PdfWriter::Glyph g{glyph, 36, 800};
        p.showGlyphs(font, 12, 1, &g, 1, text);
        return p;
    };
    PdfWriter::Page first = page(U"字");
    PdfWriter::Page second = page(U"子");
    PdfWriter::Page third = page(U"字");
    second.seal();  // as on a drawing thread
    EXPECT_EQ(out.pdf.writePage(first), PdfWriter::WriteResult::Written);
    EXPECT_EQ(out.pdf.writePage(second), PdfWriter::WriteResult::Conflict);
    EXPECT_EQ(out.pdf.pages(), 1);
    PdfWriter::Page again = page(U"子");
    EXPECT_EQ(out.pdf.writePage(again), PdfWriter::WriteResult::Written);
    EXPECT_EQ(out.pdf.writePage(third), PdfWriter::WriteResult::Written);
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(pdftools::pages(out.path), 3);
    EXPECT_EQ(pdftools::text(out.path, 1), QStringList{QStringLiteral("字")});
    EXPECT_EQ(pdftools::text(out.path, 2), QStringList{QStringLiteral("子")});
    EXPECT_EQ(pdftools::text(out.path, 3), QStringList{QStringLiteral("字")});
}

// A face without outlines the writer can embed (none at all, or not an OpenType font) is
// refused when it is added, and the document goes on without it.
TEST(PdfWriter, AFaceItCannotEmbedIsRefused) {
    const QByteArray notAFont(4096, 'x');
    hb_blob_t* blob = hb_blob_create(notAFont.constData(), static_cast<unsigned>(notAFont.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* garbage = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    Written out;
    EXPECT_EQ(out.pdf.addFont(hb_face_get_empty()), -1);
    EXPECT_EQ(out.pdf.addFont(garbage), -1);
    hb_face_destroy(garbage);
    out.pdf.beginPage(595, 842);
    ASSERT_TRUE(out.pdf.endPage());
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(pdftools::pages(out.path), 1);
}

// A font face made of the given tables alone.
hb_face_t* faceOfTables(std::initializer_list<std::pair<hb_tag_t, std::string>> tables) {
    hb_face_t* builder = hb_face_builder_create();
    for (const auto& [tag, table] : tables) {
        hb_blob_t* blob = hb_blob_create(table.data(), static_cast<unsigned>(table.size()),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        hb_face_builder_add_table(builder, tag, blob);
        hb_blob_destroy(blob);
    }
    hb_blob_t* bytes = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    hb_face_t* face = hb_face_create(bytes, 0);
    hb_blob_destroy(bytes);
    return face;
}

// An OpenType font of ten glyphs whose CFF table is keyed by CIDs, the glyphs after the first
// taking CIDs from `firstCid` on.
hb_face_t* cidKeyedFont(unsigned firstCid) {
    std::string cff = {1, 0, 4, 1};                // header
    cff += std::string{0, 1, 1, 1, 2, 'A'};         // the name INDEX
    const std::size_t charset = cff.size() + 5 + 11;
    // The top DICT INDEX: ROS 0 0 0, charset at its offset.
    cff += std::string{0, 1, 1, 1, 12};
    cff += std::string{'\x8b', '\x8b', '\x8b', 12, 30, 29, 0, 0, 0, static_cast<char>(charset), 15};
    // Charset format 2: one range of nine glyphs.
    cff += std::string{2, static_cast<char>(firstCid >> 8), static_cast<char>(firstCid & 0xFF), 0, 8};
    const std::string maxp = {0, 0, 0x50, 0, 0, 10};
    return faceOfTables({{HB_TAG('C', 'F', 'F', ' '), cff}, {HB_TAG('m', 'a', 'x', 'p'), maxp}});
}

// Pages name glyphs by their ids: a CFF font whose CIDs are not its glyph ids would have a
// reader draw other glyphs, and is refused; one whose CIDs are the ids is taken.
TEST(PdfWriter, ACidKeyedFontIsTakenOnlyWhenItsCidsAreItsGlyphIds) {
    struct Case {
        unsigned firstCid;
        bool taken;
    } cases[] = {{1, true}, {100, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstCid);
        hb_face_t* face = cidKeyedFont(c.firstCid);
        ASSERT_EQ(hb_face_get_glyph_count(face), 10u);
        Written out;
        EXPECT_EQ(out.pdf.addFont(face) >= 0, c.taken);
        hb_face_destroy(face);
    }
}

// A font whose glyph table cannot be subset (here a table that holds no glyph data at all)
// fails the document rather than ending it with a font a reader cannot draw.
TEST(PdfWriter, AFontThatCannotBeSubsetFailsTheDocument) {
    const std::string junk("not a glyph table", sizeof "not a glyph table");
    hb_face_t* broken =
        faceOfTables({{HB_TAG('g', 'l', 'y', 'f'), junk}, {HB_TAG('l', 'o', 'c', 'a'), junk},
                      {HB_TAG('h', 'e', 'a', 'd'), junk}, {HB_TAG('m', 'a', 'x', 'p'), junk}});
    Written out;
    const int font = out.pdf.addFont(broken);
    hb_face_destroy(broken);
    ASSERT_GE(font, 0);
    out.pdf.beginPage(595, 842);
    show(out.pdf, font, 12, 1, 3, 36, 800, U"a");
    ASSERT_TRUE(out.pdf.endPage());
    EXPECT_FALSE(out.finish());
    EXPECT_TRUE(out.pdf.failed());
}

}  // namespace
