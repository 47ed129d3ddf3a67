// The editor's open of large and odd files ("編集", big-file question answered OK): the time
// until the window is shown and laid out, and the peak resident memory of the process, one
// process per file. Files the edit box cannot lay out in reasonable time are refused; the
// figure then is the time to say so.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QTextEdit>

#include "app/app.h"
#include "benchapp.h"
#include "corpus.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"

namespace {

struct Case {
    const char* name;
    std::string (*make)();
};

// A file of `bytes` copies of one byte, made once in the cache folder.
std::string filled(const char* name, std::int64_t bytes, char c) {
    const std::string path = corpus::folder() + "/" + name;
    if (std::filesystem::exists(path) &&
        std::filesystem::file_size(path) == static_cast<std::uintmax_t>(bytes))
        return path;
    std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(bytes), c);
    return path;
}

const Case kCases[] = {
    {"1.2 MB Japanese text (short lines)", [] { return corpus::path(1'200'000); }},
    {"10 MB Japanese text (short lines)", [] { return corpus::path(10'000'000); }},
    {"1.2 MB, one line without a break", [] { return filled("oneline-1.2M.txt", 1'200'000, 'a'); }},
    {"20 MB of CRs", [] { return filled("crs-20M.txt", 20'000'000, '\r'); }},
    {"500 MB, one line", [] { return filled("oneline-500M.txt", 500'000'000, 'a'); }},
};

int runCase(int index, int argc, char** argv) {
    const std::string path = kCases[index].make();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    setUpJapanese(qapp);
    bench::BenchApp run;
    frmzelv& main = run.app.windows.zelv();
    main.cmbrecentfiles->setEditText(QString::fromStdString(path));
    // The read and decode alone, for comparison (the file is in the page cache afterwards too).
    const auto readStart = std::chrono::steady_clock::now();
    readPlainTextFile(QString::fromStdString(path), nullptr);
    const double readSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
    const auto start = std::chrono::steady_clock::now();
    main.cmdedit_Click();
    const bool shown = run.app.windows.hasEdit() && run.app.windows.edit().isVisible();
    if (shown) {
        // Laid out: the box knows its full height.
        run.app.windows.edit().rchtext->document()->size();
        QApplication::processEvents();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-40s %-8s %7.3f s (read and decode %.3f s)  peak %6lld MB (file %lld MB)\n",
                kCases[index].name, shown ? "opened" : "refused", seconds, readSeconds,
                static_cast<long long>(corpus::peakRss() >> 20),
                static_cast<long long>(std::filesystem::file_size(path) >> 20));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--case") return runCase(std::atoi(argv[2]), 1, argv);
    if (const int end = corpus::checkArguments(argc, argv, "(no arguments)"); end >= 0) return end;
    std::printf(
        "editor open (編集, big-file question OK): time to shown and laid out, peak memory\n");
    std::fflush(stdout);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const std::string command = std::string(argv[0]) + " --case " + std::to_string(i);
        if (std::system(command.c_str()) != 0) std::printf("  %s: failed\n", kCases[i].name);
    }
    return 0;
}
