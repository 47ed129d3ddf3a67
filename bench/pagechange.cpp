// Next page in the preview on the 100 MB corpus and on a small document: the median time of one
// press on the shown window, the handler alone and the handler plus the repaint. A page change must
// not grow with the document.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>

#include "common/corpus.h"
#include "platform/clipboard.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "platform/userstore.h"
#include "state/app.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/preview/frmpreview.h"

namespace {

class QuietDialogs : public Dialogs {
public:
    MsgResult message(const QString&, MsgButtons, MsgIcon, const QString&) override {
        return MsgResult::Ok;
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

class NullPrinter : public Printer {
public:
    int paperSize() const override { return kPaperA4; }
    void setPaperSize(int) override {}
    int orientation() const override { return kPortrait; }
    void setOrientation(int) override {}
    QString fontName() const override { return {}; }
    void setFontName(const QString&) override {}
    double fontSize() const override { return 12; }
    void setFontSize(double) override {}
    int currentX() const override { return 0; }
    void setCurrentX(int) override {}
    void setCurrentY(int) override {}
    void printLine(const QString&) override {}
    void printEmptyLine() override {}
    void printTextBlock(const QString&) override {}
    int pageWidth() const override { return 11906; }
    void endDoc() override {}
    void killDoc() override {}
};

class NullClipboard : public Clipboard {
public:
    QString text() const override { return {}; }
    void clear() override {}
    void setText(const QString&) override {}
};

class NullUserStore : public UserStore {
public:
    QString get(const QString&, const QString&, const QString&) const override { return {}; }
    void set(const QString&, const QString&, const QString&, const QString&) override {}
};

class BenchProgramInfo : public ProgramInfo {
public:
    QString programDir() const override { return QStringLiteral("/tmp/zelv-bench"); }
    QString programFileName() const override { return QStringLiteral("zelv"); }
    QString commandLine() const override { return {}; }
    QString versionComment() const override { return kVersionComment; }
};

class NullEventPump : public EventPump {
public:
    void processEvents() override {}
    void quit() override {}
};

constexpr int kWidthBytes = 87;
constexpr int kLinesPerPage = 66;
constexpr int kMarginChars = 5;

// Lines at CR LF (or a lone LF or CR), cut into pieces of at most kWidthBytes bytes without
// splitting a two-byte character: what a load at A4 portrait stores.
void fillStore(SharedState& s, const std::string& bytes) {
    s.lineStore.reset(static_cast<std::int64_t>(bytes.size()) / 10,
                      static_cast<std::int64_t>(bytes.size()));
    std::string_view rest(bytes);
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        do {
            size_t cut = 0;
            while (cut < line.size()) {
                size_t w = cp932::isLeadByte(static_cast<unsigned char>(line[cut])) ? 2 : 1;
                if (cut + w > kWidthBytes) break;
                cut += w;
            }
            s.lineStore.append(line.substr(0, cut));
            line.remove_prefix(std::min(cut, line.size()));
        } while (!line.empty());
        if (end == std::string_view::npos) break;
        size_t skip = (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
        rest.remove_prefix(end + skip);
    }
    s.totalLines = s.lineStore.size();
    s.linesPerPage = kLinesPerPage;
    s.leftMarginChars = kMarginChars;
    s.loadTruncated = 0;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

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
        s.currentPage = static_cast<std::int32_t>(page);
        s.pageFirstLine = (page - 1) * s.linesPerPage;
        s.pageLastLine = page * s.linesPerPage - 1;
        preview.showPage();
        if (repaint) QApplication::processEvents();
    };
    std::vector<double> times;
    for (std::int64_t start : starts) {
        goTo(start);
        for (int i = 0; i < presses; ++i) {
            if (s.pageFirstLine + s.linesPerPage >= s.totalLines) goTo(start);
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
    QuietDialogs dialogs;
    NullPrinter printer;
    NullClipboard clipboard;
    NullUserStore userStore;
    BenchProgramInfo programInfo;
    NullEventPump eventPump;
    App app(Services{dialogs, printer, clipboard, userStore, programInfo, eventPump});
    fillStore(app.state, readAll(path));
    app.windows.zelv().Readfileshow();

    Figures f;
    f.lines = app.state.totalLines;
    f.pages = pageCount(app.state.totalLines, app.state.linesPerPage);
    // Shown, as a user pages it: a hidden window looks its screen up for every font query.
    app.windows.preview().show();
    QApplication::processEvents();
    f.handlerMs = timePresses(app, f.pages, presses, false);
    f.repaintMs = timePresses(app, f.pages, presses, true);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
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
    std::printf(
        "  ratio 100 MB / 100 kB: handler %.2f, with repaint %.2f (target: about 1, under 2 ms)\n",
        bigF.handlerMs / smallF.handlerMs, bigF.repaintMs / smallF.repaintMs);
    return 0;
}
