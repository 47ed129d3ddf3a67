// The editor's open of large files ("編集", big-file question answered OK): the time until the
// window is shown, editable and painted, beside a bare QPlainTextEdit given the same text in the
// same run; the peak resident memory of the process (one process per file); and, in the 10 MB
// text, the slowest key of typing, caret moves and selection, each with its repaint.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "app/app.h"
#include "benchapp.h"
#include "corpus.h"
#include "windows/editor/editbox.h"
#include "windows/editor/editorfile.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/textview.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A file of one line: the base text's lines joined without their line ends, to `bytes`.
std::string oneLine(std::int64_t bytes) {
    const std::string path = corpus::folder() + "/oneline-" + std::to_string(bytes) + ".txt";
    if (std::filesystem::exists(path) &&
        std::filesystem::file_size(path) == static_cast<std::uintmax_t>(bytes))
        return path;
    std::string joined;
    for (char c : corpus::baseText())
        if (c != '\r' && c != '\n') joined += c;
    std::string line;
    while (static_cast<std::int64_t>(line.size()) < bytes) line += joined;
    line.resize(static_cast<std::size_t>(bytes));
    // A cut through a two-byte character would leave a lone lead byte: end on a blank.
    line.back() = ' ';
    std::ofstream(path, std::ios::binary) << line;
    return path;
}

// A file of `lines` short lines, the most the box takes: "x" and CR LF each.
std::string manyLines(std::int64_t lines) {
    const std::string path = corpus::folder() + "/lines-" + std::to_string(lines) + ".txt";
    const auto bytes = static_cast<std::uintmax_t>(3 * lines - 2);
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) == bytes) return path;
    std::string text;
    text.reserve(bytes);
    for (std::int64_t i = 0; i + 1 < lines; ++i) text += "x\r\n";
    text += 'x';
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct Case {
    const char* name;
    std::string (*make)();
    double limitSeconds;
    double memoryFactor;  // peak memory ≤ factor × file; 0 = not judged
    bool bare;            // timed beside a bare QPlainTextEdit
    bool keys;            // keys timed in the opened text
    bool bareApart;       // a bare QPlainTextEdit's time and memory, in a process of its own
};

const Case kCases[] = {
    {"10 MB Japanese text (short lines)", [] { return corpus::path(10'000'000); }, 1.0, 0, true,
     true, false},
    {"100 MB Japanese text (short lines)", [] { return corpus::path(100'000'000); }, 8.0, 4, false,
     false, true},
    {"200 KB Japanese text in one line", [] { return oneLine(200'000); }, 1.0, 0, false, true,
     false},
    {"1 MB Japanese text in one line", [] { return oneLine(1'000'000); }, 1.0, 0, false, true,
     false},
    {"20,000,000 lines of one character", [] { return manyLines(kEditBoxMaxLines); }, 8.0, 0, false,
     true, false},
};

const char* verdict(bool met) { return met ? "MET" : "MISSED"; }

// The bare widget: the same text (one break between lines), font and size, shown and painted.
double bareOpen(const QString& path, const QFont& font, QSize size) {
    QString text = readPlainTextFile(path, nullptr).value_or(QString());
    text = fromCrLf(text);
    const auto start = Clock::now();
    QPlainTextEdit box;
    box.setFont(font);
    box.resize(size);
    box.setPlainText(text);
    box.show();
    box.viewport()->repaint();
    QApplication::processEvents();
    return secondsSince(start);
}

// The slowest of `count` presses of the key, each with the repaint it causes.
double slowestKey(QWidget* box, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                  int count) {
    double slowest = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(box, &release);
        static_cast<EditBox*>(box)->viewport()->repaint();
        QApplication::processEvents();
        slowest = std::max(slowest, secondsSince(start));
    }
    return slowest;
}

void timeKeys(EditBox* box) {
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        int count;
    } keys[] = {
        {"typing", Qt::Key_A, Qt::NoModifier, "a", 30},
        {"caret down", Qt::Key_Down, Qt::NoModifier, "", 30},
        {"caret page down", Qt::Key_PageDown, Qt::NoModifier, "", 10},
        {"caret to the end", Qt::Key_End, Qt::ControlModifier, "", 1},
        {"select up", Qt::Key_Up, Qt::ShiftModifier, "", 30},
        {"select to the start", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, "", 1},
        {"caret to the start", Qt::Key_Left, Qt::NoModifier, "", 1},
        {"select a page", Qt::Key_PageDown, Qt::ShiftModifier, "", 1},
        {"typing over the selection", Qt::Key_B, Qt::NoModifier, "b", 1},
        {"line breaks", Qt::Key_Return, Qt::NoModifier, "\r", 10},
        {"joining lines", Qt::Key_Backspace, Qt::NoModifier, "", 10},
    };
    box->setFocus();
    for (const auto& k : keys) {
        const double s = slowestKey(box, k.key, k.modifiers, QString::fromLatin1(k.text), k.count);
        std::printf("    key: %-26s slowest %6.1f ms  (limit 16 ms)  %s\n", k.name, s * 1000,
                    verdict(s <= 0.016));
    }
}

