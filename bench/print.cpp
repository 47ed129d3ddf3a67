// The main print job to PDF against paps, for real Japanese documents of about 300 and 3,000
// pages: each is loaded as "Ａ４縦" (margin 10 mm, 12-point Gothic, 66 lines a page), then
//   - the job's page loop prints every page as its own document through the Qt backend into a
//     PDF folder (one file for the run, cairo), and flush waits until the file is written;
//   - the same pages rendered by PdfRender alone as one PDF stream (the render step of a job
//     that makes one PDF of all its pages);
//   - paps turns the same text (UTF-8) into PostScript in the same run, and once more piped
//     through ps2pdf for its PDF size.
// Prints pages per second, the ratios to paps and PDF bytes per page of each.
//
//   bench_print [pages, default: 300 and 3000]
//
// ZELV_BENCH_KEEP=<folder> keeps the PDFs of the print job there; ZELV_BENCH_SKIP_PEER=1 leaves
// paps out (for profiling).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/app.h"
#include "benchapp.h"
#include "corpus.h"
#include "document/geometry.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/programinfo.h"
#include "platform/qt/pdfrender.h"
#include "platform/qt/qtprinter.h"
#include "platform/userstore.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/main/loading.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Run {
    std::int64_t pages = 0;
    double seconds = 0;
    std::int64_t bytes = 0;  // of the PDF output
};

// The FAQ as the job prints it: about this many bytes of the file to a page.
constexpr std::int64_t kBytesPerPage = 2900;

std::int64_t folderBytes(const QString& folder) {
    std::int64_t bytes = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        bytes += f.size();
    return bytes;
}

// The main window set as the job prints ("Ａ４縦", 10 mm, Gothic) and the document loaded.
void loadAsJob(App& app, QtPrinter& printer, const QString& path) {
    frmzelv& main = app.windows.zelv();
    main.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    main.txtleftmage->setText(QStringLiteral("10"));
    main.cmbpage->setEditText(QStringLiteral("0"));
    main.optgo->setChecked(true);
    main.captionBeforeProgress = QStringLiteral("ZELV");
    app.state.printerFontName = printer.fontName();
    const PageSettings settings = pageSettings(main);
    computeWidth(settings, app.state);
    sizeStore(app, path, LoadCommand::Print);
    Loadlines(app, path, false, false);
    computeLinesPerPage(settings, app.state);
}

// One print job of the loaded document into a fresh PDF folder.
Run printJob(const QString& path, int threads) {
    QTemporaryDir out(QString::fromStdString(corpus::folder() + "/print-XXXXXX"));
    QtPrinter::Options options;
    options.forcePdf = true;
    // ZELV_BENCH_KEEP names a folder that keeps the PDFs to look at.
    const QString keep = qEnvironmentVariable("ZELV_BENCH_KEEP");
    options.pdfFolder = keep.isEmpty() ? out.path() : keep;
    (void)threads;
    QtPrinter printer(options);
    bench::BenchApp run(&printer);
    App& app = run.app;
    loadAsJob(app, printer, path);

    const auto start = std::chrono::steady_clock::now();
    app.windows.zelv().printLoadedDocument(false);
    const double loop = seconds(start);
    printer.flush();
    if (std::getenv("ZELV_BENCH_VERBOSE")) std::fprintf(stderr, "page loop %.3f s\n", loop);
    Run r;
    r.seconds = seconds(start);
    // One PDF file holds the run; its pages are counted by pdfinfo.
    for (const QString& f :
         QDir(options.pdfFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const std::string cmd = "pdfinfo '" + QDir(options.pdfFolder).filePath(f).toStdString() +
                                "' | sed -n 's/^Pages: *//p'";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            long long n = 0;
            if (std::fscanf(p, "%lld", &n) == 1) r.pages += n;
            pclose(p);
        }
    }
    r.bytes = folderBytes(options.pdfFolder);
    return r;
}

