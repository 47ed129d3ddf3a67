// Large work: a print job of 2,000 pages through a CUPS scheduler of the test's own on the real
// printer backend, and a 1 GB file loaded through the preview command. Each prints its figures
// (pages, time, resident memory) for the record. Not run under AddressSanitizer, whose
// shadow memory and speed are not the program's.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include "document/loading.h"
#include "faultkit.h"
#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "print/pdftools.h"
#include "print/printjob.h"
#include "print/privatecups.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSanitizedSkip =
    "load figures are not meaningful under AddressSanitizer (shadow memory, slower code)";

QString marker(int page) { return QStringLiteral("soak page %1").arg(page, 4, 10, QLatin1Char('0')); }

TEST(Soak, TwoThousandPagesThroughCupsArriveOnceInOrderWithFlatMemory) {
    if (faultkit::sanitized()) GTEST_SKIP() << kSanitizedSkip;
    PrivateCups cups;
    if (!cups.unavailable().isEmpty()) GTEST_SKIP() << cups.unavailable().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvsoak"), {"A4", "A3", "B4", "B5"}, true));
    // Pages are rendered in the temporary folder: this test's own, to see that none stays.
    QTemporaryDir renderFolder;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(renderFolder.path()));
    std::unique_ptr<QtPrinter> printer;
    std::thread([&] { printer = std::make_unique<QtPrinter>(); }).join();
    if (oldTmp.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", oldTmp);
    ASSERT_EQ(printer->destination(), QStringLiteral("zelvsoak"));

    constexpr int kPages = 2000;
    constexpr int kLinesPerPage = 20;
    TestApp t;
    App app(Services{t.dialogs, *printer, t.clipboard, t.userStore, t.programInfo, t.eventPump});
    frmzelv& m = app.windows.zelv();
    m.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    m.txtleftmage->setText(QStringLiteral("10"));
    m.optgo->setChecked(true);
    m.captionBeforeProgress = QStringLiteral("ZELV");
    app.state.printerFontName = printer->fontName();
    SharedState& s = app.state;
    const QByteArray body = cp932::encode(QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"));
    s.lineStore.reset(kPages * kLinesPerPage, 0);
    for (int p = 1; p <= kPages; ++p) {
        s.lineStore.append(marker(p).toStdString());
        for (int l = 1; l < kLinesPerPage; ++l) s.lineStore.append(std::string_view(body.constData(), body.size()));
    }
    s.totalLines = kPages * kLinesPerPage;
    s.linesPerPage = kLinesPerPage;

    long rssAt100 = 0, rssMax = 0;
    std::string samples;
    QElapsedTimer clock;
    clock.start();
    qint64 msAt100 = 0;
    t.eventPump.onPump = [&](int page) {
        if (page == 101) {
            rssAt100 = faultkit::residentKb();
            msAt100 = clock.elapsed();
        }
        if (page > 101 && page % 50 == 0) rssMax = std::max(rssMax, faultkit::residentKb());
        if (page % 250 == 1) samples += " " + std::to_string(page - 1) + ":" + std::to_string(faultkit::residentKb());
    };
    {
        faultkit::Watchdog dog(240s, "the 2,000-page print job");
        printLoadedDocument(app, false);
    }
    const qint64 msJob = clock.elapsed();
    const long rssEnd = faultkit::residentKb();
    rssMax = std::max(rssMax, rssEnd);
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_FALSE(app.ended());

    const QStringList jobs = cups.waitForJobs(kPages, 60000);
    const qint64 msArrived = clock.elapsed();
    ASSERT_EQ(jobs.size(), kPages) << cups.diagnostics().toStdString();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(cups.waitForJobs(kPages + 1, 0).size(), kPages);  // and no more

    // One document of all the jobs in job order; its text holds every page's marker once.
    QTemporaryDir scratch;
    const QString all = scratch.filePath(QStringLiteral("all.pdf"));
    QProcess unite;
    unite.start(QStringLiteral("pdfunite"), QStringList(jobs) << all);
    ASSERT_TRUE(unite.waitForFinished(120000));
    ASSERT_EQ(unite.exitCode(), 0) << unite.readAllStandardError().toStdString();
    EXPECT_EQ(pdftools::pages(all), kPages);
    QStringList markers;
    for (const QString& line : pdftools::text(all))
        if (line.startsWith(QStringLiteral("soak page "))) markers << line;
    QStringList expected;
    for (int p = 1; p <= kPages; ++p) expected << marker(p);
    EXPECT_EQ(markers, expected);
    // Every rendered page was removed once lp had taken it.
    EXPECT_EQ(QDir(renderFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    std::printf("soak: %d pages; page loop %lld ms (first 100 pages %lld ms); all %d jobs out of "
                "CUPS after %lld ms; VmRSS at page 100 %ld kB, highest after %ld kB, at the end "
                "%ld kB (growth %ld kB)\n",
                kPages, static_cast<long long>(msJob), static_cast<long long>(msAt100), kPages,
                static_cast<long long>(msArrived), rssAt100, rssMax, rssEnd, rssMax - rssAt100);
    std::printf("soak: VmRSS kB after pages%s\n", samples.c_str());
    RecordProperty("rss_growth_kb", std::to_string(rssMax - rssAt100));
    EXPECT_LT(rssMax - rssAt100, 8 * 1024) << "resident memory grew from page 100 to page 2,000";
}

// A 1 GiB file of short Shift-JIS lines, written into a temporary folder and removed after.
class GigabyteFile : public testing::Test {
protected:
    static constexpr int kBlockLines = 13107;
    static constexpr int kBlocks = 1024;
    static constexpr int kLineBytes = 80;  // CR LF included

    void SetUp() override {
        if (faultkit::sanitized()) GTEST_SKIP() << kSanitizedSkip;
        QByteArray block;
        block.reserve(kBlockLines * kLineBytes);
        const QByteArray text = cp932::encode(QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"));
        for (int i = 0; i < kBlockLines; ++i) {
            QByteArray line = QByteArray::number(i).rightJustified(8, '0') + ' ' + text;
            line = line.leftJustified(kLineBytes - 2, '.');
            block += line + "\r\n";
        }
        ASSERT_EQ(block.size(), kBlockLines * kLineBytes);
        path = dir.filePath(QStringLiteral("gigabyte.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int b = 0; b < kBlocks; ++b) ASSERT_EQ(f.write(block), block.size());
        ASSERT_TRUE(f.flush());
        size = f.size();
    }
    void TearDown() override {
        if (!path.isEmpty()) QFile::remove(path);
    }

    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
};

TEST_F(GigabyteFile, FirstLinesThenAllWithinTheMemoryRatio) {
    TestApp t;
    frmzelv& m = t.app->windows.zelv();
    m.setWindowTitle(QStringLiteral("ZELV"));
    m.cmbtype->setCurrentText(QStringLiteral("Ａ４縦"));
    m.txtleftmage->setText(QStringLiteral("10"));
    m.cmbpage->setCurrentText(QStringLiteral("0"));
    m.cmbrecentfiles->setEditText(path);
    const double limitKb = (1.25 * static_cast<double>(size) + 40.0 * 1024 * 1024) / 1024;

    struct Step {
        const char* name;
        std::vector<MsgResult> answers;
        std::int64_t lines;
    } steps[] = {
        {"first 50,000 lines", {MsgResult::Yes}, 50001},
        // The reuse question answered Cancel reads again; the big-file question No reads all.
        {"all", {MsgResult::Cancel, MsgResult::No}, std::int64_t{kBlockLines} * kBlocks},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (MsgResult a : step.answers) t.dialogs.answer(a);
        t.dialogs.shown.clear();
        const long before = faultkit::residentKb();
        ASSERT_TRUE(faultkit::resetPeak());
        QElapsedTimer clock;
        clock.start();
        {
            faultkit::Watchdog dog(180s, "the 1 GB load");
            m.cmdpreview_Click();
        }
        const qint64 ms = clock.elapsed();
        const long peak = faultkit::peakResidentKb();
        ASSERT_EQ(t.dialogs.shown.size(), step.answers.size());
        ASSERT_TRUE(t.app->windows.preview().isVisible());
        ASSERT_GE(t.state().lineWidthBytes, kLineBytes - 2);
        EXPECT_EQ(t.state().totalLines, step.lines);
        const std::string_view last = t.state().lineStore.bytes(step.lines - 1);
        EXPECT_EQ(last.substr(0, 8), QByteArray::number((step.lines - 1) % kBlockLines).rightJustified(8, '0').toStdString());
        std::printf("1 GB load, %s: %lld bytes, %lld lines in %lld ms; VmRSS %ld kB before, "
                    "peak %ld kB (growth %ld kB, limit %.0f kB)\n",
                    step.name, static_cast<long long>(size), static_cast<long long>(t.state().totalLines),
                    static_cast<long long>(ms), before, peak, peak - before, limitKb);
        EXPECT_LT(peak - before, limitKb);
        if (step.lines == 50001) EXPECT_LT(peak - before, 64 * 1024) << "the first lines took more than 64 MB";
        t.app->windows.preview().hide();
    }
    // The store is given back when the next file is chosen and read.
    t.state().lineStore.clear();
}

}  // namespace
