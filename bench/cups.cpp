// A print run through a CUPS scheduler of its own whose queue saves each job, against
// `paps FILE | lp` of the same text in the same run: the time from the print command to the
// last page saved, for each page count given. Zelv's command loads the file ("Ａ４縦", 10 mm,
// 12-point Gothic, 66 lines a page), prints every page and closes the job; paps turns the
// same text (UTF-8) into PostScript for lp, once sent raw (a printer taking PostScript) and once
// converted by the queue for its PDF printer. Prints the times and the ratios (Zelv / paps; at
// most 1 means Zelv is at least as fast).
//
//   bench_cups [pages ...]          (default: 300 3000)
//
// Needs root and cupsd, as the printing tests do.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>

#include "app/app.h"
#include "benchapp.h"
#include "document/geometry.h"
#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "privatecups.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/main/loading.h"

namespace {

constexpr int kLinesPerPage = 66;
constexpr int kLongestConverted = 300;

// A Japanese text of `pages` A4 pages in code page 932 and in UTF-8.
void writeText(const QString& sjisPath, const QString& utf8Path, int pages) {
    const QString line = QStringLiteral(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い");
    QFile sjis(sjisPath), utf8(utf8Path);
    sjis.open(QIODevice::WriteOnly);
    utf8.open(QIODevice::WriteOnly);
    for (int p = 1; p <= pages; ++p)
        for (int l = 1; l <= kLinesPerPage; ++l) {
            const QString text = QStringLiteral("%1-%2 ").arg(p).arg(l) + line;
            sjis.write(cp932::encode(text) + "\r\n");
            utf8.write(text.toUtf8() + "\n");
        }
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
    const QString cmd =
        QStringLiteral("paps --paper=a4 --font='IPAGothic 12' '%1' | lp -d bench -t paps%2")
            .arg(utf8, raw ? QStringLiteral(" -o raw") : QString());
    int rc = -1;
    cups.admin(QStringLiteral("sh"), {QStringLiteral("-c"), cmd}, &rc);
    if (rc != 0 || !waitForJobs(cups, jobsBefore + 1)) return -1;
    return clock.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {300, 3000};

    PrivateCups cups;
    if (!cups.unavailable().isEmpty()) {
        std::fprintf(stderr, "no scheduler: %s\n", qPrintable(cups.unavailable()));
        return 1;
    }
    if (!cups.addQueue(QStringLiteral("bench"), {"A4"}, true)) {
        std::fprintf(stderr, "no queue: %s\n", qPrintable(cups.unavailable()));
        return 1;
    }
    QTemporaryDir dir;
    int jobs = 0;
    for (int pages : counts) {
        const QString sjis = dir.filePath(QStringLiteral("text%1.txt").arg(pages));
        const QString utf8 = dir.filePath(QStringLiteral("text%1.utf8").arg(pages));
        writeText(sjis, utf8, pages);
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
        std::printf("%5d pages: zelv %.3f s; paps | lp -o raw %.3f s, ratio %.3f (target <= 1)",
                    pages, zelv, raw, zelv / raw);
        if (converted > 0)
            std::printf("; paps | lp (the queue converts to PDF) %.3f s, ratio %.3f", converted,
                        zelv / converted);
        std::printf("\n");
        std::fflush(stdout);
    }
    // ZELV_BENCH_VERBOSE=1 (with ZELV_CUPS_LOGLEVEL=debug): the scheduler's story of the jobs.
    if (std::getenv("ZELV_BENCH_VERBOSE"))
        std::fprintf(stderr, "%s\n", qPrintable(cups.diagnostics()));
    return 0;
}
