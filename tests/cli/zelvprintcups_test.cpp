#include <QDir>
#include <QFile>
#include <QSettings>

#include "clirun.h"
#include "platform/cp932.h"
#include "privatecups.h"

namespace {

// zelv-print against a scheduler of the test's own: "office" (the default, every paper) and
// "a4only" (A4 alone). Its HOME is the scheduler's, so the user's Zelv.ini lives there too.
class ZelvPrintToCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cups.unavailable().isEmpty()) GTEST_SKIP() << cups.unavailable().toStdString();
        ASSERT_TRUE(cups.addQueue(QStringLiteral("office"),
                                  {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("B4"),
                                   QStringLiteral("B5")},
                                  true));
        ASSERT_TRUE(cups.addQueue(QStringLiteral("a4only"), {QStringLiteral("A4")}, false));
        QFile f(files.filePath(QStringLiteral("議事録.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(cp932::encode(sampleText(150)));
        text = f.fileName();
        pdfFolder = files.filePath(QStringLiteral("pdf"));
    }

    CliRun zelvPrint(const QStringList& args) {
        QProcessEnvironment env = noDisplay();
        env.insert(QStringLiteral("ZELV_PDF_DIR"), pdfFolder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), files.filePath(QStringLiteral("config")));
        return runProgram(builtProgram("zelv-print"), args, {}, env);
    }

    // The printer chosen in the window's ｵﾌﾟｼｮﾝ → プリンタ.
    void choosePrinter(const QString& name) {
        QSettings ini(files.filePath(QStringLiteral("config/Zelv/Zelv.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Print/Destination"), name);
    }

    // The same pages as a PDF file, to compare with.
    QString expected(const QStringList& options) {
        const QString pdf = files.filePath(QStringLiteral("expected.pdf"));
        EXPECT_EQ(zelvPrint(options + QStringList{QStringLiteral("-o"), pdf, text}).exitCode, 0);
        return pdf;
    }

    PrivateCups cups;
    QTemporaryDir files;
    QString text;
    QString pdfFolder;
};

// -d sends one job named after the file; without -o and -d the pages go where the window
// prints: the printer chosen in its menu with its 印刷設定, else the CUPS default; "PDF ファイル"
// makes a PDF file.
TEST_F(ZelvPrintToCups, PrintsWhereItIsToldOrWhereTheWindowPrints) {
    const QStringList options{QStringLiteral("--paper=A4"), QStringLiteral("--margin=5")};
    const QString same = expected(options);

    CliRun run =
        zelvPrint(options + QStringList{QStringLiteral("-d"), QStringLiteral("a4only"), text});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList jobs = cups.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(cups.jobQueue(jobs[0]), QStringLiteral("a4only"));
    EXPECT_EQ(cups.jobTitle(jobs[0]), QStringLiteral("議事録.txt"));
    expectSamePages(same, jobs[0]);

    run = zelvPrint(options + QStringList{text});  // nothing chosen: the default
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    jobs = cups.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(cups.jobQueue(jobs[1]), QStringLiteral("office"));

    // The printer chosen in the window, with the window's 印刷設定.
    choosePrinter(QStringLiteral("a4only"));
    {
        QSettings ini(files.filePath(QStringLiteral("config/Zelv/Zelv.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Print/NumberUp"), 2);
    }
    ASSERT_EQ(zelvPrint(options + QStringList{text}).exitCode, 0);
    jobs = cups.waitForJobs(3);
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(cups.jobQueue(jobs[2]), QStringLiteral("a4only"));
    EXPECT_TRUE(cups.jobOptions(jobs[2]).contains(QStringLiteral("number-up=2")))
        << cups.jobOptions(jobs[2]).toStdString();
    EXPECT_FALSE(cups.jobOptions(jobs[0]).contains(QStringLiteral("number-up=2")));

    choosePrinter(QStringLiteral("PDF ファイル"));
    run = zelvPrint(options + QStringList{text});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString pdf = QDir(pdfFolder).filePath(QStringLiteral("議事録.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(QString::fromLocal8Bit(run.out).contains(pdf));
    expectSamePages(same, pdf);
    EXPECT_EQ(cups.waitForJobs(4, 300).size(), 3);
}

// A paper the destination does not offer, or a destination that is not there, is refused
// before any job is made.
TEST_F(ZelvPrintToCups, RefusesAPaperTheDestinationLacksAndADestinationThatIsNotThere) {
    CliRun run = zelvPrint(
        {QStringLiteral("--paper=B4"), QStringLiteral("-d"), QStringLiteral("a4only"), text});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("B4"))) << run.err.toStdString();
    run = zelvPrint({QStringLiteral("-d"), QStringLiteral("nosuchqueue"), text});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("no CUPS destination 'nosuchqueue'")))
        << run.err.toStdString();
    EXPECT_TRUE(cups.waitForJobs(1, 500).isEmpty());
    EXPECT_TRUE(cups.jobList().trimmed().isEmpty()) << cups.jobList().toStdString();
}

}  // namespace
