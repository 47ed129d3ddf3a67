#include "platform/qt/pdfrender.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>
#include <zlib.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "pdftools.h"

namespace {

constexpr double kMarginMm = 5;
constexpr double kMarginPt = kMarginMm / 25.4 * 72;

struct Rendered {
    QTemporaryDir dir;
    QString path;
    bool ok = false;
};

// Renders documents into one PDF file through the sink, as the spooler does.
void render(Rendered& out, const std::vector<PrintScript>& documents,
            const QString& title = QStringLiteral("test.txt"), PdfRender::Options options = {}) {
    out.path = out.dir.filePath(QStringLiteral("out.pdf"));
    QFile file(out.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    PdfRender pdf(
        [&file](const char* data, std::size_t size) {
            return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
        },
        title, std::move(options));
    for (const PrintScript& d : documents) pdf.addDocument(d);
    out.ok = pdf.finish();
}

PrintScript document(const QString& family, double points, const QStringList& lines,
                     QPageSize size = QPageSize(QPageSize::A4),
                     QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    PrintScript s;
    s.pageSize = size;
    s.orientation = orientation;
    s.marginsMm = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    s.fonts.push_back(ScriptFont{family, QString(), points});
    s.pages.emplace_back();
    int baseline = 0;
    for (const QString& line : lines) {
        baseline += static_cast<int>(points * 20);
        s.pages.back().push_back(ScriptLine{0, baseline, 0, line});
    }
    return s;
}

// The half-width column each blank-separated word of a line starts at.
std::vector<int> wordColumns(const QString& line) {
    std::vector<int> columns;
    int column = 0;
    bool inWord = false;
    for (QChar c : line) {
        if (c == QLatin1Char(' ')) {
            inWord = false;
        } else if (!inWord) {
            columns.push_back(column);
            inWord = true;
        }
        column += pageColumnsOf(c);
    }
    return columns;
}

TEST(PdfRender, EveryCharacterIsExtractedAtItsColumnInEveryFont) {
    // Characters the IPA fonts lack come from other installed fonts: NEC row, Greek with
    // tonos, emoji, CJK extension B, Hangul; with ASCII and kana around them.
    const QString fallback = QStringLiteral("∑ ∮ ΐ Ά 😀 𠮷 한국어 ｱｲｳ abc 漢字");
    const QString latin = QString(46, QLatin1Char('x')) + QString(23, QChar(0x5168));
    struct Case {
        const char* family;
    } cases[] = {{"IPAGothic"}, {"IPAMincho"}, {"Noto Sans CJK JP"}, {"Noto Sans Mono CJK KR"},
                 {"DejaVu Sans Mono"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        Rendered out;
        render(out, {document(QString::fromUtf8(c.family), 12, {fallback, latin})});
        ASSERT_TRUE(out.ok);
        EXPECT_TRUE(pdftools::fontsEmbedded(out.path));
        const auto pages = pdftools::words(out.path);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<pdftools::Word>& words = pages[0];
        const QStringList expected = (fallback + QLatin1Char(' ') + latin).split(QLatin1Char(' '));
        ASSERT_EQ(static_cast<int>(words.size()), expected.size());
        const std::vector<int> columns = wordColumns(fallback);
        for (size_t i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(expected[static_cast<int>(i)].toStdString());
            EXPECT_EQ(words[i].text, expected[static_cast<int>(i)]);
            const bool second = i >= columns.size();
            const int column = second ? 0 : columns[i];
            int width = 0;
            for (QChar ch : words[i].text) width += pageColumnsOf(ch);
            // 12 points: 6 points a half-width column.
            EXPECT_NEAR(words[i].xMin, kMarginPt + column * 6, 0.6);
            EXPECT_LE(words[i].xMax, kMarginPt + (column + width) * 6 + 0.6);
        }
    }
}

TEST(PdfRender, DocumentsKeepTheirOwnPaperInOneStreamWithTheTitle) {
    Rendered out;
    PrintScript first = document(QStringLiteral("IPAGothic"), 12, {QStringLiteral("一枚目")});
    first.pages.push_back({ScriptLine{0, 240, 0, QStringLiteral("二枚目")}});
    const PrintScript second = document(QStringLiteral("IPAMincho"), 7, {QStringLiteral("三枚目")},
                                        QPageSize(QPageSize::JisB5), QPageLayout::Landscape);
    render(out, {first, second}, QStringLiteral("議事録 2026.txt"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(pdftools::pages(out.path), 3);
    EXPECT_EQ(pdftools::title(out.path), QStringLiteral("議事録 2026.txt"));
    const QString info = pdftools::run(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QStringLiteral("3"), out.path});
    // pdfinfo rounds the sizes of a page range to whole points.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595 x 842"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +3 size: +729 x 516"))))
        << info.toStdString();
    for (int page = 1; page <= 3; ++page) EXPECT_EQ(pdftools::text(out.path, page).size(), 1);
    // The embedded fonts are named after the fonts themselves.
    const QStringList fonts = pdftools::fontNames(out.path);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& name : fonts) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.section(QLatin1Char('+'), 1) == QLatin1String("IPAGothic") ||
                    name.section(QLatin1Char('+'), 1) == QLatin1String("IPAMincho"));
    }
}

TEST(PdfRender, ASinkThatRefusesEndsInFailure) {
    for (std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{2000}}) {
        SCOPED_TRACE(limit);
        std::size_t taken = 0;
        PdfRender pdf(
            [&](const char*, std::size_t size) {
                if (taken + size > limit) return false;
                taken += size;
                return true;
            },
            QStringLiteral("t"));
        pdf.addDocument(document(QStringLiteral("IPAGothic"), 12, {QStringLiteral("日本語")}));
        EXPECT_FALSE(pdf.finish());
    }
    std::size_t taken = 0;
    PdfRender empty(
        [&](const char*, std::size_t size) {
            taken += size;
            return true;
        },
        QStringLiteral("t"));
    EXPECT_TRUE(empty.finish());
    EXPECT_GT(taken, 0u);
}

