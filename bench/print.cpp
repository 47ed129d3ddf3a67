// The main print job to PDF against paps: a real Japanese document of a few hundred pages is
// loaded as "Ａ４縦" (margin 10 mm, 12-point Gothic, 66 lines a page), then the job's page loop
// prints every page as its own document through the Qt backend into a PDF folder, and flush
// waits until the last file is written. paps turns the same text (UTF-8) into PostScript in the
// same run. Prints pages per second of both and the ratio.
//
//   bench_print [bytes of the document, default 1500000] [rendering threads, default: auto]
//
// ZELV_BENCH_KEEP=<folder> keeps the PDFs there; ZELV_BENCH_SKIP_PEER=1 leaves paps out (for
// profiling).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/benchapp.h"
#include "common/corpus.h"
#include "document/geometry.h"
#include "document/loading.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/programinfo.h"
#include "platform/qt/qtprinter.h"
#include "platform/userstore.h"
#include "print/printjob.h"
#include "state/app.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Run {
    std::int64_t pages = 0;
    double seconds = 0;
};

// One print job of the loaded document into a fresh PDF folder.
Run printJob(const QString& path, int threads) {
    QTemporaryDir out(QString::fromStdString(corpus::folder() + "/print-XXXXXX"));
    QtPrinter::Options options;
    options.forcePdf = true;
    // ZELV_BENCH_KEEP names a folder that keeps the PDFs to look at.
    const QString keep = qEnvironmentVariable("ZELV_BENCH_KEEP");
    options.pdfFolder = keep.isEmpty() ? out.path() : keep;
    options.renderThreads = threads;
    QtPrinter printer(options);
    bench::BenchApp run(&printer);
    App& app = run.app;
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

    const auto start = std::chrono::steady_clock::now();
    printLoadedDocument(app, false);
    const double loop = seconds(start);
    printer.flush();
    if (std::getenv("ZELV_BENCH_VERBOSE")) std::fprintf(stderr, "page loop %.3f s\n", loop);
    Run r;
    r.seconds = seconds(start);
    r.pages = static_cast<std::int64_t>(
        QDir(options.pdfFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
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

template <class F>
Run medianOf(int n, F f) {
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) runs.push_back(f());
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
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

    const std::int64_t bytes = argc > 1 ? std::atoll(argv[1]) : 1'500'000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    const std::string path = corpus::path(bytes);
    const std::string utf8 = path + ".utf8";
    const std::string ps = path + ".ps";
    if (std::system(
            ("iconv -c -f CP932 -t UTF-8 '" + path + "' 2>/dev/null | tr -d '\\r' > '" + utf8 + "'")
                .c_str()) != 0) {
        std::fprintf(stderr, "iconv failed\n");
        return 1;
    }

    constexpr int kRuns = 3;
    const Run zelv =
        medianOf(kRuns, [&] { return printJob(QString::fromStdString(path), threads); });
    const Run peer = std::getenv("ZELV_BENCH_SKIP_PEER")
                         ? Run{1, 1}
                         : medianOf(kRuns, [&] { return paps(utf8, ps); });
    std::remove(ps.c_str());
    std::remove(utf8.c_str());

    const double zelvRate = zelv.pages / zelv.seconds;
    const double papsRate = peer.pages / peer.seconds;
    std::printf("document: %s (%lld bytes)\n", path.c_str(), static_cast<long long>(bytes));
    std::printf("zelv print job to PDF: %lld pages in %.3f s = %.1f pages/s (median of %d)\n",
                static_cast<long long>(zelv.pages), zelv.seconds, zelvRate, kRuns);
    std::printf("paps to PostScript:    %lld pages in %.3f s = %.1f pages/s (median of %d)\n",
                static_cast<long long>(peer.pages), peer.seconds, papsRate, kRuns);
    std::printf("ratio: %.2f x paps (target >= 2)\n", zelvRate / papsRate);
    return 0;
}
