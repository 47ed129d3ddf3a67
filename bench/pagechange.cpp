// Next page in the preview on the 100 MB corpus and on a small document: the median time of one
// press on the shown window, the handler alone and the handler plus the repaint. Target: with the
// repaint at most 3 ms on the 100 MB document, and not growing with the document (at most 1.5 x
// the small document's time in the same run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>

#include "app/app.h"
#include "benchapp.h"
#include "corpus.h"
#include "peers.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "platform/userstore.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/preview/frmpreview.h"

namespace {

using bench::median;

constexpr int kLinesPerPage = bench::kA4LinesPerPage;
constexpr int kMarginChars = bench::kA4MarginChars;

struct Figures {
    std::int64_t lines = 0;
    std::int64_t pages = 0;
    double handlerMs = 0;
    double repaintMs = 0;
};

// Presses "next" `presses` times from each of three starting pages (the first, the middle, near
// the end), going back to the start page whenever the last page is reached; the median of one
// press in ms.
double timePresses(App& app, std::int64_t pages, int presses, bool repaint) {
    SharedState& s = app.state;
    frmpreview& preview = app.windows.preview();
    const std::int64_t starts[] = {1, std::max<std::int64_t>(1, pages / 2),
                                   std::max<std::int64_t>(1, pages - presses - 1)};
    auto goTo = [&](std::int64_t page) {
        s.page.at((page - 1) * s.linesPerPage, s.linesPerPage);
        preview.showPage();
        if (repaint) QApplication::processEvents();
    };
    std::vector<double> times;
    for (std::int64_t start : starts) {
        goTo(start);
        for (int i = 0; i < presses; ++i) {
            if (s.page.firstLine() + s.linesPerPage >= s.document.totalLines) goTo(start);
            auto t0 = std::chrono::steady_clock::now();
            preview.cmdnext_Click();
            if (repaint) QApplication::processEvents();
            auto t1 = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    return median(times);
}

Figures measure(const std::string& path, int presses) {
    bench::BenchApp run;
    App& app = run.app;
    bench::loadA4(app.state, path);
    app.windows.zelv().Readfileshow();

    Figures f;
    f.lines = app.state.document.totalLines;
    f.pages = pageCount(app.state.document.totalLines, app.state.linesPerPage);
    // Shown, as a user pages it: a hidden window looks its screen up for every font query.
    app.windows.preview().show();
    QApplication::processEvents();
    f.handlerMs = timePresses(app, f.pages, presses, false);
    f.repaintMs = timePresses(app, f.pages, presses, true);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "(no arguments)"); end >= 0) return end;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);  // the program's fonts, as at start-up

    const std::string big = corpus::path(100'000'000);
    const std::string small = corpus::path(100'000);
    constexpr int kPresses = 300;

    const Figures bigF = measure(big, kPresses);
    const Figures smallF = measure(small, kPresses);

    std::printf("page change (next page, %d lines per page, margin %d, median of %d presses)\n",
                kLinesPerPage, kMarginChars, 3 * kPresses);
    std::printf(
        "  100 MB document: %lld lines, %lld pages: handler %.3f ms, with repaint %.3f ms\n",
        static_cast<long long>(bigF.lines), static_cast<long long>(bigF.pages), bigF.handlerMs,
        bigF.repaintMs);
    std::printf(
        "  100 kB document: %lld lines, %lld pages: handler %.3f ms, with repaint %.3f ms\n",
        static_cast<long long>(smallF.lines), static_cast<long long>(smallF.pages),
        smallF.handlerMs, smallF.repaintMs);
    constexpr double kTargetMs = 3;
    constexpr double kTargetGrowth = 1.5;
    const double growth = bigF.repaintMs / smallF.repaintMs;
    std::printf("  ratio 100 MB / 100 kB: handler %.2f, with repaint %.2f (target <= %.1f)   %s\n",
                bigF.handlerMs / smallF.handlerMs, growth, kTargetGrowth,
                bench::verdict(growth <= kTargetGrowth));
    std::printf("  with repaint on 100 MB: %.3f ms (target <= %.0f ms)   %s\n", bigF.repaintMs,
                kTargetMs, bench::verdict(bigF.repaintMs <= kTargetMs));
    return 0;
}
