// The printer goes away under a running print run: the CUPS queue is stopped, set to reject
// jobs or deleted between two pages (through a scheduler of the test's own), or the PDF output
// folder cannot be written. The user sees the print-error rule's message or the job completes
// as designed; no page is lost or doubled, and no cut-off output passes for a printed run.

#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>

#include "faultkit.h"
#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "pdftools.h"
#include "privatecups.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"

namespace {

using namespace std::chrono_literals;

const QString kQueue = QStringLiteral("zelvfault");
const QString kErrorPrefix = QStringLiteral("ｴﾗｰ番号 ");
const QString kErrorEnd = QStringLiteral(" でｴﾗｰが発生しました。ﾌﾟﾛｸﾞﾗﾑを終了します。");

int runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// libcups keeps the server it first reached per thread: a printer made on a fresh thread
// reads the scheduler's address as the environment gives it now.
std::unique_ptr<QtPrinter> printerOnFreshThread(QtPrinter::Options options = {}) {
    std::unique_ptr<QtPrinter> printer;
    std::thread([&] { printer = std::make_unique<QtPrinter>(options); }).join();
    return printer;
}

// A run of the program on a real printer, with a document of `pages` pages of two lines.
class RealPrinterRun {
public:
    explicit RealPrinterRun(QtPrinter& printer) : printer_(printer) {
        app = std::make_unique<App>(
            Services{t.dialogs, printer, t.clipboard, t.userStore, t.programInfo, t.eventPump});
        frmzelv& m = app->windows.zelv();
        m.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
        m.txtleftmage->setText(QStringLiteral("10"));
        m.optgo->setChecked(true);
        m.setWindowTitle(QStringLiteral("ZELV"));
        m.captionBeforeProgress = QStringLiteral("ZELV");
        app->state.printerFontName = printer.fontName();
    }

    static QString marker(int page) {
        return QStringLiteral("page %1").arg(page, 4, 10, QLatin1Char('0'));
    }

    void fill(int pages) {
        SharedState& s = app->state;
        s.document.store.reset(pages * 2, 0);
        for (int p = 1; p <= pages; ++p) {
            s.document.store.append(marker(p).toStdString());
            s.document.store.append(std::string("second line"));
        }
        s.document.totalLines = pages * 2;
        s.linesPerPage = 2;
    }

    void print() {
        faultkit::Watchdog dog(120s, "the print job");
        app->windows.zelv().printLoadedDocument(false);
        try {
            printer_.flush();
        } catch (const PrintFailure& f) {
            // Pages already on their way when the job reported its failure fail the same way.
            if (errorMessages().empty())
                ADD_FAILURE() << "a failure the job did not report: " << f.number << " "
                              << f.description.toStdString();
        }
    }

    std::vector<QString> errorMessages() const {
        std::vector<QString> out;
        for (const auto& s : t.dialogs.shown)
            if (s.text.startsWith(kErrorPrefix)) out.push_back(s.text);
        return out;
    }

    TestApp t;
    std::unique_ptr<App> app;

private:
    QtPrinter& printer_;
};

// The first line of every page of a job file.
QStringList markersOf(const QString& job) {
    QStringList out;
    const int pages = pdftools::pages(job);
    for (int p = 1; p <= pages; ++p) out << pdftools::text(job, p).value(0);
    return out;
}

QStringList expectedMarkers(int from, int to) {
    QStringList out;
    for (int p = from; p <= to; ++p) out << RealPrinterRun::marker(p);
    return out;
}

class QueueFaults : public testing::Test {
protected:
    void SetUp() override {
        if (!cups.unavailable().isEmpty()) GTEST_SKIP() << cups.unavailable().toStdString();
        ASSERT_TRUE(cups.addQueue(kQueue, {"A4", "A3", "B4", "B5"}, true))
            << cups.unavailable().toStdString();
    }
    PrivateCups cups;
};

constexpr int kPages = 12;
constexpr int kFaultPage = 5;

TEST_F(QueueFaults, StoppedQueueHoldsTheJobUntilItIsStartedAgain) {
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), kQueue);
    RealPrinterRun run(*printer);
    run.fill(kPages);
    run.t.eventPump.onPump = [&](int page) {
        if (page == kFaultPage) {
            ASSERT_EQ(runTool(QStringLiteral("cupsdisable"), {kQueue}), 0);
        }
    };
    run.print();
    EXPECT_TRUE(run.t.dialogs.shown.empty());
    EXPECT_FALSE(run.app->ended());
    EXPECT_EQ(run.app->windows.zelv().windowTitle(), QStringLiteral("ZELV"));
    // Held, not lost: the run comes out when the queue runs again.
    QThread::msleep(300);
    EXPECT_TRUE(cups.waitForJobs(1, 0).isEmpty());
    ASSERT_EQ(runTool(QStringLiteral("cupsenable"), {kQueue}), 0);
    const QStringList jobs = cups.waitForJobs(1, 60000);
    ASSERT_EQ(jobs.size(), 1) << cups.diagnostics().toStdString();
    EXPECT_EQ(markersOf(jobs[0]), expectedMarkers(1, kPages));
}

