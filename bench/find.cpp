// The preview search on the 100 MB corpus with a marker only on its last line: the time of one
// search step from page 1 (nextMatch over the document, as a press of "検索(&F)" runs it, without
// the window) against `grep -cF` on the same file and `memmem` over the same stored bytes, in the
// same run.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "benchapp.h"
#include "corpus.h"
#include "peers.h"
#include "platform/cp932.h"
#include "search/nextmatch.h"
#include "state/pagecursor.h"
#include "state/sharedstate.h"

namespace {

using bench::median;

const std::string kAsciiMarker = "ZelvFindMarker";
const QString kJapaneseMarker = QStringLiteral("検索終端目印");

// The corpus with one more line holding both markers, in the run's own folder.
std::string markedCorpus(std::int64_t bytes, const bench::PrivateFolder& folder) {
    const std::string marked = folder.file("find.txt");
    const QByteArray line =
        cp932::encode(QStringLiteral("end ") + QString::fromStdString(kAsciiMarker) +
                      QLatin1Char(' ') + kJapaneseMarker);
    std::filesystem::copy_file(corpus::path(bytes), marked);
    std::ofstream(marked, std::ios::binary | std::ios::app)
        << "\r\n"
        << std::string(line.constData(), static_cast<size_t>(line.size())) << "\r\n";
    return marked;
}

struct Search {
    const char* name;
    QString text;
    bool matchCase;
    std::string bytes;  // what grep and memmem look for
};

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One search step from page 1, as often as asked; the median in seconds. Checks that the search
// ends on the last page with the marker found.
double timeSearch(const SharedState& s, const Search& search, int runs, bool& ok) {
    FindState find;
    find.text = search.text;
    find.matchCase = search.matchCase;
    std::vector<double> times;
    ok = true;
    for (int i = 0; i < runs; ++i) {
        PageCursor page;
        page.first(s.linesPerPage);
        const auto t0 = std::chrono::steady_clock::now();
        const std::optional<Match> m = nextMatch(s.document, page, s.linesPerPage, find, 0);
        times.push_back(seconds(t0));
        const std::int64_t lastPage = pageCount(s.document.totalLines, s.linesPerPage);
        ok = ok && m && page.number() == lastPage &&
             searchedPageText(s.document, page, s.linesPerPage)
                     .mid(m->offset, m->length)
                     .compare(search.text, Qt::CaseInsensitive) == 0;
    }
    return median(times);
}

// memmem over the stored bytes of every line, as one block (the lines lie end to end).
double timeMemmem(const Document& d, const std::string& needle, int runs) {
    const std::string_view first = d.store.bytes(0);
    const std::string_view last = d.store.bytes(d.totalLines - 1);
    const size_t size = static_cast<size_t>(last.data() + last.size() - first.data());
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const void* hit = memmem(first.data(), size, needle.data(), needle.size());
        times.push_back(seconds(t0));
        if (!hit) throw std::runtime_error("memmem did not find the marker");
    }
    return median(times);
}

// A fixed string: the Shift-JIS bytes of the Japanese marker hold "[" and would not parse as a
// pattern. grep is started directly, as the user would start it.
double timeGrep(const char* options, const Search& search, const std::string& path, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(bench::timeProgram({"grep", options, "--", search.bytes, path}));
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "(no arguments)"); end >= 0) return end;
    const bench::PrivateFolder folder;
    const std::string path = markedCorpus(100'000'000, folder);
    SharedState state;
    bench::loadA4(state, path);
    std::printf("preview search, 100 MB corpus + marker line: %lld lines, %lld pages\n",
                static_cast<long long>(state.document.totalLines),
                static_cast<long long>(pageCount(state.document.totalLines, state.linesPerPage)));

    const QByteArray jp = cp932::encode(kJapaneseMarker);
    const std::string jpBytes(jp.constData(), static_cast<size_t>(jp.size()));
    const Search searches[] = {
        {"ASCII marker, case ignored (the default)", QString::fromStdString(kAsciiMarker), false,
         kAsciiMarker},
        {"ASCII marker, case matched", QString::fromStdString(kAsciiMarker), true, kAsciiMarker},
        {"Japanese marker", kJapaneseMarker, true, jpBytes},
        {"Japanese marker, case ignored", kJapaneseMarker, false, jpBytes},
    };
    constexpr int kRuns = 7;
    bool all = true;
    for (const Search& search : searches) {
        bool ok = false;
        const double ours = timeSearch(state, search, kRuns, ok);
        const double grep = timeGrep("-cF", search, path, kRuns);
        const double mem = timeMemmem(state.document, search.bytes, kRuns);
        std::printf("%s%s\n", search.name, ok ? "" : "   (WRONG END STATE)");
        all = bench::reportRatio("  search vs grep -cF", ours, "grep -cF", grep, 0.5) && all;
        all = bench::reportRatio("  search vs memmem", ours, "memmem", mem, 1.5) && all;
        if (!search.matchCase) {
            const double grepIgnoring = timeGrep("-ciF", search, path, kRuns);
            std::printf("  (grep -ciF, the same work as ignoring case: %.2f ms, ratio %.2f)\n",
                        grepIgnoring * 1000, ours / grepIgnoring);
        }
        all = all && ok;
    }
    std::printf("preview search: %s\n", all ? "MET" : "MISSED");
    return 0;
}
