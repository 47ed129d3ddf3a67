#include "common/corpus.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace corpus {
namespace {

const char* kSource = "/usr/share/doc/debian/FAQ/debian-faq.ja.txt.gz";
const char* kFolder = "/tmp/zelv-bench";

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

const std::string& baseText() {
    static const std::string text = [] {
        if (!std::filesystem::exists(kSource))
            throw std::runtime_error("install debian-faq-ja (scripts/install-deps)");
        std::string t = run(std::string("zcat ") + kSource +
                            " | iconv -c -f UTF-8 -t CP932 | sed 's/$/\\r/'");
        if (t.empty()) throw std::runtime_error("empty corpus source");
        return t;
    }();
    return text;
}

std::string path(std::int64_t bytes) {
    std::filesystem::create_directories(kFolder);
    std::string p = std::string(kFolder) + "/faq-" + std::to_string(bytes) + ".txt";
    if (std::filesystem::exists(p) &&
        static_cast<std::int64_t>(std::filesystem::file_size(p)) == bytes)
        return p;
    const std::string& base = baseText();
    std::ofstream out(p + ".tmp", std::ios::binary);
    std::int64_t left = bytes;
    while (left > 0) {
        std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(base.size()));
        out.write(base.data(), n);
        left -= n;
    }
    out.close();
    std::filesystem::rename(p + ".tmp", p);
    return p;
}

double timeCommand(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int rc = std::system((command + " >/dev/null 2>&1").c_str());
    (void)rc;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::int64_t peakRss() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<std::int64_t>(u.ru_maxrss) * 1024;
}

}  // namespace corpus
