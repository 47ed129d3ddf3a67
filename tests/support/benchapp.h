#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "corpus.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "platform/userstore.h"

// A run of the program for the benchmarks: quiet services (every box answered OK, nothing
// stored, nothing printed unless a printer is given), the real windows and logic.
namespace bench {

class QuietDialogs : public Dialogs {
public:
    MsgResult message(const QString&, MsgButtons b, MsgIcon, const QString&) override {
        return (b == MsgButtons::YesNo || b == MsgButtons::YesNoCancel) ? MsgResult::Yes
                                                                        : MsgResult::Ok;
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override {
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

// Values kept in memory for the run, by key.
class MemoryStore : public UserStore {
public:
    QString get(const QString&, const QString&, const QString& key) const override {
        auto it = values.find(key);
        return it == values.end() ? QString() : it->second;
    }
    void set(const QString&, const QString&, const QString& key, const QString& v) override {
        values[key] = v;
    }
    std::map<QString, QString> values;
};

class BenchProgramInfo : public ProgramInfo {
public:
    QString programDir() const override { return QString::fromStdString(corpus::folder()); }
    QString programFileName() const override { return QStringLiteral("zelv"); }
    QString commandLine() const override { return {}; }
    QString versionComment() const override { return kVersionComment; }
};

class NullEventPump : public EventPump {
public:
    void processEvents() override {}
    void quit() override {}
};

// The services and the App built on them; `printer` replaces the null printer when given.
struct BenchApp {
    explicit BenchApp(Printer* printer = nullptr)
        : app(Services{dialogs, printer ? *printer : nullPrinter, clipboard, userStore, programInfo,
                       eventPump}) {}
    QuietDialogs dialogs;
    NullPrinter nullPrinter;
    NullClipboard clipboard;
    NullUserStore userStore;
    BenchProgramInfo programInfo;
    NullEventPump eventPump;
    App app;
};

// "Ａ４縦" with a 10 mm margin: 87 bytes a line, 66 lines a page, 5 margin blanks.
inline constexpr int kA4WidthBytes = 87;
inline constexpr int kA4LinesPerPage = 66;
inline constexpr int kA4MarginChars = 5;

// Loads a file into the store with the program's own reader and cutter, as a preview of
// "Ａ４縦" with a 10 mm margin would.
void loadA4(SharedState& state, const std::string& path);

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