// The queue changes under a running run. One that stops taking new jobs still takes the run's
// job, created before: it comes out whole. One that is deleted takes the job with it: the
// print-error rule shows its message and ends the program.
TEST_F(QueueFaults, RejectingOrDeletedQueueMidRun) {
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        int atPage;
        bool fails;
    };
    const Case cases[] = {
        {"rejecting", QStringLiteral("cupsreject"), {kQueue}, kFaultPage, false},
        {"deleted", QStringLiteral("lpadmin"), {QStringLiteral("-x"), kQueue}, kFaultPage, true},
        {"deleted at the last page",
         QStringLiteral("lpadmin"),
         {QStringLiteral("-x"), kQueue},
         kPages,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir jobs(cups.jobsFolder());
        for (const QString& f : jobs.entryList(QDir::Files)) jobs.remove(f);
        ASSERT_TRUE(cups.addQueue(kQueue, {"A4", "A3", "B4", "B5"}, true));
        ASSERT_EQ(runTool(QStringLiteral("cupsaccept"), {kQueue}), 0);
        std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
        ASSERT_EQ(printer->destination(), kQueue);
        RealPrinterRun run(*printer);
        run.fill(kPages);
        run.t.eventPump.onPump = [&](int page) {
            if (page != c.atPage) return;
            printer->flush();  // the pages before have been handed on
            ASSERT_EQ(runTool(c.program, c.args), 0);
        };
        run.print();

        const std::vector<QString> errors = run.errorMessages();
        if (!c.fails) {
            EXPECT_TRUE(errors.empty());
            const QStringList printed = cups.waitForJobs(1, 20000);
            ASSERT_EQ(printed.size(), 1) << cups.diagnostics().toStdString();
            EXPECT_EQ(markersOf(printed[0]), expectedMarkers(1, kPages));
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << cups.diagnostics().toStdString();
        EXPECT_TRUE(errors[0].startsWith(kErrorPrefix + QStringLiteral(" 1001zelv") + kErrorEnd +
                                         QLatin1Char('\r')))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(kQueue));
        EXPECT_TRUE(run.app->ended());
        QThread::msleep(300);
        EXPECT_TRUE(cups.waitForJobs(1, 0).isEmpty());
    }
}

TEST(PdfFolderFaults, FolderThatCannotBeWrittenEndsWithTheErrorMessage) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file, not a folder");
    }
    faultkit::ScopedTmpfs ro(dir.filePath(QStringLiteral("ro")), "64k");
    struct Case {
        const char* name;
        QString folder;
        std::function<void()> before;  // run when page 3 starts
    };
    std::vector<Case> cases{
        {"a path through a regular file", plain + QStringLiteral("/out"), nullptr},
        {"the folder replaced by a file during the job", dir.filePath(QStringLiteral("out")),
         [&] {
             QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
             QFile f(dir.filePath(QStringLiteral("out")));
             f.open(QIODevice::WriteOnly);
         }},
    };
    if (ro.unavailable().isEmpty()) {
        // Made read-only before the run: during it the run's open file keeps the file system
        // from being remounted, and the run completes.
        EXPECT_TRUE(ro.makeReadOnly());
        cases.push_back({"a read-only file system", ro.path(), nullptr});
    } else
        ADD_FAILURE() << ro.unavailable().toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtPrinter::Options o;
        o.forcePdf = true;
        o.pdfFolder = c.folder;
        QtPrinter printer(o);
        RealPrinterRun run(printer);
        run.fill(kPages);
        run.t.eventPump.onPump = [&](int page) {
            if (page != 3 || !c.before) return;
            EXPECT_NO_THROW(printer.flush());
            c.before();
        };
        run.print();
        const std::vector<QString> errors = run.errorMessages();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].startsWith(kErrorPrefix + QStringLiteral(" 1002zelv") + kErrorEnd +
                                         QLatin1Char('\r')))
            << errors[0].toStdString();
        EXPECT_TRUE(run.app->ended());
        // No PDF passes for the run: at most the empty file that held its name on a file
        // system that could no longer remove it.
        for (const QString& pdf : pdftools::pdfsIn(c.folder))
            EXPECT_EQ(QFileInfo(pdf).size(), 0) << pdf.toStdString();
    }
    EXPECT_EQ(TestApp::readFile(plain), QByteArray("a file, not a folder"));
}

// The PDF folder's disk fills during the run: the failure is reported, and no cut-off PDF
// passes for the printed run.
TEST(PdfFolderFaults, FullDiskIsReportedAndLeavesNoCutOffFile) {
    QTemporaryDir dir;
    // Smaller than the run's one file, which holds its font once.
    faultkit::ScopedTmpfs small(dir.filePath(QStringLiteral("small")), "16k");
    if (!small.unavailable().isEmpty()) GTEST_SKIP() << small.unavailable().toStdString();
    QtPrinter::Options o;
    o.forcePdf = true;
    o.pdfFolder = small.path();
    QtPrinter printer(o);
    RealPrinterRun run(printer);
    run.fill(400);
    run.print();
    const std::vector<QString> errors = run.errorMessages();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(kErrorPrefix + QStringLiteral(" 1002zelv") + kErrorEnd +
                                     QLatin1Char('\r')))
        << errors[0].toStdString();
    EXPECT_TRUE(run.app->ended());
    // Neither the run's file nor its hidden part stays behind.
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
