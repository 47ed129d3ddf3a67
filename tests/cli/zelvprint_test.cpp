/*
 * Runs the real zelv-print as a separate process and checks its pages, messages, exit codes and
 * leftovers. The page test prints one text twice, through the main window with a real PDF printer
 * among fake services and through zelv-print, and compares the two PDFs. Both sides share one
 * temporary program folder: the window writes Zelv.dat there and zelv-print reads it, so the
 * window has to print first. The failure tests reuse that folder for bad inputs and for a file
 * that must survive them.
 */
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
#include "faultkit.h"
#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "settings/settingsfile.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"

namespace {

// The main window's settings for one print.
struct WindowSettings {
    // Full-width text such as Ａ４縦, which is why windowPrint decodes it as UTF-8 and the other
    // fields as Latin-1.
    const char* paper;
    const char* margin;
    const char* adjust;
    const char* font;  // optgo, optmin, optizon
    // Each case that ticks this box or the next also gives zelv-print the matching switch,
    // --page-numbers or --small.
    bool pageNumbers;
    bool reduced;
};

// zelv-print as installed beside the program: a copy in a program folder of its own, which
// holds the Zelv.dat the window writes there.
class SamePages : public ::testing::Test {
protected:
    void SetUp() override {
        zelvPrint = folder.filePath(QStringLiteral("zelv-print"));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its copy of the program.
        ASSERT_TRUE(QFile::copy(builtProgram("zelv-print"), zelvPrint));
        QFile(zelvPrint).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    }