// The pages of the job as print documents: the start line, 66 lines from 10 mm, in the
// IPA Gothic the job prints "ＭＳ ゴシック" with.
std::vector<PrintScript> pagesOf(const QString& path) {
    QtPrinter::Options options;
    options.forcePdf = true;
    QTemporaryDir out(QStringLiteral("/tmp/zelv-bench/pages-XXXXXX"));
    options.pdfFolder = out.path();
    QtPrinter printer(options);
    bench::BenchApp run(&printer);
    App& app = run.app;
    loadAsJob(app, printer, path);
    constexpr int kLine = 240, kAscent = 211, kMargin = 570;
    std::vector<PrintScript> pages;
    for (std::int64_t next = 0; next < app.state.document.totalLines;) {
        PrintScript page;
        page.title = QStringLiteral("faq.txt");
        page.pageSize = QPageSize(QPageSize::A4);
        page.marginsMm = QMarginsF(5, 5, 5, 5);
        page.fonts = {ScriptFont{QStringLiteral("IPAGothic"), QString(), 12},
                      ScriptFont{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"), 12}};
        page.pages.emplace_back();
        page.pages.back().push_back(ScriptLine{0, kAscent, 0, QStringLiteral(" ")});
        for (int i = 1; i <= app.state.linesPerPage && next < app.state.document.totalLines;
             ++i, ++next)
            page.pages.back().push_back(
                ScriptLine{kMargin, i * kLine + kAscent, 1, app.state.document.line(next)});
        pages.push_back(std::move(page));
    }
    return pages;
}

// Renders every page into one PDF stream, written to a file.
Run oneStream(const std::vector<PrintScript>& pages) {
    const std::string path = "/tmp/zelv-bench/one-stream.pdf";
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Run r;
    if (!file) return r;
    {
        PdfRender pdf([file](const char* data,
                             std::size_t size) { return std::fwrite(data, 1, size, file) == size; },
                      QStringLiteral("faq.txt"));
        for (const PrintScript& page : pages) pdf.addDocument(page);
        pdf.finish();
    }
    r.bytes = std::ftell(file);
    std::fclose(file);
    r.seconds = seconds(start);
    r.pages = static_cast<std::int64_t>(pages.size());
    std::remove(path.c_str());
    return r;
}

std::int64_t countPages(const std::string& ps) {
    std::ifstream in(ps);
    std::string line;
    std::int64_t pages = 0;
    while (std::getline(in, line))
        if (line.rfind("%%Page:", 0) == 0) ++pages;
    return pages;
}

Run paps(const std::string& utf8, const std::string& ps) {
    // Grouped, so that the timer's own redirection of the output leaves paps's file alone.
    const std::string cmd = "{ paps --font='IPAGothic 12' '" + utf8 + "' > '" + ps + "'; }";
    Run r;
    r.seconds = corpus::timeCommand(cmd);
    r.pages = countPages(ps);
    return r;
}

// paps's PostScript turned into PDF by ps2pdf, for the size of a page: its first pages only
// (ghostscript takes long over paps's outlines), not timed.
constexpr int kPdfSamplePages = 100;
std::int64_t papsPdfBytesPerPage(const std::string& utf8) {
    const std::string pdf = "/tmp/zelv-bench/paps.pdf";
    const std::string cmd = "paps --font='IPAGothic 12' '" + utf8 +
                            "' 2>/dev/null | ps2pdf -dLastPage=" + std::to_string(kPdfSamplePages) +
                            " - '" + pdf + "'";
    if (std::system(cmd.c_str()) != 0) return 0;
    const auto bytes = static_cast<std::int64_t>(QFileInfo(QString::fromStdString(pdf)).size());
    const QString info = [&] {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    }();
    std::remove(pdf.c_str());
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    const int pages = m.hasMatch() ? m.captured(1).toInt() : 0;
    return pages > 0 ? bytes / pages : 0;
}

template <class F>
Run medianOf(int n, F f) {
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) runs.push_back(f());
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

void measure(std::int64_t pages, int threads) {
    const std::string path = corpus::path(pages * kBytesPerPage);
    const std::string utf8 = path + ".utf8";
    const std::string ps = path + ".ps";
    if (std::system(
            ("iconv -c -f CP932 -t UTF-8 '" + path + "' 2>/dev/null | tr -d '\\r' > '" + utf8 + "'")
                .c_str()) != 0) {
        std::fprintf(stderr, "iconv failed\n");
        std::exit(1);
    }

    constexpr int kRuns = 3;
    const Run job =
        medianOf(kRuns, [&] { return printJob(QString::fromStdString(path), threads); });
    const std::vector<PrintScript> scripts = pagesOf(QString::fromStdString(path));
    const Run stream = medianOf(kRuns, [&] { return oneStream(scripts); });
    const bool peerRuns = !std::getenv("ZELV_BENCH_SKIP_PEER");
    const Run peer = peerRuns ? medianOf(kRuns, [&] { return paps(utf8, ps); }) : Run{1, 1};
    const std::int64_t peerPdf = peerRuns ? papsPdfBytesPerPage(utf8) : 0;
    std::remove(ps.c_str());
    std::remove(utf8.c_str());

    const double papsRate = peer.pages / peer.seconds;
    auto line = [&](const char* what, const Run& r) {
        const double rate = r.pages / r.seconds;
        std::printf(
            "%-40s %6lld pages in %7.3f s = %7.1f pages/s = %5.2f x paps, %6lld PDF bytes/page\n",
            what, static_cast<long long>(r.pages), r.seconds, rate, rate / papsRate,
            static_cast<long long>(r.bytes / std::max<std::int64_t>(1, r.pages)));
    };
    std::printf("document: %s (%lld bytes), median of %d runs\n", path.c_str(),
                static_cast<long long>(pages * kBytesPerPage), kRuns);
    line("zelv print job, one PDF a run:", job);
    line("zelv pages rendered as one PDF stream:", stream);
    std::printf(
        "%-40s %6lld pages in %7.3f s = %7.1f pages/s, %6lld PDF bytes/page (| ps2pdf, first 100 "
        "pages)\n",
        "paps to PostScript:", static_cast<long long>(peer.pages), peer.seconds, papsRate,
        static_cast<long long>(peerPdf));
    std::printf("target: >= 3 x paps\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "[BYTES [THREADS]]", {}, 2); end >= 0)
        return end;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No CUPS destination may take part: the job goes to the PDF folder.
    qputenv("CUPS_SERVER", (corpus::folder() + "/no-cups.sock").c_str());
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);

    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc > 1) {
        measure(std::atoll(argv[1]), threads);
    } else {
        for (std::int64_t pages : {300, 3000}) measure(pages, threads);
    }
    return 0;
}
