#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/app.h"
#include "clirun.h"
#include "fakedialogs.h"
#include "fakeservices.h"
#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "settings/settingsfile.h"
#include "windows/main/frmzelv.h"

namespace {

// The main window's settings for one print.
struct WindowSettings {
    const char* paper;
    const char* margin;
    const char* adjust;
    const char* font;  // optgo, optmin, optizon
    bool pageNumbers;
    bool reduced;
};

// zelv-print as installed beside the program: a copy in a program folder of its own, which
// holds the Zelv.dat the window writes there.
class SamePages : public ::testing::Test {
protected:
    void SetUp() override {
        zelvPrint = folder.filePath(QStringLiteral("zelv-print"));
        ASSERT_TRUE(QFile::copy(builtProgram("zelv-print"), zelvPrint));
        QFile(zelvPrint).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    }

    QString writeText(const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // 印刷 of the main window on the real PDF backend; the PDF it wrote.
    QString windowPrint(const QString& path, const WindowSettings& s) {
        QTemporaryDir* out = outputs.emplace_back(std::make_unique<QTemporaryDir>()).get();
        QtPrinter::Options o;
        o.forcePdf = true;
        o.pdfFolder = out->path();
        QtPrinter printer(o);
        FakeDialogs dialogs;  // 印刷処理's question is answered Yes
        FakeClipboard clipboard;
        FakeUserStore store;
        FakeProgramInfo info;
        info.dir = folder.path();
        FakeEventPump events;
        App app(Services{dialogs, printer, clipboard, store, info, events});
        frmzelv& m = app.windows.zelv();
        app.state.printerFontName = printer.fontName();
        m.cmbtype->setEditText(QString::fromUtf8(s.paper));
        m.txtleftmage->setText(QString::fromLatin1(s.margin));
        m.cmbpage->setEditText(QString::fromLatin1(s.adjust));
        m.findChild<QRadioButton*>(QString::fromLatin1(s.font))->setChecked(true);
        m.chkpage->setChecked(s.pageNumbers);
        m.chksmall->setChecked(s.reduced);
        m.cmbrecentfiles->setEditText(path);
        m.cmdprint_Click();
        printer.flush();
        const QStringList files = pdftools::pdfsIn(out->path());
        return files.size() == 1 ? files[0] : QString();
    }

    QTemporaryDir folder;
    QString zelvPrint;
    std::vector<std::unique_ptr<QTemporaryDir>> outputs;
};

// zelv-print's pages are the window's 印刷 pages: from the Zelv.dat the window saved when no
// option is given, with the options put over it otherwise, Shift-JIS and UTF-8 alike, from a
// file or the standard input.
TEST_F(SamePages, ZelvPrintMakesThePagesOfTheWindowsPrint) {
    struct Case {
        const char* name;
        bool utf8;
        WindowSettings window;
        QStringList options;  // zelv-print's, over the Zelv.dat the window wrote
        bool resetSettings;   // Zelv.dat set back to the defaults before zelv-print runs
        bool fromStdin;
    } cases[] = {
        {"saved settings, Shift-JIS",
         false,
         {"Ａ４縦", "10", "0", "optgo", false, false},
         {},
         false,
         false},
        {"saved settings, UTF-8, page numbers",
         true,
         {"Ｂ４横", "0", "+3", "optmin", true, false},
         {QStringLiteral("--page-numbers")},
         false,
         false},
        {"every option given",
         false,
         {"Ａ３縦", "25", "-5", "optizon", false, true},
         {QStringLiteral("--paper"), QStringLiteral("a3"), QStringLiteral("--portrait"),
          QStringLiteral("--margin=25"), QStringLiteral("--lines"), QStringLiteral("-5"),
          QStringLiteral("--font"), QStringLiteral("printer"), QStringLiteral("--small")},
         true,
         false},
        {"standard input, B5 landscape",
         true,
         {"Ｂ５横", "4", "-10", "optgo", true, true},
         {QStringLiteral("--paper"), QStringLiteral("B5"), QStringLiteral("--landscape"),
          QStringLiteral("--page-numbers"), QStringLiteral("--small")},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = sampleText(300);
        const QByteArray bytes = c.utf8 ? text.toUtf8() : cp932::encode(text);
        const QString path = writeText(QStringLiteral("猫の文書.txt"), bytes);
        const QString window = windowPrint(path, c.window);
        ASSERT_FALSE(window.isEmpty());
        if (c.resetSettings) writeText(kSettingsFileName, defaultSettingsBytes());

        const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
        QFile::remove(pdf);
        const CliRun run =
            runProgram(zelvPrint,
                       c.options + QStringList{QStringLiteral("-o"), pdf,
                                               c.fromStdin ? QStringLiteral("-") : path},
                       c.fromStdin ? bytes : QByteArray());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        expectSamePages(window, pdf);
        if (!c.fromStdin) {
            EXPECT_EQ(pdftools::title(pdf), QStringLiteral("猫の文書.txt"));
        }
    }
}

}  // namespace
