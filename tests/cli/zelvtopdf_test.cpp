/*
 * Checks that a CUPS filter turns text into the same PDF pages as the zelv-print program, and that
 * it fails with an error message on what it cannot print. The fixture's tests write an input file,
 * submit it with lp to a private scheduler, and compare what arrives with zelv-print's output for
 * matching settings. Jobs meant to fail are followed through the scheduler's job list and log
 * instead. One test runs the filter directly with the scheduler's argument list and needs no
 * scheduler at all.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include "clirun.h"
#include "platform/cp932.h"
#include "privatecups.h"

namespace {

// The ZELV_SOURCE_DIR literal is joined to the rest of the path at compile time, so the rules come
// from the source tree and not from an installed copy.
QString readConvs() {
    QFile f(QStringLiteral(ZELV_SOURCE_DIR "/data/zelv.convs"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A scheduler of the test's own with the built filter in its filter folder and the package's
// zelv.convs in its configuration: a queue that takes PDF as it is and keeps every job.
class FilterQueue : public ::testing::Test {
protected:
    // The filter and its conversion rules are handed over at construction, before SetUp adds the
    // queue. GoogleTest builds a new fixture for each test, so job counts start from nothing every
    // time.
    FilterQueue() : cups(false, {builtProgram("zelvtopdf")}, readConvs()) {}

    // A skip or a failed assertion here keeps the test body from running, so the bodies can take
    // the office queue for granted.
    void SetUp() override {
        if (!cups.unavailable().isEmpty()) GTEST_SKIP() << cups.unavailable().toStdString();
        ASSERT_TRUE(cups.addQueue(QStringLiteral("office"),
                                  {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("B4"),
                                   QStringLiteral("B5")},
                                  true))
            << cups.diagnostics().toStdString();
    }

    // The QFile closes when it goes out of scope, so the bytes are on disk before the path reaches
    // lp. A name used again replaces the earlier content.
    QString writeText(const QString& name, const QByteArray& bytes) {
        QFile f(files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // lp of the file with the options; the number of the job it made.
    int lp(const QString& path, const QStringList& options = {}) {
        QStringList args{QStringLiteral("-d"), QStringLiteral("office")};
        // Each option needs its own -o, and the path goes last: {"media=A3", "landscape"} becomes
        // -d office -o media=A3 -o landscape path.
        for (const QString& o : options) args << QStringLiteral("-o") << o;
        int rc = -1;
        const QString out = cups.admin(QStringLiteral("lp"), args << path, &rc);
        EXPECT_EQ(rc, 0) << out.toStdString();
        // The job number is read from lp's reply, so "office-12" gives 12. Without a match the
        // result is -1; EXPECT_EQ above does not stop the function, so callers assert that the
        // number is above 0.
        const auto m = QRegularExpression(QStringLiteral("office-(\\d+)")).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // zelv-print -o with its options: the PDF.
    QString zelvPrint(const QString& path, const QStringList& options) {
        // The counter gives every PDF of a test its own name, so a later call does not overwrite a
        // file that is still to be compared.
        const QString pdf = files.filePath(QStringLiteral("zelv-print-%1.pdf").arg(++made));
        const CliRun run = runProgram(builtProgram("zelv-print"),
                                      options + QStringList{QStringLiteral("-o"), pdf, path});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return pdf;
    }

    // Waits until the job has ended one way or another; its lines of lpstat -l.
    QString waitForEnd(int job) {
        // Polls the job list every 100 ms until the job's entry shows a final state. After 30
        // seconds it gives up and returns the last entry seen, which is empty if the job was not
        // listed.
        const QString name = QStringLiteral("office-%1").arg(job);
        QElapsedTimer clock;
        clock.start();
        QString status;
        while (clock.elapsed() < 30000) {
            const QString list = cups.jobList();
            // The trailing space keeps office-1 from matching office-12. The entry then runs up to
            // the next line that starts with "office-", which takes in the detail lines below the
            // job's own line.
            const int at = list.indexOf(name + QLatin1Char(' '));
            status = at < 0 ? QString() : list.mid(at).section(QStringLiteral("\noffice-"), 0, 0);
            // "job-completed" matches a success as well as a completion with errors, so this only
            // tells that the job is over; the caller has to look at which end it was.
            if (status.contains(QStringLiteral("job-completed")) ||
                status.contains(QStringLiteral("job-stopped")) ||
                status.contains(QStringLiteral("aborted")) ||
                status.contains(QStringLiteral("errors")))
                return status;
            QThread::msleep(100);
        }
        return status;
    }

    QString errorLog() const { return cups.diagnostics(); }

    PrivateCups cups;
    QTemporaryDir files;
    int made = 0;
};

// Text sent with lp comes out as the pages zelv-print makes with the same settings: Shift-JIS
// and UTF-8 alike, the job's options laying it out as the program's options do.
TEST_F(FilterQueue, LpOfTextGivesThePagesOfZelvPrint) {
    const QString text = sampleText(200);
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList jobOptions;
        QStringList zelvPrintOptions;
    } cases[] = {
        {"Shift-JIS, defaults",
         cp932::encode(text),
         {},
         {QStringLiteral("--paper=A4"), QStringLiteral("--portrait"), QStringLiteral("--margin=0"),
          QStringLiteral("--lines=0"), QStringLiteral("--font=gothic")}},
        {"UTF-8, B4 landscape with every option",
         text.toUtf8(),
         {QStringLiteral("media=jis_b4_257x364mm"), QStringLiteral("orientation-requested=4"),
          QStringLiteral("zelv-margin=12"), QStringLiteral("zelv-lines=-4"),
          QStringLiteral("zelv-page-numbers"), QStringLiteral("zelv-font=mincho")},
         {QStringLiteral("--paper=B4"), QStringLiteral("--landscape"),
          QStringLiteral("--margin=12"), QStringLiteral("--lines=-4"),
          QStringLiteral("--page-numbers"), QStringLiteral("--font=mincho")}},
        {"Shift-JIS, A3 landscape in small type",
         cp932::encode(text),
         {QStringLiteral("media=A3"), QStringLiteral("landscape"), QStringLiteral("zelv-small"),
          QStringLiteral("zelv-font=printer")},
         {QStringLiteral("--paper=A3"), QStringLiteral("--landscape"), QStringLiteral("--margin=0"),
          QStringLiteral("--lines=0"), QStringLiteral("--small"),
          QStringLiteral("--font=printer")}},
    };
    int jobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeText(QStringLiteral("報告書.txt"), c.bytes);
        ASSERT_GT(lp(path, c.jobOptions), 0);
        // The count is the total for this scheduler, not the number of new jobs, so the second
        // case waits for two. As each job arrives before the next is sent, the last entry is the
        // one just submitted.
        const QStringList arrived = cups.waitForJobs(++jobs);
        ASSERT_EQ(arrived.size(), jobs) << errorLog().toStdString();
        expectSamePages(zelvPrint(path, c.zelvPrintOptions), arrived.back());
        EXPECT_EQ(cups.jobTitle(arrived.back()), QStringLiteral("報告書.txt"));
    }
}

// What the filter cannot print fails its job with an ERROR: line for the log; nothing waits.
TEST_F(FilterQueue, WhatCannotBePrintedFailsTheJobWithAnError) {
    // Bytes of every value, as a client that calls anything text sends them.
    QByteArray binary;
    // 7 and 256 share no factor, so every run of 256 steps yields each byte value once, zero
    // included: i = 1 gives 7 and i = 37 gives 259 % 256 = 3. The 4096 bytes hold 16 such runs.
    for (int i = 0; i < 4096; ++i) binary += char(i * 7 % 256);
    // The document-format option declares the binary bytes to be text, so the scheduler passes
    // them to the filter instead of judging their type itself. Each error text differs from the
    // others because the log is searched as a whole.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList options;
        const char* error;
    } cases[] = {
        {"binary file sent as text",
         binary,
         {QStringLiteral("document-format=text/plain")},
         "not text"},
        {"unknown option",
         cp932::encode(sampleText(5)),
         {QStringLiteral("zelv-colour=red")},
         "unknown option zelv-colour"},
        {"value out of range",
         cp932::encode(sampleText(5)),
         {QStringLiteral("zelv-lines=20")},
         "zelv-lines=20"},
        {"another paper",
         cp932::encode(sampleText(5)),
         {QStringLiteral("media=Letter")},
         "media 'Letter'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // lp is expected to accept these jobs: the refusal comes later, when the filter runs, so
        // it shows in the job's status and not in lp's exit code.
        const int job = lp(writeText(QStringLiteral("bad.txt"), c.bytes), c.options);
        ASSERT_GT(job, 0);
        const QString status = waitForEnd(job);
        EXPECT_FALSE(status.contains(QStringLiteral("job-completed-successfully")))
            << status.toStdString();
        EXPECT_TRUE(errorLog().contains(QString::fromUtf8(c.error))) << errorLog().toStdString();
    }
    // The collector keeps what reached it even of a failed job: nothing.
    for (const QString& arrived : cups.waitForJobs(1, 500))
        EXPECT_EQ(QFileInfo(arrived).size(), 0) << cups.jobOptions(arrived).toStdString();
}

// The filter as the scheduler calls it: the PDF on standard output, from the file named or from
// standard input; ERROR: lines and a failed status for what it cannot print, standard output
// left empty.
TEST(ZelvToPdf, FollowsTheFilterConvention) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray text = cp932::encode(sampleText(150));
    const QString path = write(QStringLiteral("memo.txt"), text);
    const QString expected = dir.filePath(QStringLiteral("expected.pdf"));
    ASSERT_EQ(runProgram(builtProgram("zelv-print"),
                         {QStringLiteral("--paper=B5"), QStringLiteral("--portrait"),
                          QStringLiteral("--margin=0"), QStringLiteral("--lines=+2"),
                          QStringLiteral("--font=gothic"), QStringLiteral("-o"), expected, path})
                  .exitCode,
              0);
    // job-uuid and number-up are not the filter's own options and must not make it fail, whereas
    // an unknown name starting with zelv- does, as the cases below show.
    const QString options = QStringLiteral("media=B5 zelv-lines=2 job-uuid=urn:uuid:1 number-up=1");
    // The order is job number, user, title, copies and options. A sixth argument names the file;
    // with only these five the filter reads standard input.
    const QStringList job{QStringLiteral("7"), QStringLiteral("user"), QStringLiteral("memo.txt"),
                          QStringLiteral("1"), options};
    for (const bool fromStdin : {false, true}) {
        SCOPED_TRACE(fromStdin ? "standard input" : "file");
        const CliRun run =
            runProgram(builtProgram("zelvtopdf"), fromStdin ? job : job + QStringList{path},
                       fromStdin ? text : QByteArray());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("INFO: zelvtopdf:"))) << run.err.toStdString();
        const QString out = write(QStringLiteral("out.pdf"), run.out);
        expectSamePages(expected, out);
    }

    // The messages name the title from the third argument, not the file read: empty.txt is
    // reported as memo.txt. The byte arrays with a zero byte inside give their length, since they
    // would otherwise end at that byte.
    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        const char* says;
    } cases[] = {
        {"empty file",
         job + QStringList{write(QStringLiteral("empty.txt"), {})},
         {},
         "ERROR: zelvtopdf: memo.txt: nothing to print"},
        {"empty standard input", job, {}, "nothing to print"},
        {"UTF-16",
         job + QStringList{write(QStringLiteral("u16"), QByteArray("\xFE\xFF\0h\0i", 6))},
         {},
         "ERROR: zelvtopdf: memo.txtは UTF-16"},
        {"binary",
         job + QStringList{write(QStringLiteral("bin"), QByteArray("ab\0cd", 5))},
         {},
         "ERROR: zelvtopdf: the document is not text"},
        {"unknown option",
         {QStringLiteral("7"), QStringLiteral("u"), QStringLiteral("t"), QStringLiteral("1"),
          QStringLiteral("zelv-size=3"), path},
         {},
         "ERROR: zelvtopdf: unknown option zelv-size"},
        {"missing file", job + QStringList{dir.filePath(QStringLiteral("gone.txt"))}, {}, "ERROR:"},
        {"too few arguments", {QStringLiteral("7"), QStringLiteral("u")}, {}, "Usage: zelvtopdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runProgram(builtProgram("zelvtopdf"), c.args, c.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        // Standard output is the document itself, so on failure even a partial PDF there would
        // count as output to print.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Eight jobs at once: eight filters side by side, every job whole.
TEST_F(FilterQueue, EightJobsAtOnceAllArriveWhole) {
    const QString path = writeText(QStringLiteral("八.txt"), cp932::encode(sampleText(660)));
    // lp returns once the job is queued, so all eight are submitted before the wait begins.
    for (int i = 0; i < 8; ++i) ASSERT_GT(lp(path), 0);
    const QStringList arrived = cups.waitForJobs(8, 120000);
    ASSERT_EQ(arrived.size(), 8) << errorLog().toStdString();
    const QString expected =
        zelvPrint(path, {QStringLiteral("--paper=A4"), QStringLiteral("--portrait"),
                         QStringLiteral("--margin=0"), QStringLiteral("--lines=0"),
                         QStringLiteral("--font=gothic")});
    // All eight jobs print the same file with the same settings, so one expected PDF serves for
    // each and the order of arrival does not matter.
    const QStringList text = pdftools::text(expected);
    for (const QString& pdf : arrived) {
        SCOPED_TRACE(pdf.toStdString());
        EXPECT_EQ(pdftools::pages(pdf), pdftools::pages(expected));
        EXPECT_EQ(pdftools::text(pdf), text);
    }
}

}  // namespace
