// Pictures of every window for the README: runs the program's own windows on a real Japanese
// document (offscreen unless a platform is chosen) and saves each as a PNG.
//   zelv_windowshots OUTPUT_FOLDER SAMPLE_TEXT_FILE HELP_FILE
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include "app/app.h"
#include "benchapp.h"
#include "platform/programinfo.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qteventpump.h"
#include "platform/qt/qtprinter.h"
#include "platform/userstore.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmhelp.h"
#include "windows/help/frmver.h"
#include "windows/main/formcolorset.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/preview/frmpreview.h"
#include "windows/print/frmstop.h"

namespace {

// Gives the program its folder and command line from plain fields, so main() can point it at a
// temporary folder and give the second run different arguments from the first.
struct Info : ProgramInfo {
    QString dir;
    QString args;
    QString programDir() const override { return dir; }
    QString programFileName() const override { return QStringLiteral("zelv"); }
    QString commandLine() const override { return args; }
    QString versionComment() const override { return kVersionComment; }
};

// Shows the window and lets pending layout and paint events run before grabbing it, since a grab
// straight after show() could miss them. The name comes without its extension: "find" becomes
// find.png in the folder. The window stays open afterwards.
void save(QWidget& w, const QString& folder, const char* name) {
    w.show();
    QApplication::processEvents();
    w.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char* argv[]) {
    // Has to come before QApplication is constructed, because that is when Qt picks its platform
    // plugin. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // argc counts the program name, so three arguments make 4. QApplication has already taken out
    // options of its own, such as -platform.
    if (argc < 4) {
        qWarning("usage: zelv_windowshots OUTPUT_FOLDER SAMPLE_TEXT_FILE HELP_FILE");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString sample = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    setUpJapanese(qapp);

    QTemporaryDir programDir;
    // The help file gets the fixed name zelv.txt here, whatever it was called. The folder is
    // deleted with programDir, which is declared outside both blocks and so outlives each App.
    QFile::copy(QString::fromLocal8Bit(argv[3]), programDir.filePath(QStringLiteral("zelv.txt")));
    bench::QuietDialogs dialogs;
    QtPrinter printer;
    QtClipboard clipboard;
    bench::MemoryStore store;
    QtEventPump pump;
    Info info;
    info.dir = programDir.path();

    {
        // The block destroys this App before the second one is built. Both use the same service
        // objects, store included.
        App app(Services{dialogs, printer, clipboard, store, info, pump});
        frmzelv& main = app.windows.zelv();
        main.Form_Load();
        main.cmbrecentfiles->setEditText(sample);
        main.chkpage->setChecked(true);
        save(main, out, "main-window");

        main.cmdpreview_Click();
        frmpreview& preview = app.windows.preview();
        preview.resize(720, 640);
        preview.view().setFontSize(7.75);
        save(preview, out, "preview");

        preview.cmdeditpart_Click();
        frmedit& edit = app.windows.edit();
        edit.resize(720, 480);
        save(edit, out, "editor");

        preview.view().setCaret(0);
        app.windows.find().openWith(QStringLiteral("パッケージ"));
        save(app.windows.find(), out, "find");

        main.mnuhelp_Click();
        save(app.windows.help(), out, "help");
        main.mnuver_Click();
        save(app.windows.ver(), out, "version");

        frmstop& stop = app.windows.stop();
        // No print job is running, so the progress text is filled in by hand.
        stop.lblstop->setText(QStringLiteral(" 3 ページを印刷中"));
        save(stop, out, "print-cancel");

        // Recolouring comes last so that the pictures above keep the starting colours. The two
        // windows are then saved again under new names.
        Formcolorset(app, QStringLiteral("green"));
        save(main, out, "main-window-green");
        save(preview, out, "preview-green");
        app.windows.hideAll();
    }
    {
        // Set before the App exists, so the sample is already the command line when Form_Load
        // runs; in the first block it was empty.
        info.args = sample;
        App app(Services{dialogs, printer, clipboard, store, info, pump});
        app.windows.zelv().Form_Load();
        save(app.windows.startoption(), out, "start-dialog");
        app.windows.hideAll();
    }
    // main() never enters exec(), and processEvents() alone leaves deleteLater() requests waiting,
    // so they are delivered here for every object while qapp still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
