// Stateload on arbitrary stored values: positions that are not numbers, huge numbers, empty
// keys, garbage colour keys. The input is a list of "key=value" lines; each run is a fresh
// program on in-memory services. It must never crash and must keep every window on a screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include "app/app.h"
#include "app/storedstate.h"
#include "benchapp.h"
#include "windows/main/frmzelv.h"

namespace {

struct Info : ProgramInfo {
    QString programDir() const override { return QStringLiteral("/nonexistent"); }
    QString programFileName() const override { return QStringLiteral("zelv"); }
    QString commandLine() const override { return {}; }
    QString versionComment() const override { return kVersionComment; }
    bool programDirWritable() const override { return false; }
    QString userConfigDir() const override { return QStringLiteral("/nonexistent"); }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);  // lives for the whole fuzzing run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bench::MemoryStore store;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0) store.values[line.left(eq)] = line.mid(eq + 1);
    }
    bench::QuietDialogs dialogs;
    bench::NullPrinter printer;
    bench::NullClipboard clipboard;
    Info info;
    bench::NullEventPump pump;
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
