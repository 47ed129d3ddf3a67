// Print to PDF as a whole process against paps, for real Japanese documents of about 300 and
// 3,000 pages (the Debian FAQ in Japanese, repeated): the time from starting a process that
// loads the file as "Ａ４縦" (margin 10 mm, 12-point Gothic, 66 lines a page) and prints it
// through the Qt backend into a PDF folder, to its exit with the file in place; against the
// time of `paps` turning the same text (UTF-8) into PostScript, started directly, in the same
// run, the two taken in turn. Also the render step alone (the pages drawn by PdfRender, in this
// process). Prints pages per second, the ratio to paps, the target (>= 5 x paps's pages per
// second) and MET or MISSED, and PDF bytes per page (paps's through ps2pdf, first 100 pages).
//
//   bench_print [PAGES ...]          (default: 300 3000)
//
// Everything is written in a private temporary folder, removed at the end. ZELV_BENCH_KEEP=
// <folder> keeps the PDFs of the print job there (job-0, job-1 ...: one folder a run);
// ZELV_BENCH_SKIP_PEER=1 leaves paps out (and with it the ratio and the verdict).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include "app/app.h"
#include "benchapp.h"
#include "corpus.h"
#include "document/geometry.h"
#include "peers.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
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

// The child's work: the file loaded and printed as the job does, into `folder`; the process
// ends once the file is in place.
int printInChild(int argc, char** argv, const QString& path, const QString& folder) {
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);
    QtPrinter::Options options;
    options.forcePdf = true;
    options.pdfFolder = folder;
    QtPrinter printer(options);
    bench::BenchApp run(&printer);
    loadAsJob(run.app, printer, path);
    run.app.windows.zelv().printLoadedDocument(false);
    printer.flush();
    return 0;
}

std::string selfPath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "bench_print";
    buf[n] = '\0';
    return buf;
}

// One print job as a whole process, into a fresh PDF folder.
Run printJob(const std::string& path, const bench::PrivateFolder& scratch, int n) {
    // ZELV_BENCH_KEEP names a folder that keeps the PDFs to look at, each run's in a folder of
    // its own (the pages counted are that run's alone).
    const QString keep = qEnvironmentVariable("ZELV_BENCH_KEEP");
    const std::string run = "job-" + std::to_string(n);
    const std::string folder = keep.isEmpty() ? scratch.file(run) : keep.toStdString() + "/" + run;
    const bench::ProgramRun child = bench::runProgram({selfPath(), "--child", path, folder});
    Run r;
    if (!child.ok) {
        std::fprintf(stderr, "the print process failed\n");
        std::exit(1);
    }
    r.seconds = child.seconds;
    for (const QFileInfo& f : QDir(QString::fromStdString(folder))
                                  .entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
        r.pages += bench::pdfPages(f.filePath().toStdString());
        r.bytes += f.size();
        if (keep.isEmpty()) QFile::remove(f.filePath());
    }
    return r;
}

// The pages of the job as print documents: the start line, 66 lines from 10 mm, in the
// IPA Gothic the job prints "ＭＳ ゴシック" with.
std::vector<PrintScript> pagesOf(const QString& path, const bench::PrivateFolder& scratch) {
    QtPrinter::Options options;
    options.forcePdf = true;
    options.pdfFolder = QString::fromStdString(scratch.file("pages"));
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

// Renders every page into one PDF, written to a file, as the printer renders. The pages counted
// are those the file holds, as for the print job: a render that failed or lost pages must not
// pass for a fast one.
Run render(const std::vector<PrintScript>& pages, const bench::PrivateFolder& scratch) {
    const std::string path = scratch.file("one-stream.pdf");
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    bool ok = false;
    {
        PdfRender pdf([file](const char* data,
                             std::size_t size) { return std::fwrite(data, 1, size, file) == size; },
                      QStringLiteral("faq.txt"));
        for (const PrintScript& page : pages) pdf.addDocument(page);
        ok = pdf.finish();
    }
    Run r;
    r.bytes = std::ftell(file);
    ok = std::fclose(file) == 0 && ok;
    r.seconds = seconds(start);
    if (!ok) {
        std::fprintf(stderr, "rendering the pages into one PDF failed\n");
        std::exit(1);
    }
    r.pages = bench::pdfPages(path);
    std::remove(path.c_str());
    return r;
}

// paps started directly, its PostScript into `ps`.
Run paps(const std::string& utf8, const std::string& ps) {
    const bench::ProgramRun run = bench::runProgram({"paps", "--font=IPAGothic 12", utf8}, {}, ps);
    Run r;
    if (!run.ok) {
        std::fprintf(stderr, "paps failed (is it installed?)\n");
        std::exit(1);
    }
    r.seconds = run.seconds;
    r.pages = bench::postscriptPages(ps);
    return r;
}

// paps's PostScript turned into PDF by ps2pdf, for the size of a page: its first pages only
// (ghostscript takes long over paps's outlines), not timed.
constexpr int kPdfSamplePages = 100;
std::int64_t papsPdfBytesPerPage(const std::string& ps, const bench::PrivateFolder& scratch) {
    const std::string pdf = scratch.file("paps.pdf");
    if (!bench::runProgram({"ps2pdf", "-dLastPage=" + std::to_string(kPdfSamplePages), ps, pdf}).ok)
        return 0;
    const auto bytes = static_cast<std::int64_t>(QFileInfo(QString::fromStdString(pdf)).size());
    const std::int64_t pages = bench::pdfPages(pdf);
    std::remove(pdf.c_str());
    return pages > 0 ? bytes / pages : 0;
}

// The corpus as paps reads it: UTF-8 with LF line ends.
void writeUtf8(const std::string& sjisPath, const std::string& utf8Path) {
    QFile in(QString::fromStdString(sjisPath)), out(QString::fromStdString(utf8Path));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", utf8Path.c_str());
        std::exit(1);
    }
    QByteArray bytes = in.readAll();
    bytes.replace("\r\n", "\n");
    out.write(cp932::decode(std::string_view(bytes.constData(), bytes.size())).toUtf8());
}