TEST(PdfRender, StreamsRenderedAtOnceOnPassingThreadsEachHoldTheirOwnText) {
    // Streams on threads that end while later streams go on: fonts are no thread's own.
    constexpr int kThreads = 6;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<Rendered>> outs;
        for (int i = 0; i < kThreads; ++i) outs.push_back(std::make_unique<Rendered>());
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                const QString text = QStringLiteral("第%1版 ∑ 한 😀 %2").arg(i).arg(round);
                render(*outs[static_cast<size_t>(i)],
                       {document(i % 2 ? QStringLiteral("IPAMincho") : QStringLiteral("IPAGothic"),
                                 12, {text, text})});
            });
        for (std::thread& t : threads) t.join();
        for (int i = 0; i < kThreads; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(outs[static_cast<size_t>(i)]->ok);
            const QString text = QStringLiteral("第%1版 ∑ 한 😀 %2").arg(i).arg(round);
            EXPECT_EQ(pdftools::text(outs[static_cast<size_t>(i)]->path),
                      QStringList({text, text}));
        }
    }
}

// Documents on A4 portrait and JIS B4 landscape, each with lines of its own in two fonts, with
// characters of fallback fonts; one of them of two pages.
std::vector<PrintScript> mixedDocuments(int count) {
    std::vector<PrintScript> documents;
    for (int i = 0; i < count; ++i) {
        const bool b4 = i % 3 == 1;
        QStringList lines;
        for (int k = 0; k < 5; ++k)
            lines << QStringLiteral("第%1頁 行%2 ｱｲｳ abc ∑ 한국 %3")
                         .arg(i + 1)
                         .arg(k + 1)
                         .arg(QString(1 + (k + i) % 7, QChar(0x6F22 + i)));
        documents.push_back(
            document(i % 2 ? QStringLiteral("IPAMincho") : QStringLiteral("IPAGothic"), 12, lines,
                     b4 ? QPageSize(QPageSize::JisB4) : QPageSize(QPageSize::A4),
                     b4 ? QPageLayout::Landscape : QPageLayout::Portrait));
    }
    documents[4].pages.push_back({ScriptLine{0, 240, 0, QStringLiteral("五枚目の続き")}});
    return documents;
}

