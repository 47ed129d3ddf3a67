// A print run through a CUPS scheduler of its own whose queue saves each job, against
// `paps FILE | lp` of the same text in the same run: the time from the print command to the
// last page saved, for each page count given. The text is the benchmarks' real Japanese corpus
// (the Debian FAQ in Japanese, repeated to the pages asked for). Zelv's command loads the file
// ("Ａ４縦", 10 mm, 12-point Gothic, 66 lines a page), prints every page and closes the job;
// paps turns the same text (UTF-8) into PostScript for lp (both started directly, no shell),
// once sent raw (a printer taking PostScript) and, for short texts, once converted by the
// queue for its PDF printer. Prints the times, the ratio Zelv / paps | lp -o raw, the target
// (<= 0.5) and MET or MISSED.
//
//   bench_cups [PAGES ...]          (default: 300 3000)
//
// Needs root and cupsd, as the printing tests do.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include "app/app.h"
#include "benchapp.h"
#include "corpus.h"
#include "document/geometry.h"
#include "peers.h"
#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "privatecups.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/main/loading.h"

namespace {

constexpr int kLongestConverted = 300;
// The FAQ as the job prints it: about this many bytes of the file to a page.
constexpr std::int64_t kBytesPerPage = 2900;
constexpr double kTarget = 0.5;

// The corpus as paps reads it: UTF-8 with LF line ends.
void writeUtf8(const QString& sjisPath, const QString& utf8Path) {
    QFile in(sjisPath), out(utf8Path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(utf8Path));
        std::exit(1);
    }
    QByteArray bytes = in.readAll();
    bytes.replace("\r\n", "\n");
    out.write(cp932::decode(std::string_view(bytes.constData(), bytes.size())).toUtf8());
}

// Waits until the queue has saved `count` jobs; false after ten minutes.
bool waitForJobs(const PrivateCups& cups, int count) {
    return cups.waitForJobs(count, 600000).size() >= count;
}

double zelvRun(PrivateCups& cups, const QString& path, int jobsBefore) {
    std::unique_ptr<QtPrinter> printer;
    // libcups keeps the server per thread: made on a fresh one, the printer reads CUPS_SERVER.
    std::thread([&] { printer = std::make_unique<QtPrinter>(); }).join();
    bench::BenchApp run(printer.get());
    App& app = run.app;
    frmzelv& main = app.windows.zelv();
    main.cmbrecentfiles->setEditText(path);
    main.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    main.txtleftmage->setText(QStringLiteral("10"));
    main.cmbpage->setEditText(QStringLiteral("0"));
    main.optgo->setChecked(true);
    main.captionBeforeProgress = QStringLiteral("ZELV");
    app.state.printerFontName = printer->fontName();

    QElapsedTimer clock;
    clock.start();
    const PageSettings settings = pageSettings(main);
    computeWidth(settings, app.state);
    sizeStore(app, path, LoadCommand::Print);
    Loadlines(app, path, false, false);
    computeLinesPerPage(settings, app.state);
    app.windows.zelv().printLoadedDocument(false);
    if (!waitForJobs(cups, jobsBefore + 1)) return -1;
    return clock.elapsed() / 1000.0;
}

// `raw`: lp -o raw, as to a printer that takes PostScript itself; otherwise the queue converts
// the PostScript for its PDF printer.
double papsRun(PrivateCups& cups, const QString& utf8, int jobsBefore, bool raw) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::string> lp = {"lp", "-d", "bench", "-t", "paps"};
    if (raw) lp.insert(lp.end(), {"-o", "raw"});
    const bench::ProgramRun run =
        bench::runPipeline({"paps", "--paper=a4", "--font=IPAGothic 12", utf8.toStdString()}, lp);
    if (!run.ok || !waitForJobs(cups, jobsBefore + 1)) return -1;
    return clock.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments first: a wrong one starts no scheduler.
    if (const int end = corpus::checkArguments(argc, argv, "[PAGES ...]", {}, 8); end >= 0)
        return end;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        char* rest = nullptr;
        const long n = std::strtol(argv[i], &rest, 10);
        if (*rest != '\0' || n <= 0 || n > 1'000'000) {
            std::fprintf(stderr, "%s: a page count is a positive number, not '%s'\n", argv[0],
                         argv[i]);
            return 2;
        }
        counts.push_back(static_cast<int>(n));
    }
    if (counts.empty()) counts = {300, 3000};

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);

    PrivateCups cups;
    if (!cups.unavailable().isEmpty()) {
        std::fprintf(stderr, "no scheduler: %s\n", qPrintable(cups.unavailable()));
        return 1;
    }
    if (!cups.addQueue(QStringLiteral("bench"), {"A4"}, true)) {
        std::fprintf(stderr, "no queue: %s\n", qPrintable(cups.unavailable()));
        return 1;
    }
    bench::PrivateFolder dir;
    int jobs = 0;
    bool met = true;
    for (int pages : counts) {
        const QString sjis = QString::fromStdString(corpus::path(pages * kBytesPerPage));
        const QString utf8 =
            QString::fromStdString(dir.file("text" + std::to_string(pages) + ".utf8"));
        writeUtf8(sjis, utf8);
        const double zelv = zelvRun(cups, sjis, jobs++);
        const double raw = papsRun(cups, utf8, jobs++, true);
        // The queue's conversion takes about half a second a page: left out for long texts.
        const double converted =
            pages <= kLongestConverted ? papsRun(cups, utf8, jobs++, false) : 0;
        if (zelv < 0 || raw < 0 || converted < 0 ||
            (pages <= kLongestConverted && converted == 0)) {
            std::fprintf(stderr, "a job did not arrive:\n%s\n", qPrintable(cups.diagnostics()));
            return 1;
        }
        const bool thisMet = zelv / raw <= kTarget;
        met = met && thisMet;
        std::printf(
            "%5d pages: zelv %.3f s; paps | lp -o raw %.3f s; ratio %.3f (target <= %.1f) %s",
            pages, zelv, raw, zelv / raw, kTarget, bench::verdict(thisMet));
        if (converted > 0)
            std::printf("; paps | lp (the queue converts to PDF) %.3f s, ratio %.3f", converted,
                        zelv / converted);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("result: %s\n", met ? "every target MET" : "a target MISSED");
    // ZELV_BENCH_VERBOSE=1 (with ZELV_CUPS_LOGLEVEL=debug): the scheduler's story of the jobs.
    if (std::getenv("ZELV_BENCH_VERBOSE"))
        std::fprintf(stderr, "%s\n", qPrintable(cups.diagnostics()));
    return 0;
}
