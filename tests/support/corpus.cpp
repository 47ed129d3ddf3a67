/*
 * Makes benchmark text files of an exact size and keeps them in a cache folder for later runs. A
 * request first looks for a finished file; otherwise the base text, built once per process by a
 * shell pipeline, is written repeatedly to a temporary file that is then renamed. An argument
 * check and a memory reading for the benchmark programs sit beside this.
 */
#include "corpus.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace corpus {
namespace {

const char* kSource = "/usr/share/doc/debian/FAQ/debian-faq.ja.txt.gz";

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + command);
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace

std::string folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // A relative XDG_CACHE_HOME is passed over in favour of HOME.
    if (cache && *cache == '/')
        base = cache;
    else if (home && *home)
        base = std::string(home) + "/.cache";
    else
        throw std::runtime_error("neither XDG_CACHE_HOME nor HOME is set");
    const std::string dir = base + "/zelv-bench";
    std::filesystem::create_directories(dir);
    // Replaces the mode on a folder that was already there too, not just on a new one.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return dir;
}

int checkArguments(int argc, char** argv, const char* usage,
                   std::initializer_list<const char*> flags, int positional) {
    int plain = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: %s %s\n", argv[0], usage);
            return 0;
        }
        bool known = false;
        for (const char* flag : flags) known = known || arg == flag;
        if (known) continue;
        // A leading dash ends the test before ++plain, so only plain arguments are counted. With
        // positional 1, the first gives 1 > 1 and passes, the second 2 > 1 and is refused.
        if (arg.starts_with('-') || ++plain > positional) {
            std::fprintf(stderr, "%s: unknown argument '%s'\nusage: %s %s\n", argv[0], arg.c_str(),
                         argv[0], usage);
            return 2;
        }
    }
    return -1;
}

const std::string& baseText() {
    static const std::string text = [] {
        if (!std::filesystem::exists(kSource))
            throw std::runtime_error("install debian-faq-ja (scripts/install-deps)");
        // The -c drops characters that CP932 lacks, and sed puts a CR before each LF.
        std::string t =
            run(std::string("zcat ") + kSource + " | iconv -c -f UTF-8 -t CP932 | sed 's/$/\\r/'");
        // An empty base would also keep the write loop in path from ending, since left would never
        // shrink.
        if (t.empty()) throw std::runtime_error("empty corpus source");
        return t;
    }();
    return text;
}

std::string path(std::int64_t bytes) {
    std::string p = folder() + "/faq-" + std::to_string(bytes) + ".txt";
    if (std::filesystem::exists(p) &&
        static_cast<std::int64_t>(std::filesystem::file_size(p)) == bytes)
        return p;
    const std::string& base = baseText();
    // A name of this process's own: two benchmarks making the same corpus at once each write
    // their own copy and the last rename wins.
    const std::string part = p + "." + std::to_string(::getpid()) + ".tmp";
    std::ofstream out(part, std::ios::binary);
    std::int64_t left = bytes;
    while (left > 0) {
        // For a base of 1000 bytes and a request of 2500, the writes are 1000, 1000 and 500.
        std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(base.size()));
        out.write(base.data(), n);
        left -= n;
    }
    // Buffered bytes must be written out before the file takes its final name, where another run
    // may pick it up.
    out.close();
    std::filesystem::rename(part, p);
    return p;
}

std::int64_t peakRss() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports ru_maxrss in units of 1024 bytes.
    return static_cast<std::int64_t>(u.ru_maxrss) * 1024;
}

}  // namespace corpus
