// Loading speed and memory: a 100 MB and a 1 GB Shift-JIS corpus read into the line store and
// wrapped at 87 bytes (Ａ４縦, margin 10 mm), against copying the same bytes from the same cached
// file into fresh memory (malloc and read, in this process) and `wc -l` on it, in the same run.
// Targets: at least 2 x the copy's speed and 2 GB/s; the peak resident memory of one load (in a
// fresh process) at most 1.1 x the file + 40 MB.
//
//   build/bench/bench_load [MB ...]        sizes in megabytes (default: 100 1000)
//   build/bench/bench_load --rss MB        one load in this process; prints its peak resident bytes

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "benchapp.h"
#include "corpus.h"
#include "document/linereader.h"
#include "document/linestore.h"
#include "peers.h"

namespace {

using bench::median;

constexpr int kWidth = 87;
constexpr double kTargetCopyRatio = 2;
constexpr double kTargetMbps = 2000;

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int openCorpus(const std::string& path, std::int64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    struct stat st {};
    ::fstat(fd, &st);
    size = st.st_size;
    return fd;
}

// Seconds of one load; the stored lines in `lines`.
double loadOnce(const std::string& path, LineStore& store, std::int64_t* lines = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t size = 0;
    const int fd = openCorpus(path, size);
    ReadOptions options;
    options.width = kWidth;
    const ReadResult r = readLines(fd, size, store, options);
    ::close(fd);
    const double s = since(start);
    if (r.status != ReadResult::Status::Done) {
        std::fprintf(stderr, "read failed (%d)\n", r.error);
        std::exit(1);
    }
    if (lines) *lines = store.size();
    return s;
}

// Seconds of the plain copy: the file's bytes read into memory just taken from the system.
double copyOnce(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t size = 0;
    const int fd = openCorpus(path, size);
    auto* buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
    std::int64_t have = 0;
    while (have < size) {
        const ssize_t got = ::read(fd, buf + have, static_cast<std::size_t>(size - have));
        if (got <= 0) break;
        have += got;
    }
    ::close(fd);
    // The bytes are used, so that nothing of the copy can be left out.
    volatile char last = have > 0 ? buf[have - 1] : 0;
    (void)last;
    std::free(buf);
    const double s = since(start);
    if (have != size) {
        std::fprintf(stderr, "short read of %s\n", path.c_str());
        std::exit(1);
    }
    return s;
}

std::string selfPath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "bench_load";
    buf[n] = '\0';
    return buf;
}

std::int64_t bytesOf(const char* megabytes) {
    return static_cast<std::int64_t>(std::atof(megabytes) * 1e6);
}

// Peak memory of one load, in a fresh process so that earlier runs do not count.
std::int64_t childPeakRss(std::int64_t bytes) {
    const std::string out =
        bench::programOutput({selfPath(), "--rss", std::to_string(bytes / 1e6)});
    return out.empty() ? -1 : std::atoll(out.c_str());
}

// Measures one size; true when every target is met.
bool measure(std::int64_t bytes) {
    const std::string path = corpus::path(bytes);
    const int runs = bytes > 300'000'000 ? 5 : 9;
    std::int64_t lines = 0;
    {
        LineStore warm;  // also brings the file into the page cache
        loadOnce(path, warm, &lines);
    }
    copyOnce(path);
    std::vector<double> loads, copies, wc;
    // Taken in turns, so that the machine's ups and downs fall on all three alike.
    for (int i = 0; i < runs; ++i) {
        copies.push_back(copyOnce(path));
        {
            LineStore store;
            loads.push_back(loadOnce(path, store));
        }
        wc.push_back(bench::runProgram({"wc", "-l"}, path).seconds);
    }
    const double load = median(loads), copy = median(copies), wcTime = median(wc);
    const double mbps = bytes / load / 1e6;
    const std::int64_t rss = childPeakRss(bytes);
    const double rssLimit = 1.1 * bytes + 40e6;
    const bool copyMet = copy / load >= kTargetCopyRatio;
    const bool speedMet = mbps >= kTargetMbps;
    const bool memoryMet = rss >= 0 && rss <= rssLimit;

    std::printf("corpus          %s (%lld bytes, %lld stored lines at %d bytes), median of %d\n",
                path.c_str(), static_cast<long long>(bytes), static_cast<long long>(lines), kWidth,
                runs);
    std::printf("load            %8.1f ms = %6.0f MB/s\n", load * 1e3, mbps);
    std::printf("copy to fresh   %8.1f ms = %6.0f MB/s   (malloc + read of the same cached file)\n",
                copy * 1e3, bytes / copy / 1e6);
    std::printf("wc -l           %8.1f ms = %6.0f MB/s\n", wcTime * 1e3, bytes / wcTime / 1e6);
    std::printf("speed / copy    %8.2f x   (target >= %.0f x)   %s\n", copy / load,
                kTargetCopyRatio, bench::verdict(copyMet));
    std::printf("speed           %8.0f MB/s (target >= %.0f MB/s) %s\n", mbps, kTargetMbps,
                bench::verdict(speedMet));
    std::printf(
        "peak RSS        %8.1f MB of one load (target <= %.1f MB = 1.1 x file + 40 MB) %s\n\n",
        rss / 1e6, rssLimit / 1e6, bench::verdict(memoryMet));
    return copyMet && speedMet && memoryMet;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "[MB ...] | --rss MB", {"--rss"}, 8);
        end >= 0)
        return end;
    if (std::strcmp(argv[argc > 1 ? 1 : 0], "--rss") == 0) {
        if (argc != 3) {
            std::fprintf(stderr, "usage: %s --rss MB\n", argv[0]);
            return 2;
        }
        LineStore store;
        loadOnce(corpus::path(bytesOf(argv[2])), store);
        std::printf("%lld\n", static_cast<long long>(corpus::peakRss()));
        return 0;
    }
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(bytesOf(argv[i]));
    if (sizes.empty()) sizes = {100'000'000, 1'000'000'000};
    bool met = true;
    for (std::int64_t bytes : sizes) {
        if (bytes <= 0) {
            std::fprintf(stderr, "%s: a size is a positive number of megabytes\n", argv[0]);
            return 2;
        }
        met = measure(bytes) && met;
    }
    std::printf("result          %s\n", met ? "every target MET" : "a target MISSED");
    return 0;
}