    // Returns the full path, ready to pass as an argument. Opening for writing empties a file of
    // that name first, so the page test can put default settings over an existing Zelv.dat this
    // way.
    QString writeText(const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // 印刷 of the main window on the real PDF backend; the PDF it wrote.
    QString windowPrint(const QString& path, const WindowSettings& s) {
        // Each print gets a folder of its own, so exactly one PDF is expected in it. QTemporaryDir
        // deletes its folder when destroyed; `outputs` keeps it until the fixture goes, because
        // the returned path is read after this function ends.
        QTemporaryDir* out = outputs.emplace_back(std::make_unique<QTemporaryDir>()).get();
        QtPrinter::Options o;
        o.forcePdf = true;
        o.pdfFolder = out->path();
        QtPrinter printer(o);
        FakeDialogs dialogs;  // 印刷処理's question is answered Yes
        FakeClipboard clipboard;
        FakeUserStore store;
        FakeProgramInfo info;
        // The folder that also holds the copy of zelv-print, so that both use the same Zelv.dat.
        info.dir = folder.path();
        FakeEventPump events;
        // Declared after the services it is given, so it is destroyed before them.
        App app(Services{dialogs, printer, clipboard, store, info, events});
        frmzelv& m = app.windows.zelv();
        app.state.printerFontName = printer.fontName();
        m.cmbtype->setEditText(QString::fromUtf8(s.paper));
        m.txtleftmage->setText(QString::fromLatin1(s.margin));
        m.cmbpage->setEditText(QString::fromLatin1(s.adjust));
        // The font of a case must be exactly the object name of a radio button, as findChild finds
        // nothing otherwise.
        m.findChild<QRadioButton*>(QString::fromLatin1(s.font))->setChecked(true);
        m.chkpage->setChecked(s.pageNumbers);
        m.chksmall->setChecked(s.reduced);
        m.cmbrecentfiles->setEditText(path);
        m.cmdprint_Click();
        // Has to come before the folder is listed, so that no PDF is still pending.
        printer.flush();
        const QStringList files = pdftools::pdfsIn(out->path());
        // An empty path stands for no PDF as well as for several; the caller asserts on it.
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
    // The first two cases rely on the settings the window saved. The third sets them back to the
    // defaults, so its paper, margin, lines and font have to come from the options. The last mixes
    // both: paper and orientation are options, while margin 4, lines -10 and the font come from
    // Zelv.dat.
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
        // Only after the window has printed, since that print writes Zelv.dat itself.
        if (c.resetSettings) writeText(kSettingsFileName, defaultSettingsBytes());

        const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
        // Takes away the PDF of the case before, which could otherwise pass for this one's.
        QFile::remove(pdf);
        // The file name - makes zelv-print read its standard input, so only then are bytes piped
        // in.
        const CliRun run =
            runProgram(zelvPrint,
                       c.options + QStringList{QStringLiteral("-o"), pdf,
                                               c.fromStdin ? QStringLiteral("-") : path},
                       c.fromStdin ? bytes : QByteArray());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();  // the user named the file
        expectSamePages(window, pdf);
        // Text from the standard input has no file name to serve as the title.
        if (!c.fromStdin) {
            EXPECT_EQ(pdftools::title(pdf), QStringLiteral("猫の文書.txt"));
        }
    }
}

}  // namespace

namespace {

class BadInput : public SamePages {};

// Whatever is wrong, zelv-print says what on standard error, exits with its status and leaves
// no file behind, nor touches the one it was to replace; nothing waits on a pipe.
TEST_F(BadInput, SaysWhatIsWrongAndLeavesNoPartialFile) {
    const QString text = writeText(QStringLiteral("memo.txt"), cp932::encode(sampleText(100)));
    const QString empty = writeText(QStringLiteral("empty.txt"), QByteArray());
    // FF FE is the little-endian byte order mark, then come h, i, CR and LF at two bytes each: 2 +
    // 4 * 2 = 10. The length is given because the first zero byte would otherwise end the text.
    const QString utf16 =
        writeText(QStringLiteral("utf16.txt"), QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10));
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. If
    // zelv-print hung on it, runProgram would kill it after 60 seconds and report -1 instead of 2.
    const QString fifo = folder.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString existing = writeText(QStringLiteral("existing.pdf"), "the user's own file");
    const QString missingFolder = folder.filePath(QStringLiteral("no/such/folder/out.pdf"));
    // Exit code 2 goes with a wrong command line or input, 1 with an output that cannot be
    // written. `usage` is true where the command line itself is at fault; a margin of 300 is a
    // valid whole number, refused only for the paper, so no usage text comes with it. The -3 after
    // --margin is taken as its value and fails there, not as an unknown option.
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        const char* says;
        bool usage;
    } cases[] = {
        {"missing file",
         {QStringLiteral("-o"), existing, folder.filePath(QStringLiteral("nothere.txt"))},
         2,
         "No such file",
         false},
        {"a folder",
         {QStringLiteral("-o"), existing, folder.path()},
         2,
         "not a regular file",
         false},
        {"a pipe", {QStringLiteral("-o"), existing, fifo}, 2, "not a regular file", false},
        {"an empty file", {QStringLiteral("-o"), existing, empty}, 2, "nothing to print", false},
        {"UTF-16", {QStringLiteral("-o"), existing, utf16}, 2, "UTF-16", false},
        {"unknown option",
         {QStringLiteral("--colour"), text},
         2,
         "unknown option '--colour'",
         true},
        {"lines out of range",
         {QStringLiteral("--lines"), QStringLiteral("11"), text},
         2,
         "from -10 to +10",
         true},
        {"unknown paper",
         {QStringLiteral("--paper"), QStringLiteral("Letter"), text},
         2,
         "unknown paper",
         true},
        {"unknown font", {QStringLiteral("--font=comic"), text}, 2, "unknown font", true},
        {"margin not a number",
         {QStringLiteral("--margin"), QStringLiteral("-3"), text},
         2,
         "whole number",
         true},
        {"margin too large for the paper",
         {QStringLiteral("--margin"), QStringLiteral("300"), QStringLiteral("-o"), existing, text},
         2,
         "左余白が大きすぎます",
         false},
        {"value missing", {text, QStringLiteral("--paper")}, 2, "needs a value", true},
        {"both -o and -d",
         {QStringLiteral("-o"), existing, QStringLiteral("-d"), QStringLiteral("q"), text},
         2,
         "cannot be used together",
         true},
        {"no file", {QStringLiteral("--small")}, 2, "no file", true},
        {"two files", {text, text}, 2, "one file at a time", true},
        {"output folder missing",
         {QStringLiteral("-o"), missingFolder, text},
         1,
         "出力先に書き込めません",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runProgram(zelvPrint, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(QStringLiteral("Usage: zelv-print")), c.usage);
        EXPECT_EQ(TestApp::readFile(existing), QByteArray("the user's own file"));
        EXPECT_FALSE(QFileInfo::exists(missingFolder));
        // Names with a leading dot are listed only with QDir::Hidden; without it a leftover .zelv-
        // file would go unnoticed.
        EXPECT_TRUE(QDir(folder.path())
                        .entryList({QStringLiteral(".zelv-*")}, QDir::Hidden | QDir::Files)
                        .isEmpty());
    }
}

// A disk that fills while the PDF is written: the file it was to replace stays as it was, and
// no part of the new one is left.
TEST_F(BadInput, AFullDiskLeavesTheOldFileAndNoPart) {
    // A small file system in memory plays the full disk. Where it cannot be set up, the test is
    // skipped, not failed.
    faultkit::ScopedTmpfs disk(folder.filePath(QStringLiteral("small")), "64k");
    if (!disk.unavailable().isEmpty()) GTEST_SKIP() << disk.unavailable().toStdString();
    const QString old = disk.filePath(QStringLiteral("out.pdf"));
    {
        // The inner scope closes the file, and so writes out its buffer, before zelv-print starts.
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yesterday's report");
    }
    // The text lies outside the small disk, so the input takes none of the 64 KB.
    const QString text = writeText(QStringLiteral("long.txt"), cp932::encode(sampleText(4000)));
    const CliRun run = runProgram(zelvPrint, {QStringLiteral("-o"), old, text});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("出力先に書き込めません")))
        << run.err.toStdString();
    EXPECT_EQ(TestApp::readFile(old), QByteArray("yesterday's report"));
    // Hidden names are listed too, so a partial file under any name would show beside out.pdf.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("out.pdf")});
}

// runProgram removes the display variables and names xcb as the platform, so a program that tried
// to connect to a display would fail here. Help that was asked for goes to standard output, unlike
// the usage text after a mistake, which BadInput finds on standard error.
TEST(ZelvPrintInfo, HelpAndVersionNeedNoFileAndNoDisplay) {
    const CliRun version = runProgram(builtProgram("zelv-print"), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // ZELV_VERSION has to be a string literal, since the compiler joins it to its two neighbours.
    EXPECT_EQ(version.out, QByteArray("zelv-print " ZELV_VERSION "\n"));
    const CliRun help = runProgram(builtProgram("zelv-print"), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: zelv-print"));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
}

}  // namespace
