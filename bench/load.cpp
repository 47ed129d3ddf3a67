// Loading speed and memory: a 100 MB Shift-JIS corpus read into the line store and wrapped at
// 87 bytes (Ａ４縦, margin 10 mm), against `wc -l` on the same cached file.
//
//   build/bench/bench_load           speed (median of runs), peak memory of one load, wc -l
//   build/bench/bench_load --rss     one load in this process; prints its peak resident bytes

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "corpus.h"
#include "document/linereader.h"
#include "document/linestore.h"

namespace {

constexpr std::int64_t kBytes = 100'000'000;
constexpr int kWidth = 87;
constexpr int kRuns = 9;

struct Load {
    double seconds;
    std::int64_t lines;
};

Load loadOnce(const std::string& path, LineStore& store) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    struct stat st {};
    ::fstat(fd, &st);
    ReadOptions options;
    options.width = kWidth;
    const ReadResult r = readLines(fd, st.st_size, store, options);
    ::close(fd);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.status != ReadResult::Status::Done) {
        std::fprintf(stderr, "read failed (%d)\n", r.error);
        std::exit(1);
    }
    return {s, store.size()};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string selfPath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "bench_load";
    buf[n] = '\0';
    return buf;
}

// Peak memory of one load, in a fresh process so that earlier runs do not count.
std::int64_t childPeakRss() {
    const std::string command = "'" + selfPath() + "' --rss";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    long long rss = -1;
    if (std::fscanf(p, "%lld", &rss) != 1) rss = -1;
    ::pclose(p);
    return rss;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "[--rss]", {"--rss"}); end >= 0)
        return end;
    const std::string path = corpus::path(kBytes);
    if (argc > 1 && std::strcmp(argv[1], "--rss") == 0) {
        LineStore store;
        loadOnce(path, store);
        std::printf("%lld\n", static_cast<long long>(corpus::peakRss()));
        return 0;
    }

    LineStore warm;
    const Load first = loadOnce(path, warm);  // also brings the file into the page cache
    warm.clear();

    std::vector<double> loads;
    for (int i = 0; i < kRuns; ++i) {
        LineStore store;
        loads.push_back(loadOnce(path, store).seconds);
    }
    std::vector<double> wc;
    for (int i = 0; i < kRuns; ++i) wc.push_back(corpus::timeCommand("wc -l < '" + path + "'"));

    const double load = median(loads);
    const double wcTime = median(wc);
    const double mbps = kBytes / load / 1e6;
    const std::int64_t rss = childPeakRss();
    // The figures the design asks for.
    constexpr double kTargetMbps = 1500;
    const double rssLimit = 1.1 * kBytes + 40e6;

    std::printf("corpus          %s (%lld bytes, %lld stored lines at %d bytes)\n", path.c_str(),
                static_cast<long long>(kBytes), static_cast<long long>(first.lines), kWidth);
    std::printf("load            %.1f ms median of %d  =  %.0f MB/s   (target >= %.0f MB/s)\n",
                load * 1e3, kRuns, mbps, kTargetMbps);
    std::printf("wc -l           %.1f ms median of %d  =  %.0f MB/s\n", wcTime * 1e3, kRuns,
                kBytes / wcTime / 1e6);
    std::printf("ratio           load / wc -l = %.2f\n", load / wcTime);
    std::printf("peak RSS        %.1f MB of one load   (target <= %.1f MB = 1.1 x file + 40 MB)\n",
                rss / 1e6, rssLimit / 1e6);
    std::printf("result          speed %s, memory %s\n", mbps >= kTargetMbps ? "met" : "MISSED",
                rss >= 0 && rss <= rssLimit ? "met" : "MISSED");
    return 0;
}