// Deflates bytes at a level as zlib does; empty when zlib fails.
QByteArray deflated(const QByteArray& bytes, int level) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(bytes.size()))),
                   '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : QByteArray();
}

// Every deflated stream of a PDF file: the bytes as they stand, and inflated.
struct DeflatedStream {
    QByteArray stored;
    QByteArray content;
};
std::vector<DeflatedStream> deflatedStreams(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray pdf = file.readAll();
    std::vector<DeflatedStream> streams;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        if (at > 0 && pdf.at(at - 1) == 'd') continue;  // "endstream"
        const qsizetype begin = at + 7;
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return {};
        QByteArray content(1 << 24, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.constData() + begin));
        z.avail_in = static_cast<uInt>(pdf.size() - begin);
        z.next_out = reinterpret_cast<Bytef*>(content.data());
        z.avail_out = static_cast<uInt>(content.size());
        const int result = inflate(&z, Z_FINISH);
        content.resize(static_cast<qsizetype>(z.total_out));
        const QByteArray stored = pdf.mid(begin, static_cast<qsizetype>(z.total_in));
        inflateEnd(&z);
        if (result != Z_STREAM_END) return {};
        streams.push_back({stored, content});
    }
    return streams;
}

// The pages, the font subsets and their maps are compressed at zlib's fastest level.
TEST(PdfRender, StreamsAreDeflatedAtTheFastestLevel) {
    const std::vector<PrintScript> documents = mixedDocuments(7);
    Rendered out;
    render(out, documents, QStringLiteral("test.txt"));
    ASSERT_TRUE(out.ok);
    const std::vector<DeflatedStream> streams = deflatedStreams(out.path);
    // A page each, and a font subset with its map for each font at least.
    ASSERT_GE(streams.size(), 8u + 2 * 2);
    for (const DeflatedStream& s : streams) {
        ASSERT_GT(s.content.size(), 0);
        EXPECT_TRUE(s.stored == deflated(s.content, 1));
    }
}

// Each page is in the sink as soon as it is added, and the run takes the same memory for
// every page: what a page wrote is not kept.
// The ways a run's pages are drawn: on the caller's thread; on threads of their own while
// processors are idle; and asked for threads on a busy machine, where none starts.
struct Drawing {
    const char* name;
    int workers;
    bool idle;
    bool onThreads;
};
const Drawing kDrawings[] = {
    {"one thread", 1, true, false}, {"threads", 3, true, true}, {"busy", 3, false, false}};

PdfRender::Options drawnBy(const Drawing& d) {
    PdfRender::Options o;
    o.workers = d.workers;
    o.processorIdle = [idle = d.idle] { return idle; };
    return o;
}

// A page drawn on the caller's thread is in the sink as soon as it is added; pages drawn on
// other threads are held until they are written, in their order, and writing them waits for
// their drawing.
TEST(PdfRender, PagesReachTheSinkAsTheyAreAddedOrOnceWritten) {
    const std::vector<PrintScript> documents = mixedDocuments(6);
    for (const Drawing& d : kDrawings) {
        SCOPED_TRACE(d.name);
        QByteArray written;
        PdfRender pdf(
            [&](const char* data, std::size_t size) {
                written.append(data, static_cast<qsizetype>(size));
                return true;
            },
            QStringLiteral("t"), drawnBy(d));
        int pages = 0;
        for (const PrintScript& document : documents) {
            pdf.addDocument(document);
            pages += static_cast<int>(document.pages.size());
            if (!d.onThreads) {
                EXPECT_FALSE(pdf.holdsPages());
            }
            pdf.writePages();
            EXPECT_FALSE(pdf.holdsPages());
            EXPECT_EQ(written.count("/Type /Page "), pages);
        }
        EXPECT_TRUE(pdf.finish());
        EXPECT_EQ(written.count("/Type /Page "), pages);
    }
}