Run medianRun(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

template <class F>
Run medianOf(int n, F f) {
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) runs.push_back(f());
    return medianRun(std::move(runs));
}

// The print job's runs and the peer's taken in turn, so that both see the same moments of a
// shared, drifting machine: the median of each.
template <class Ours, class Theirs>
std::pair<Run, Run> medianInTurn(int n, Ours ours, Theirs theirs) {
    std::vector<Run> a, b;
    for (int i = 0; i < n; ++i) {
        a.push_back(ours());
        b.push_back(theirs());
    }
    return {medianRun(std::move(a)), medianRun(std::move(b))};
}

constexpr double kTarget = 5;

// Measures one size; true when the target is met.
bool measure(std::int64_t pages) {
    bench::PrivateFolder scratch;
    const std::string path = corpus::path(pages * kBytesPerPage);
    const std::string utf8 = scratch.file("faq.utf8");
    const std::string ps = scratch.file("faq.ps");
    writeUtf8(path, utf8);

    constexpr int kRuns = 3;
    int n = 0;
    const bool peerRuns = !std::getenv("ZELV_BENCH_SKIP_PEER");
    const auto [job, peer] =
        peerRuns ? medianInTurn(
                       kRuns, [&] { return printJob(path, scratch, n++); },
                       [&] { return paps(utf8, ps); })
                 : std::pair{medianOf(kRuns, [&] { return printJob(path, scratch, n++); }),
                             Run{1, 1, 0}};
    const std::vector<PrintScript> scripts = pagesOf(QString::fromStdString(path), scratch);
    const Run rendered = medianOf(kRuns, [&] { return render(scripts, scratch); });
    const std::int64_t peerPdf = peerRuns ? papsPdfBytesPerPage(ps, scratch) : 0;

    const double papsRate = peer.pages / peer.seconds;
    auto line = [&](const char* what, const Run& r) {
        const double rate = r.pages / r.seconds;
        std::printf("%-40s %6lld pages in %7.3f s = %7.1f pages/s", what,
                    static_cast<long long>(r.pages), r.seconds, rate);
        if (peerRuns) std::printf(" = %5.2f x paps", rate / papsRate);
        std::printf(", %6lld PDF bytes/page\n",
                    static_cast<long long>(r.bytes / std::max<std::int64_t>(1, r.pages)));
    };
    std::printf(
        "document: %s (%lld bytes), median of %d runs (the print job's and paps's in turn)\n",
        path.c_str(), static_cast<long long>(pages * kBytesPerPage), kRuns);
    line("zelv print, whole process:", job);
    line("zelv pages rendered:", rendered);
    if (!peerRuns) {
        std::printf("paps left out (ZELV_BENCH_SKIP_PEER): no ratio, target not judged   %s\n\n",
                    bench::verdict(false));
        return false;
    }
    std::printf(
        "%-40s %6lld pages in %7.3f s = %7.1f pages/s, %6lld PDF bytes/page (| ps2pdf, first 100 "
        "pages)\n",
        "paps to PostScript, whole process:", static_cast<long long>(peer.pages), peer.seconds,
        papsRate, static_cast<long long>(peerPdf));
    const double ratio = (job.pages / job.seconds) / papsRate;
    const bool met = job.pages > 0 && ratio >= kTarget;
    std::printf("ratio %.2f x paps's pages per second (target >= %.0f x)   %s\n\n", ratio, kTarget,
                bench::verdict(met));
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No CUPS destination may take part: the job goes to the PDF folder.
    qputenv("CUPS_SERVER", "/nonexistent/zelv-bench-no-cups.sock");
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return printInChild(argc, argv, QString::fromLocal8Bit(argv[2]),
                            QString::fromLocal8Bit(argv[3]));
    if (const int end = corpus::checkArguments(argc, argv, "[PAGES ...]", {}, 8); end >= 0)
        return end;
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoll(argv[i]));
    if (counts.empty()) counts = {300, 3000};
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);
    bool met = true;
    for (std::int64_t pages : counts) {
        if (pages <= 0) {
            std::fprintf(stderr, "%s: a page count is a positive number\n", argv[0]);
            return 2;
        }
        met = measure(pages) && met;
    }
    std::printf("result: %s\n", met ? "every target MET" : "a target MISSED");
    return 0;
}
