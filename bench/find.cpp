// The preview search on the 100 MB corpus with a marker only on its last line: the time of one
// press of "検索(&F)" from page 1 (Stringfind on a shown offscreen preview) against grep -c on the
// same file, in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QLabel>

#include "app/app.h"
#include "benchapp.h"
#include "corpus.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "platform/userstore.h"
#include "windows/find/stringfind.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/preview/frmpreview.h"

namespace {

using bench::median;

constexpr int kLinesPerPage = bench::kA4LinesPerPage;
constexpr int kMarginChars = bench::kA4MarginChars;

const std::string kAsciiMarker = "ZelvFindMarker";
const QString kJapaneseMarker = QStringLiteral("検索終端目印");

// The corpus with one more line holding both markers; made once beside the corpus.
std::string markedCorpus(std::int64_t bytes) {
    const std::string base = corpus::path(bytes);
    const std::string marked = base + ".find";
    const QByteArray line =
        cp932::encode(QStringLiteral("end ") + QString::fromStdString(kAsciiMarker) +
                      QLatin1Char(' ') + kJapaneseMarker);
    const std::string tail = "\r\n" + std::string(line.constData(), line.size()) + "\r\n";
    const auto want = static_cast<std::uintmax_t>(bytes) + tail.size();
    if (std::filesystem::exists(marked) && std::filesystem::file_size(marked) == want)
        return marked;
    std::filesystem::copy_file(base, marked + ".tmp",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(marked + ".tmp", std::ios::binary | std::ios::app) << tail;
    std::filesystem::rename(marked + ".tmp", marked);
    return marked;
}

struct Search {
    const char* name;
    QString text;
    bool matchCase;
    std::string grepPattern;
};

// One press from page 1, as often as asked; the median in seconds. Checks that the search ends
// on the last page with the marker selected.
double timeSearch(App& app, const Search& search, int runs, bool& ok) {
    SharedState& s = app.state;
    frmpreview& preview = app.windows.preview();
    std::vector<double> times;
    ok = true;
    for (int i = 0; i < runs; ++i) {
        app.windows.zelv().Readfileshow();
        s.editor.working = WorkingWindow::Preview;
        s.find.text = search.text;
        s.find.matchCase = search.matchCase ? 1 : 0;
        s.find.isFirst = true;
        auto t0 = std::chrono::steady_clock::now();
        Stringfind(app);
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
        const std::int64_t lastPage = (s.document.totalLines + s.linesPerPage - 1) / s.linesPerPage;
        ok = ok && s.page.number() == lastPage &&
             preview.view().selectedText().compare(search.text, Qt::CaseInsensitive) == 0;
    }
    return median(times);
}

// A fixed string: the Shift-JIS bytes of the Japanese marker hold "[" and would not parse as a
// pattern. With ignoreCase grep does the same work as the search that ignores case.
double timeGrep(const Search& search, bool ignoreCase, const std::string& path, int runs) {
    const std::string options = ignoreCase ? "-ciF" : "-cF";
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(corpus::timeCommand("grep " + options + " '" + search.grepPattern + "' '" +
                                            path + "'"));
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int end = corpus::checkArguments(argc, argv, "(no arguments)"); end >= 0) return end;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);

    const std::string path = markedCorpus(100'000'000);
    bench::BenchApp run;
    App& app = run.app;
    bench::loadA4(app.state, path);
    app.windows.preview().show();
    QApplication::processEvents();
    std::printf("preview search, 100 MB corpus + marker line: %lld lines, %lld pages\n",
                static_cast<long long>(app.state.document.totalLines),
                static_cast<long long>((app.state.document.totalLines + kLinesPerPage - 1) /
                                       kLinesPerPage));

    const QByteArray jp = cp932::encode(kJapaneseMarker);
    const Search searches[] = {
        {"ASCII marker, case ignored (the default)", QString::fromStdString(kAsciiMarker), false,
         kAsciiMarker},
        {"ASCII marker, case matched", QString::fromStdString(kAsciiMarker), true, kAsciiMarker},
        {"Japanese marker", kJapaneseMarker, true, std::string(jp.constData(), jp.size())},
        {"Japanese marker, case ignored", kJapaneseMarker, false,
         std::string(jp.constData(), jp.size())},
    };
    constexpr int kRuns = 7;
    for (const Search& search : searches) {
        bool ok = false;
        const double ours = timeSearch(app, search, kRuns, ok);
        const double grep = timeGrep(search, false, path, kRuns);
        std::printf("%-40s zelv %6.1f ms   grep -cF %6.1f ms  ratio %.2f", search.name, ours * 1000,
                    grep * 1000, ours / grep);
        if (!search.matchCase) {
            const double grepIgnoring = timeGrep(search, true, path, kRuns);
            std::printf("   grep -ciF %6.1f ms  ratio %.2f", grepIgnoring * 1000,
                        ours / grepIgnoring);
        }
        std::printf("%s\n", ok ? "" : "   (WRONG END STATE)");
    }
    return 0;
}