// What pdfinfo says of every page's size.
QStringList pageSizes(const QString& pdf, int pages) {
    const QString info = pdftools::run(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QString::number(pages), pdf});
    QStringList sizes;
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Page ")) && line.contains(QStringLiteral(" size: ")))
            sizes << line.simplified();
    return sizes;
}

// The pages as pdftoppm draws them, in grey at a low resolution.
QByteArray pixels(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), pdf});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// Pages drawn on threads, each compressed there and written in page order, make the document
// that pages drawn one after the other on the caller's thread make: the same pages, sizes,
// text and pixels.
TEST(PdfRender, ARunDrawnOnThreadsIsTheOneThreadRun) {
    std::vector<PrintScript> documents = mixedDocuments(13);
    // A control character's placeholder, half-width kana, a character only a fallback font
    // has, one no font has, and a shaped cluster.
    documents[3].pages.back().push_back(
        ScriptLine{0, 600, 0, QStringLiteral("制御\x01\x1b ｶﾞｷﾞ ∮ 😀 \U000E0100 e\u0301 \uFFFF")});
    constexpr int kPages = 14;
    Rendered one;
    render(one, documents, QStringLiteral("議事録.txt"), drawnBy(kDrawings[0]));
    ASSERT_TRUE(one.ok);
    const QStringList sizes = pageSizes(one.path, kPages);
    ASSERT_EQ(sizes.size(), kPages);
    EXPECT_EQ(sizes.value(1), QStringLiteral("Page 2 size: 1032 x 729 pts"));  // rounded by pdfinfo
    const QString text = pdftools::text(one.path).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("第13頁 行5 ｱｲｳ abc"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("制御"))) << text.toStdString();
    const QByteArray drawn = pixels(one.path);
    EXPECT_GT(drawn.size(), 10000);
    for (std::size_t i = 1; i < std::size(kDrawings); ++i) {
        SCOPED_TRACE(kDrawings[i].name);
        Rendered out;
        render(out, documents, QStringLiteral("議事録.txt"), drawnBy(kDrawings[i]));
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(pageSizes(out.path, kPages), sizes);
        EXPECT_TRUE(pdftools::fontsEmbedded(out.path));
        for (int page = 1; page <= kPages; ++page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(pdftools::text(out.path, page), pdftools::text(one.path, page));
        }
        EXPECT_TRUE(pixels(out.path) == drawn);
    }
}

TEST(PdfRender, ACancelledRunStopsItsDrawingAndFails) {
  for (const Drawing& d : kDrawings) {
    SCOPED_TRACE(d.name);
    std::atomic<bool> cancelled{false};
    PdfRender::Options options = drawnBy(d);
    options.cancelled = [&] { return cancelled.load(); };
    std::size_t written = 0;
    PdfRender pdf(
        [&](const char*, std::size_t size) {
            written += size;
            return true;
        },
        QStringLiteral("t"), std::move(options));
    const std::vector<PrintScript> documents = mixedDocuments(20);
    std::size_t writtenWhenCancelled = 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (i == 10) {
            cancelled = true;
            writtenWhenCancelled = written;
        }
        pdf.addDocument(documents[i]);
    }
    EXPECT_EQ(written, writtenWhenCancelled);  // no page more is written
    EXPECT_FALSE(pdf.finish());
    EXPECT_FALSE(pdf.finish());
    EXPECT_EQ(written, writtenWhenCancelled);
  }
}

}  // namespace
