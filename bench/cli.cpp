// The programs without a window, whole processes, against paps on the same text:
//   - zelv-print -o of real Japanese documents of about 300 and 3,000 pages ("Ａ４縦", 10 mm,
//     Gothic), start to the PDF file in place, against paps turning the same text (UTF-8) into
//     PostScript; target: at least 5 x paps's pages per second;
//   - eight zelvtopdf filters at once on a 300-page job each, as a print server runs them,
//     against eight paps runs at once; target: at least 5 x their pages per second;
//   - the filter's peak memory on 300 and on 3,000 pages, and when its first PDF bytes come out
//     against its whole run (the job streams: memory flat, output before the last page).
// Each peer is started directly, in a private folder of the run's own.
//
//   bench_cli [PAGES]     (default: 300 and 3000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "corpus.h"
#include "peers.h"

extern char** environ;

namespace {

// The FAQ as Ａ４縦 at 10 mm prints it: about this many bytes of the file to a page.
constexpr std::int64_t kBytesPerPage = 2900;
constexpr int kConcurrent = 8;
constexpr int kRuns = 3;

const std::string kBuild = ZELV_BINARY_DIR;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A process started directly, its output to a file (or /dev/null), its standard error kept
// apart; what wait4 tells of it.
struct Child {
    pid_t pid = -1;
    int readFd = -1;  // its standard output, when watched
};

Child start(const std::vector<std::string>& argv, const std::string& out, bool watch = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (watch && ::pipe(pipeFds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Child c;
    if (posix_spawnp(&c.pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (watch) {
        ::close(pipeFds[1]);
        c.readFd = pipeFds[0];
    }
    return c;
}

// Waits for the child: its peak memory in bytes; ends the benchmark when it failed.
long finish(const Child& c, const char* what) {
    int status = 0;
    rusage usage{};
    ::wait4(c.pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", what, status);
        std::exit(1);
    }
    return usage.ru_maxrss * 1024L;
}

std::int64_t pdfPages(const std::string& pdf) {
    const std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
    long long n = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lld", &n) != 1) n = 0;
        pclose(p);
    }
    return n;
}

std::int64_t psPages(const std::string& ps) {
    std::ifstream in(ps);
    std::string line;
    std::int64_t pages = 0;
    while (std::getline(in, line))
        if (line.rfind("%%Page:", 0) == 0) ++pages;
    return pages;
}

template <class F>
double medianSeconds(F f) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) runs.push_back(f());
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

std::vector<std::string> zelvPrintArgs(const std::string& text, const std::string& pdf) {
    return {kBuild + "/zelv-print", "--paper=A4", "--portrait", "--margin=10", "--lines=0",
            "--font=gothic",        "-o",         pdf,          text};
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
    const std::string cmd =
        "iconv -c -f CP932 -t UTF-8 '" + sjis + "' 2>/dev/null | tr -d '\\r' > '" + utf8 + "'";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "iconv failed\n");
        std::exit(1);
    }
    return {sjis, utf8};
}

bool measureZelvPrint(const bench::PrivateFolder& folder, std::int64_t pages) {
    const auto [sjis, utf8] = texts(folder, pages);
    const std::string pdf = folder.file("zelv-print.pdf");
    const double ours = medianSeconds([&] {
        const double t0 = now();
        finish(start(zelvPrintArgs(sjis, pdf), "/dev/null"), "zelv-print");
        return now() - t0;
    });
    const std::int64_t ourPages = pdfPages(pdf);
    const std::string ps = folder.file("paps.ps");
    const double theirs = medianSeconds([&] {
        const double t0 = now();
        finish(start(papsArgs(utf8), ps), "paps");
        return now() - t0;
    });
    const std::int64_t theirPages = psPages(ps);
    std::printf(
        "zelv-print -o: %lld pages in %.3f s = %.1f pages/s; paps: %lld pages in %.3f s "
        "= %.1f pages/s (median of %d)\n",
        static_cast<long long>(ourPages), ours, ourPages / ours, static_cast<long long>(theirPages),
        theirs, theirPages / theirs, kRuns);
    const std::string what = "zelv-print -o, " + std::to_string(pages) + " pages, s/page";
    return bench::reportRatio(what.c_str(), ours / ourPages, "paps", theirs / theirPages, 0.2,
                              "ms/page");
}

bool measureConcurrentFilters(const bench::PrivateFolder& folder, std::int64_t pages) {
    const auto [sjis, utf8] = texts(folder, pages);
    const std::string pdf = folder.file("filter-0.pdf");
    const double ours = medianSeconds([&] {
        const double t0 = now();
        std::vector<Child> children;
        for (int i = 0; i < kConcurrent; ++i)
            children.push_back(
                start(filterArgs(sjis), folder.file("filter-" + std::to_string(i) + ".pdf")));
        for (const Child& c : children) finish(c, "zelvtopdf");
        return now() - t0;
    });
    const std::int64_t ourPages = kConcurrent * pdfPages(pdf);
    const double theirs = medianSeconds([&] {
        const double t0 = now();
        std::vector<Child> children;
        for (int i = 0; i < kConcurrent; ++i)
            children.push_back(
                start(papsArgs(utf8), folder.file("paps-" + std::to_string(i) + ".ps")));
        for (const Child& c : children) finish(c, "paps");
        return now() - t0;
    });
    const std::int64_t theirPages = kConcurrent * psPages(folder.file("paps-0.ps"));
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
    const double t0 = now();
    Child c = start(filterArgs(sjis), "", true);
    std::vector<char> buffer(1 << 16);
    std::int64_t got = 0;
    double first = -1;
    for (;;) {
        const ssize_t n = ::read(c.readFd, buffer.data(), buffer.size());
        if (n <= 0) break;
        got += n;
        if (first < 0 && got >= 65536) first = now() - t0;
    }
    ::close(c.readFd);
    const long peak = finish(c, "zelvtopdf");
    const double total = now() - t0;
    std::printf(
        "zelvtopdf, %lld pages: peak memory %.1f MB (text %.1f MB), first 64 kB of PDF "
        "after %.3f s of %.3f s, %lld bytes\n",
        static_cast<long long>(pages), peak / 1e6, pages * kBytesPerPage / 1e6, first, total,
        static_cast<long long>(got));
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "[PAGES]", {}, 1); end >= 0) return end;
    // No CUPS destination may take part, and no display.
    setenv("CUPS_SERVER", (corpus::folder() + "/no-cups.sock").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const bench::PrivateFolder folder;
    std::vector<std::int64_t> sizes{300, 3000};
    if (argc > 1) sizes = {std::atoll(argv[1])};
    bool met = true;
    for (std::int64_t pages : sizes) met = measureZelvPrint(folder, pages) && met;
    met = measureConcurrentFilters(folder, sizes.front()) && met;
    for (std::int64_t pages : sizes) measureStreaming(folder, pages);
    std::printf("targets: zelv-print and the eight filters >= 5 x paps's pages per second: %s\n",
                met ? "MET" : "MISSED");
    return 0;
}
