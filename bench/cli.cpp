// The programs without a window, whole processes, against paps on the same text:
//   - zelv-print -o of real Japanese documents of about 300 and 3,000 pages ("Ａ４縦", 10 mm,
//     Gothic), start to the PDF file in place, against paps turning the same text (UTF-8) into
//     PostScript; target: at least 5 x paps's pages per second;
//   - eight zelvtopdf filters at once on a 300-page job each, as a print server runs them,
//     against eight paps runs at once; target: at least 5 x their pages per second;
//   - the filter's peak memory on 300 and on 3,000 pages, and when its first PDF bytes come out
//     against its whole run (the job streams: memory flat, output before the last page).
// Every program, ours and the peers, is started directly (no shell between, whose own start
// would count); what they write goes to a private temporary folder, removed at the end. Each
// figure is printed with paps's from the same run (their runs taken in turn, ours then paps's),
// the ratio, the target and MET or MISSED.
//
//   bench_cli [PAGES]     (default: 300 and 3000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

#include "corpus.h"
#include "peers.h"
#include "platform/cp932.h"

namespace {

// The FAQ as Ａ４縦 at 10 mm prints it: about this many bytes of the file to a page.
constexpr std::int64_t kBytesPerPage = 2900;
constexpr int kConcurrent = 8;
constexpr int kRuns = 3;

const std::string kBuild = ZELV_BINARY_DIR;

// Ends the benchmark when a program it times failed: a figure of a failed run means nothing.
bench::ProgramRun checked(const bench::ProgramRun& run, const char* what) {
    if (!run.ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
    return run;
}

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Ours and the peer's runs taken in turn, so that both see the same moments of a shared,
// drifting machine: the median of each.
template <class Ours, class Theirs>
std::pair<double, double> medianSecondsInTurn(Ours ours, Theirs theirs) {
    std::vector<double> a, b;
    for (int i = 0; i < kRuns; ++i) {
        a.push_back(ours());
        b.push_back(theirs());
    }
    return {median(std::move(a)), median(std::move(b))};
}

// zelv-print outside an install reads the Zelv.dat beside it, and a run of the window may
// have left one in the build folder with page numbers or small print on: the benchmark runs
// a copy of the built program from the private folder, where there is none.
std::string zelvPrintCopy(const bench::PrivateFolder& folder) {
    const std::string copy = folder.file("zelv-print");
    std::error_code error;
    if (!std::filesystem::exists(copy) &&
        !std::filesystem::copy_file(kBuild + "/zelv-print", copy, error)) {
        std::fprintf(stderr, "cannot copy zelv-print: %s\n", error.message().c_str());
        std::exit(1);
    }
    return copy;
}

std::vector<std::string> zelvPrintArgs(const bench::PrivateFolder& folder, const std::string& text,
                                       const std::string& pdf) {
    return {zelvPrintCopy(folder), "--paper=A4", "--portrait", "--margin=10", "--lines=0",
            "--font=gothic",       "-o",         pdf,          text};
}

std::vector<std::string> filterArgs(const std::string& text) {
    return {kBuild + "/zelvtopdf", "1", "bench", "faq.txt", "1", "zelv-margin=10", text};
}

std::vector<std::string> papsArgs(const std::string& utf8) {
    return {"paps", "--font=IPAGothic 12", utf8};
}

// The corpus of about `pages` pages, in code page 932 and as UTF-8 for paps.
std::pair<std::string, std::string> texts(const bench::PrivateFolder& folder, std::int64_t pages) {
    const std::string sjis = corpus::path(pages * kBytesPerPage);
    const std::string utf8 = folder.file("faq-" + std::to_string(pages) + ".utf8");
    // Converted here as bench_print does: iconv stops with a failure on the character the
    // corpus's last line may have cut in half.
    std::ifstream in(sjis, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::erase(bytes, '\r');
    const QByteArray text = cp932::decode(std::string_view(bytes)).toUtf8();
    std::ofstream out(utf8, std::ios::binary);
    if (!in.is_open() || !out.write(text.constData(), text.size())) {
        std::fprintf(stderr, "cannot write %s\n", utf8.c_str());
        std::exit(1);
    }
    return {sjis, utf8};
}

bool measureZelvPrint(const bench::PrivateFolder& folder, std::int64_t pages) {
    const auto [sjis, utf8] = texts(folder, pages);
    const std::string pdf = folder.file("zelv-print.pdf");
    const std::string ps = folder.file("paps.ps");
    const auto [ours, theirs] = medianSecondsInTurn(
        [&] {
            return checked(bench::runProgram(zelvPrintArgs(folder, sjis, pdf)), "zelv-print")
                .seconds;
        },
        [&] { return checked(bench::runProgram(papsArgs(utf8), {}, ps), "paps").seconds; });
    const std::int64_t ourPages = bench::pdfPages(pdf);
    const std::int64_t theirPages = bench::postscriptPages(ps);
    if (ourPages <= 0 || theirPages <= 0) {
        std::fprintf(stderr, "no pages came out\n");
        std::exit(1);
    }
    std::printf(
        "zelv-print -o: %lld pages in %.3f s = %.1f pages/s; paps: %lld pages in %.3f s "
        "= %.1f pages/s (median of %d, taken in turn)\n",
        static_cast<long long>(ourPages), ours, ourPages / ours, static_cast<long long>(theirPages),
        theirs, theirPages / theirs, kRuns);
    const std::string what = "zelv-print -o, " + std::to_string(pages) + " pages, s/page";
    return bench::reportRatio(what.c_str(), ours / ourPages, "paps", theirs / theirPages, 0.2,
                              "ms/page");
}

bool measureConcurrentFilters(const bench::PrivateFolder& folder, std::int64_t pages) {
    const auto [sjis, utf8] = texts(folder, pages);
    const std::string pdf = folder.file("filter-0.pdf");
    std::vector<std::vector<std::string>> filters, papses;
    std::vector<std::string> pdfs, pses;
    for (int i = 0; i < kConcurrent; ++i) {
        filters.push_back(filterArgs(sjis));
        pdfs.push_back(folder.file("filter-" + std::to_string(i) + ".pdf"));
        papses.push_back(papsArgs(utf8));
        pses.push_back(folder.file("paps-" + std::to_string(i) + ".ps"));
    }
    const auto [ours, theirs] = medianSecondsInTurn(
        [&] { return checked(bench::runTogether(filters, pdfs), "zelvtopdf").seconds; },
        [&] { return checked(bench::runTogether(papses, pses), "paps").seconds; });
    const std::int64_t ourPages = kConcurrent * bench::pdfPages(pdf);
    const std::int64_t theirPages = kConcurrent * bench::postscriptPages(folder.file("paps-0.ps"));
    if (ourPages <= 0 || theirPages <= 0) {
        std::fprintf(stderr, "no pages came out\n");
        std::exit(1);
    }
    std::printf(
        "%d zelvtopdf at once: %lld pages in %.3f s = %.1f pages/s; %d paps at once: %lld "
        "pages in %.3f s = %.1f pages/s\n",
        kConcurrent, static_cast<long long>(ourPages), ours, ourPages / ours, kConcurrent,
        static_cast<long long>(theirPages), theirs, theirPages / theirs);
    const std::string what = "8 filters at once, " + std::to_string(pages) + " pages, s/page";
    return bench::reportRatio(what.c_str(), ours / ourPages, "8 x paps", theirs / theirPages, 0.2,
                              "ms/page");
}

// One filter run watched: its peak memory and when its first 64 kB of PDF came out.
void measureStreaming(const bench::PrivateFolder& folder, std::int64_t pages) {
    const auto [sjis, utf8] = texts(folder, pages);
    (void)utf8;
    std::int64_t got = 0;
    double first = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const bench::ProgramRun run =
        checked(bench::runReading(filterArgs(sjis),
                                  [&](std::string_view piece) {
                                      got += static_cast<std::int64_t>(piece.size());
                                      if (first < 0 && got >= 65536)
                                          first = std::chrono::duration<double>(
                                                      std::chrono::steady_clock::now() - t0)
                                                      .count();
                                  }),
                "zelvtopdf");
    const double peak = static_cast<double>(run.peakBytes);
    const double total = run.seconds;
    std::printf(
        "zelvtopdf, %lld pages: peak memory %.1f MB (text %.1f MB), first 64 kB of PDF "
        "after %.3f s of %.3f s, %lld bytes\n",
        static_cast<long long>(pages), peak / 1e6, pages * kBytesPerPage / 1e6, first, total,
        static_cast<long long>(got));
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "[PAGES]", {}, 1); end >= 0) return end;
    std::vector<std::int64_t> sizes{300, 3000};
    if (argc > 1) sizes = {std::atoll(argv[1])};
    if (sizes.front() <= 0) {
        std::fprintf(stderr, "%s: a page count is a positive number\n", argv[0]);
        return 2;
    }
    const bench::PrivateFolder folder;
    // No CUPS destination may take part, and no display.
    setenv("CUPS_SERVER", folder.file("no-cups.sock").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    bool met = true;
    for (std::int64_t pages : sizes) met = measureZelvPrint(folder, pages) && met;
    met = measureConcurrentFilters(folder, sizes.front()) && met;
    for (std::int64_t pages : sizes) measureStreaming(folder, pages);
    std::printf("targets: zelv-print and the eight filters >= 5 x paps's pages per second: %s\n",
                bench::verdict(met));
    return 0;
}
