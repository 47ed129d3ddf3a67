// Stateload on arbitrary stored values: positions that are not numbers, huge numbers, empty
// keys, garbage colour keys. The input is a list of "key=value" lines; each run is a fresh
// program on in-memory services. It must never crash and must keep every window on a screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "platform/userstore.h"
#include "settings/storedstate.h"
#include "state/app.h"
#include "windows/main/frmzelv.h"

namespace {

struct Store : UserStore {
    std::map<QString, QString> values;
    QString get(const QString&, const QString&, const QString& key) const override {
        auto it = values.find(key);
        return it == values.end() ? QString() : it->second;
    }
    void set(const QString&, const QString&, const QString& key, const QString& v) override {
        values[key] = v;
    }
};
struct NoDialogs : Dialogs {
    MsgResult message(const QString&, MsgButtons, MsgIcon, const QString&) override {
        return MsgResult::Ok;
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};
struct NoClipboard : Clipboard {
    QString text() const override { return {}; }
    void clear() override {}
    void setText(const QString&) override {}
};
struct Info : ProgramInfo {
    QString programDir() const override { return QStringLiteral("/nonexistent"); }
    QString programFileName() const override { return QStringLiteral("zelv"); }
    QString commandLine() const override { return {}; }
    QString versionComment() const override { return kVersionComment; }
    bool programDirWritable() const override { return false; }
    QString userConfigDir() const override { return QStringLiteral("/nonexistent"); }
};
struct Pump : EventPump {
    void processEvents() override {}
    void quit() override {}
};
struct NullPrinter : Printer {
    int paperSize() const override { return 9; }
    void setPaperSize(int) override {}
    int orientation() const override { return 1; }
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
    int pageWidth() const override { return 0; }
    void endDoc() override {}
    void killDoc() override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);  // lives for the whole fuzzing run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Store store;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           static_cast<qsizetype>(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0) store.values[line.left(eq)] = line.mid(eq + 1);
    }
    NoDialogs dialogs;
    NullPrinter printer;
    NoClipboard clipboard;
    Info info;
    Pump pump;
    {
        App app(Services{dialogs, printer, clipboard, store, info, pump});
        Stateload(app);
        // A window restored from the store must be reachable on some screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (app.windows.hasZelv() && !store.values["zelvTop"].isEmpty()) {
            const QPoint p = app.windows.zelv().pos();
            if (std::abs(p.x() - screen.x()) > 100000 || std::abs(p.y() - screen.y()) > 100000)
                std::abort();
        }
        Statesave(app, QStringLiteral("/tmp/x.txt"));
    }
    return 0;
}
