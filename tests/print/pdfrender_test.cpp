#include "platform/qt/pdfrender.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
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
    int chunks = 0;  // joined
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
    out.chunks = pdf.chunksJoined();
}

// One stream on the caller's thread, as today's single-processor machine draws it.
PdfRender::Options oneStream() {
    PdfRender::Options o;
    o.workers = 1;
    return o;
}

// Chunks of one to three pages on three threads: many chunks for a few pages.
PdfRender::Options smallChunks() {
    PdfRender::Options o;
    o.workers = 3;
    o.firstChunkPages = 1;
    o.chunkPages = 2;
    o.largestChunkPages = 3;
    return o;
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

// A page as pdftoppm draws it, in grey at a low resolution.
QByteArray pixels(const QString& pdf, int page) {
    QProcess p;
    p.start(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page), pdf});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

TEST(PdfRender, ARunJoinedFromManyChunksIsTheOneStreamRunPageForPage) {
    const std::vector<PrintScript> documents = mixedDocuments(13);
    constexpr int kPages = 14;
    Rendered one, joined;
    render(one, documents, QStringLiteral("議事録.txt"), oneStream());
    render(joined, documents, QStringLiteral("議事録.txt"), smallChunks());
    ASSERT_TRUE(one.ok);
    ASSERT_TRUE(joined.ok);
    EXPECT_EQ(one.chunks, 0);
    EXPECT_GE(joined.chunks, 5);
    EXPECT_EQ(pdftools::pages(joined.path), kPages);
    const QStringList sizes = pageSizes(joined.path, kPages);
    EXPECT_EQ(sizes.size(), kPages);
    EXPECT_EQ(sizes, pageSizes(one.path, kPages));
    EXPECT_EQ(sizes.value(0), QStringLiteral("Page 1 size: 595 x 842 pts (A4)"));
    EXPECT_EQ(sizes.value(1), QStringLiteral("Page 2 size: 1032 x 729 pts"));
    EXPECT_EQ(pdftools::title(joined.path), QStringLiteral("議事録.txt"));
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(pdftools::text(joined.path, page), pdftools::text(one.path, page));
    }
    const QString text = pdftools::text(joined.path).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.startsWith(QStringLiteral("第1頁 行1 ｱｲｳ abc"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第13頁 行5 ｱｲｳ abc"))) << text.toStdString();
    EXPECT_TRUE(pdftools::fontsEmbedded(joined.path));
    for (int page : {1, 2, 6, kPages}) {
        SCOPED_TRACE(page);
        const QByteArray drawn = pixels(joined.path, page);
        EXPECT_GT(drawn.size(), 1000);
        EXPECT_TRUE(drawn == pixels(one.path, page));
    }
}

// With no processor idle (a print server drawing many jobs at once), no drawing thread more
// starts and the chunks no thread is free for grow instead: one thread draws the run, in no
// more chunks than on an idle machine (fewer, unless the thread keeps up with the pages), and
// the pages are those of the one stream all the same.
TEST(PdfRender, OnABusyMachineOneThreadDrawsTheRunInNoMoreChunks) {
    const std::vector<PrintScript> documents = mixedDocuments(13);
    constexpr int kPages = 14;
    Rendered one;
    render(one, documents, QStringLiteral("議事録.txt"), oneStream());
    ASSERT_TRUE(one.ok);
    struct Case {
        const char* name;
        bool idle;
    } cases[] = {{"idle", true}, {"busy", false}};
    int chunks[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        std::mutex mutex;
        std::set<std::thread::id> drawers;
        PdfRender::Options options;
        options.workers = 4;
        options.firstChunkPages = 1;
        options.chunkPages = 1;
        options.largestChunkPages = 6;
        options.processorIdle = [idle = cases[i].idle] { return idle; };
        options.inspectChunk = [&](std::string&) {
            std::lock_guard lock(mutex);
            drawers.insert(std::this_thread::get_id());
        };
        Rendered out;
        render(out, documents, QStringLiteral("議事録.txt"), options);
        ASSERT_TRUE(out.ok);
        chunks[i] = out.chunks;
        if (!cases[i].idle) {
            EXPECT_EQ(drawers.size(), 1u);
        }
        EXPECT_EQ(pdftools::pages(out.path), kPages);
        EXPECT_EQ(pageSizes(out.path, kPages), pageSizes(one.path, kPages));
        for (int page = 1; page <= kPages; ++page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(pdftools::text(out.path, page), pdftools::text(one.path, page));
        }
    }
    EXPECT_GE(chunks[1], 2);
    EXPECT_LE(chunks[1], chunks[0]);
}

// Deflates bytes as a stream opened by deflateInit2 (which the renderer leaves alone) or by
// deflateInit (which cairo calls) would at the level; empty when zlib fails.
QByteArray deflated(const QByteArray& bytes, int level, bool throughDeflateInit) {
    z_stream z{};
    const int opened = throughDeflateInit
                           ? deflateInit(&z, level)
                           : deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (opened != Z_OK) return {};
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

// cairo compresses the pages, the font subsets and their maps at zlib's default level: the
// renderer has it use the fastest, on the caller's thread and on the drawing threads, and
// leaves compression outside its drawing at the level it is asked for.
TEST(PdfRender, StreamsAreDeflatedAtTheFastestLevelAndOtherCompressionKeepsItsOwn) {
    const std::vector<PrintScript> documents = mixedDocuments(7);
    struct Case {
        const char* name;
        PdfRender::Options options;
    } cases[] = {{"one stream", oneStream()}, {"chunks", smallChunks()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rendered out;
        render(out, documents, QStringLiteral("test.txt"), c.options);
        ASSERT_TRUE(out.ok);
        const std::vector<DeflatedStream> streams = deflatedStreams(out.path);
        // A page each, and a font subset with its map for each font of each chunk at least.
        ASSERT_GE(streams.size(), 8u + 2 * 2);
        for (const DeflatedStream& s : streams) {
            ASSERT_GT(s.content.size(), 0);
            EXPECT_TRUE(s.stored == deflated(s.content, 1, false));
        }
    }
    QByteArray text;
    for (int i = 0; i < 2000; ++i) text += QByteArray::number(i * 7919 % 1009) + ' ';
    const QByteArray best = deflated(text, Z_BEST_COMPRESSION, false);
    ASSERT_FALSE(best.isEmpty());
    EXPECT_NE(best, deflated(text, 1, false));
    EXPECT_EQ(deflated(text, Z_BEST_COMPRESSION, true), best);
}

// cairo's output is read before anything of it is written: a first chunk the joiner does not
// take (here made into a file with an incremental update) turns the run into the one stream
// of old; one after it, when pages are written already, fails the run.
TEST(PdfRender, AChunkTheJoinerRefusesTurnsTheRunIntoOneStreamOrFailsIt) {
    const std::vector<PrintScript> documents = mixedDocuments(7);
    Rendered one;
    render(one, documents, QStringLiteral("t.txt"), oneStream());
    for (int refused : {0, 2}) {
        SCOPED_TRACE(refused);
        std::atomic<int> seen{0};
        std::atomic<int> chunk{0};
        PdfRender::Options options = smallChunks();
        options.inspectChunk = [&](std::string& pdf) {
            // Chunks are drawn on several threads: which one is which is told by its first
            // page's text, not by the order they come in.
            ++seen;
            const bool first = pdf.find("/Count 1\n") != std::string::npos &&
                               chunk.fetch_add(1) == 0 && refused == 0;
            if (first || (refused == 2 && seen == 3))
                pdf.insert(pdf.rfind(">>\nstartxref"), "   /Prev 0\n");
        };
        Rendered out;
        render(out, documents, QStringLiteral("t.txt"), std::move(options));
        if (refused == 0) {
            ASSERT_TRUE(out.ok);
            EXPECT_EQ(out.chunks, 0);
            EXPECT_EQ(pdftools::pages(out.path), 8);
            EXPECT_EQ(pdftools::text(out.path), pdftools::text(one.path));
            EXPECT_EQ(pageSizes(out.path, 8), pageSizes(one.path, 8));
        } else {
            EXPECT_FALSE(out.ok);
        }
    }
}

// A sink that refuses while later pages are still gathered for their chunk: the run holds
// nothing for writing any more (a spooler waiting for held pages to be written waited for
// ever), and it ends in failure.
TEST(PdfRender, AChunkedRunWhoseSinkRefusesHoldsNoPagesAndFails) {
    std::atomic<bool> drawn{false};
    PdfRender::Options options = smallChunks();
    options.inspectChunk = [&](std::string&) { drawn = true; };
    PdfRender pdf([](const char*, std::size_t) { return false; }, QStringLiteral("t"),
                  std::move(options));
    const std::vector<PrintScript> documents = mixedDocuments(5);
    pdf.addDocument(documents[0]);  // the first chunk, of one page
    while (!drawn) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Gathered for the second chunk, and the first one written (refused) on the way.
    pdf.addDocument(documents[1]);
    EXPECT_FALSE(pdf.holdsPages());
    pdf.addDocument(documents[2]);
    pdf.writePages();
    EXPECT_FALSE(pdf.holdsPages());
    EXPECT_FALSE(pdf.finish());
}

TEST(PdfRender, ACancelledRunStopsItsDrawingAndFails) {
    std::atomic<bool> cancelled{false};
    PdfRender::Options options = smallChunks();
    options.cancelled = [&] { return cancelled.load(); };
    std::size_t written = 0;
    PdfRender pdf(
        [&](const char*, std::size_t size) {
            written += size;
            return true;
        },
        QStringLiteral("t"), std::move(options));
    const std::vector<PrintScript> documents = mixedDocuments(20);
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (i == 10) cancelled = true;
        pdf.addDocument(documents[i]);
    }
    EXPECT_FALSE(pdf.finish());
    EXPECT_FALSE(pdf.finish());
}

}  // namespace