// What a bare QPlainTextEdit alone takes for the file: the time and the peak memory of its
// own process, to set the box's figures beside.
int runBare(int index, int argc, char** argv) {
    const std::string path = kCases[index].make();
    const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    setUpJapanese(qapp);
    QFont font;
    QSize size;
    {
        bench::BenchApp run;
        frmedit& first = run.app.windows.edit();
        first.show();
        font = first.rchtext->font();
        size = first.rchtext->size();
    }
    const double seconds = bareOpen(QString::fromStdString(path), font, size);
    const std::int64_t peak = corpus::peakRss();
    std::printf(
        "    bare QPlainTextEdit (own process): %.3f s, peak memory %lld MB = %.2f x file\n",
        seconds, static_cast<long long>(peak >> 20),
        static_cast<double>(peak) / static_cast<double>(fileBytes));
    std::fflush(stdout);
    return 0;
}

int runCase(int index, int argc, char** argv) {
    const Case& c = kCases[index];
    const std::string path = c.make();
    const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    setUpJapanese(qapp);
    bench::BenchApp run;
    frmzelv& main = run.app.windows.zelv();
    // Fonts and an editor's window made once before the clocks run, for both sides alike.
    QFont font;
    QSize size;
    {
        frmedit& first = run.app.windows.edit();
        first.show();
        first.view().setText(QStringLiteral("あいう abc"));
        first.rchtext->viewport()->repaint();
        font = first.rchtext->font();
        size = first.rchtext->size();
    }

    main.cmbrecentfiles->setEditText(QString::fromStdString(path));
    // Each open from a new, empty editor window, as at its first use.
    auto open = [&] {
        run.app.windows.discardEdit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto start = Clock::now();
        main.cmdedit_Click();
        if (run.app.windows.hasEdit() && run.app.windows.edit().isVisible()) {
            run.app.windows.edit().rchtext->viewport()->repaint();
            QApplication::processEvents();
        }
        return secondsSince(start);
    };
    // Beside the bare widget, three of each in turn, and the medians: the machine's load
    // weighs on both alike.
    std::vector<double> opens, bares;
    for (int i = 0; i < (c.bare ? 3 : 1); ++i) {
        if (c.bare) bares.push_back(bareOpen(QString::fromStdString(path), font, size));
        opens.push_back(open());
    }
    const double seconds = bench::median(opens);
    const double bare = bench::median(bares);
    frmedit& editor = run.app.windows.edit();
    const bool shown = editor.isVisible();
    const std::int64_t peak = corpus::peakRss();

    std::printf("  %s (%lld bytes): %s\n", c.name, static_cast<long long>(fileBytes),
                shown ? "opened" : "REFUSED");
    std::printf("    open%s: %.3f s  (limit %.1f s)  %s\n", c.bare ? " (median of 3)" : "", seconds,
                c.limitSeconds, verdict(shown && seconds <= c.limitSeconds));
    if (c.bare)
        std::printf("    bare QPlainTextEdit (median of 3): %.3f s; ratio %.2f  (limit 1.50)  %s\n",
                    bare, seconds / bare, verdict(shown && seconds <= 1.5 * bare));
    if (c.memoryFactor > 0)
        std::printf("    peak memory: %lld MB = %.2f x file  (limit %.0f x)  %s\n",
                    static_cast<long long>(peak >> 20),
                    static_cast<double>(peak) / static_cast<double>(fileBytes), c.memoryFactor,
                    verdict(shown && static_cast<double>(peak) <=
                                         c.memoryFactor * static_cast<double>(fileBytes)));
    else
        std::printf("    peak memory: %lld MB\n", static_cast<long long>(peak >> 20));
    if (shown && c.keys) timeKeys(editor.rchtext);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--case") return runCase(std::atoi(argv[2]), 1, argv);
    if (argc == 3 && std::string(argv[1]) == "--bare") return runBare(std::atoi(argv[2]), 1, argv);
    if (const int end = corpus::checkArguments(argc, argv, "(no arguments)"); end >= 0) return end;
    std::printf(
        "editor open (編集, big-file question OK): shown, editable and painted; one process per "
        "file\n");
    std::fflush(stdout);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const std::string command = std::string(argv[0]) + " --case " + std::to_string(i);
        if (std::system(command.c_str()) != 0) std::printf("  %s: failed\n", kCases[i].name);
        std::fflush(stdout);
        if (!kCases[i].bareApart) continue;
        const std::string bare = std::string(argv[0]) + " --bare " + std::to_string(i);
        if (std::system(bare.c_str()) != 0) std::printf("    bare QPlainTextEdit: failed\n");
    }
    return 0;
}
