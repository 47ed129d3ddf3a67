#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>

#include "app/app.h"
#include "app/signalexit.h"
#include "document/textfile.h"
#include "platform/qt/pdfrender.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtprinter.h"
#include "platform/qt/qtprograminfo.h"
#include "platform/qt/qtterminationsignals.h"
#include "platform/qt/qtuserstore.h"
#include "windows/editor/editorfile.h"
#include "windows/main/commandline.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"

namespace {

// The shipped SVG, compiled in; the icon theme's copy when the SVG plugin is missing.
QIcon programIcon() {
    QIcon icon(QStringLiteral(":/org.zelv.Zelv.svg"));
    if (icon.pixmap(64).isNull()) icon = QIcon::fromTheme(QStringLiteral("org.zelv.Zelv"));
    return icon;
}

// Qt ends the process with abort() when no window system can be opened, and tells the user to
// reinstall it. Without a display the program can only say so and end with a failure status.
QtMessageHandler qtMessages = nullptr;
void windowSystemStartMessage(QtMsgType type, const QMessageLogContext& context,
                              const QString& text) {
    if (type != QtFatalMsg) {
        qtMessages(type, context, text);
        return;
    }
    std::fputs(
        "zelv: no display: Zelv shows windows and needs a graphical session (DISPLAY or "
        "WAYLAND_DISPLAY).\nOnly \"zelv --help\" and \"zelv --version\" work without one.\n",
        stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before any window system is opened, so "zelv --version" works without a display.
    const std::optional<QByteArray> information = informationRequest(
        QByteArrayList(argv + std::min(argc, 1), argv + argc),
        [](const QByteArray& name) { return QFileInfo::exists(QFile::decodeName(name)); });
    if (information) {
        std::fwrite(information->constData(), 1, information->size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    preferPlaceableWindows();
    QtDialogs::prepareNativeDialogs();
    // The arguments are the file to open, whatever they look like: Qt would take "-reverse" or
    // "-nograb" as options of its own and drop them, so it sees only the program's name. Their
    // bytes are kept, so a name that is not valid UTF-8 still opens its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << nameFromNative(QByteArray(argv[i]));
    int qtArgc = 1;
    qtMessages = qInstallMessageHandler(windowSystemStartMessage);
    QApplication qapp(qtArgc, argv);
    qInstallMessageHandler(qtMessages);
    QApplication::setApplicationName(QStringLiteral("zelv"));
    QApplication::setApplicationVersion(QStringLiteral(ZELV_VERSION));
    // Task bars and docks match the windows to the desktop entry by this name (Wayland's app
    // id); on X11 the entry's StartupWMClass names the window class "zelv".
    QApplication::setDesktopFileName(QStringLiteral("org.zelv.Zelv"));
    QApplication::setWindowIcon(programIcon());
    // Hidden windows must not keep the process alive, and closing the last visible one must not
    // skip the exit sequence: the program ends only through App::endProgram.
    QApplication::setQuitOnLastWindowClosed(false);
    setUpJapanese(qapp);

    // The open dialog hands back names as the command line does, their bytes kept.
    QtDialogs dialogs(FileNameCodec{nameFromNative, nativeName});
    QtPrinter printer;
    QtClipboard clipboard;
    QtProgramInfo programInfo(arguments);
    // The per-user store is written as every other file of the user's is.
    QtUserStore userStore(
        [records = savingRecordsFolder(programInfo)](const QString& path, const QByteArray& bytes) {
            return writeFileSafely(path, bytes, nullptr, LinkRule::OwnedOnly, records);
        });
    QtEventPump eventPump;
    int rc = 0;
    {
        App app(Services{dialogs, printer, clipboard, userStore, programInfo, eventPump});
        QtTerminationSignals termination([&app] { endProgramOnSignal(app); });
        // Without the Japanese fonts every caption would show as boxes: say so once, then go on.
        // Checked on what the font matching resolves the names to: the names the system lists
        // are localized ("IPAゴシック" in a Japanese locale).
        const QStringList missing = missingJapaneseFonts(
            [](const QString& family) { return resolveFont(family).families; });
        if (!missing.isEmpty()) {
            qWarning("zelv: Japanese fonts missing: %s", qPrintable(missing.join(u',')));
            dialogs.inform(missingFontsMessage(missing));
        }
        app.windows.zelv().Form_Load();
        if (!eventPump.quitRequested()) rc = QApplication::exec();
        // Windows discarded on the way out are deleted while the App they refer to still lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Documents handed to the spooler are submitted before the process goes. Every print path
    // has waited for its own documents and reported their failures; no window is left to
    // report one now.
    try {
        printer.flush();
    } catch (const PrintFailure&) {
    }
    return rc;
}
