// Long print runs through CUPS schedulers of the test's own, as users of a shared office
// printer and of a print server meet them: a 3,000-page document to a stock-configured queue
// whose printer takes 50 ms a page, and a run through a client scheduler that prints over IPP
// Everywhere to a second scheduler on 127.0.0.1. Each arrives as one job named after the file,
// every page present and in order. Labelled "slow" in ctest.

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/cp932.h"
#include "platform/qt/qtprinter.h"
#include "pdftools.h"
#include "privatecups.h"
#include "faultkit.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"

namespace {

using namespace std::chrono_literals;

QString marker(int page) { return QStringLiteral("page %1").arg(page, 4, 10, QLatin1Char('0')); }

// libcups keeps the server it first reached per thread: a printer made on a fresh thread reads
// the scheduler's address as the environment gives it now.
std::unique_ptr<QtPrinter> printerOnFreshThread() {
    std::unique_ptr<QtPrinter> printer;
    std::thread([&] { printer = std::make_unique<QtPrinter>(); }).join();
    return printer;
}

// The main print job of a Japanese document of `pages` pages, each beginning with its marker.
struct DocumentRun {
    DocumentRun(QtPrinter& printer, int pages, int linesPerPage)
        : app(Services{t.dialogs, printer, t.clipboard, t.userStore, t.programInfo, t.eventPump}) {
        frmzelv& m = app.windows.zelv();
        m.cmbrecentfiles->setEditText(QStringLiteral("/home/u/長い文書.txt"));
        m.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
        m.txtleftmage->setText(QStringLiteral("10"));
        m.optgo->setChecked(true);
        m.captionBeforeProgress = QStringLiteral("ZELV");
        app.state.printerFontName = printer.fontName();
        SharedState& s = app.state;
        const QByteArray body = cp932::encode(
            QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"));
        s.document.store.reset(pages * linesPerPage, 0);
        for (int p = 1; p <= pages; ++p) {
            s.document.store.append(marker(p).toStdString());
            for (int l = 1; l < linesPerPage; ++l)
                s.document.store.append(std::string_view(body.constData(), body.size()));
        }
        s.document.totalLines = pages * linesPerPage;
        s.linesPerPage = linesPerPage;
    }

    TestApp t;
    App app;
};

// Every page's marker, in page order, from one job file.
QStringList markersOf(const QString& job) {
    QStringList markers;
    for (const QString& line : pdftools::text(job))
        if (line.startsWith(QStringLiteral("page "))) markers << line;
    return markers;
}

QStringList expectedMarkers(int pages) {
    QStringList out;
    for (int p = 1; p <= pages; ++p) out << marker(p);
    return out;
}

TEST(LongRun, ThreeThousandPagesToAStockSlowQueueArriveAsOneJobInOrder) {
    if (faultkit::sanitized())
        GTEST_SKIP() << "a run of this length under AddressSanitizer measures the sanitizer";
    PrivateCups cups;
    if (!cups.unavailable().isEmpty()) GTEST_SKIP() << cups.unavailable().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("office"), {"A4", "A3", "B4", "B5"}, true));
    constexpr int kPages = 3000;
    constexpr int kMsPerPage = 50;
    cups.setMillisecondsPerPage(kMsPerPage);
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("office"));
    DocumentRun run(*printer, kPages, 20);

    QElapsedTimer clock;
    clock.start();
    {
        faultkit::Watchdog dog(240s, "the 3,000-page print run");
        run.app.windows.zelv().printLoadedDocument(false);
    }
    const qint64 msRun = clock.elapsed();
    EXPECT_TRUE(run.t.dialogs.shown.empty());
    EXPECT_FALSE(run.app.ended());

    const QStringList jobs = cups.waitForJobs(1, (kPages * kMsPerPage) + 120000);
    const qint64 msArrived = clock.elapsed();
    ASSERT_EQ(jobs.size(), 1) << cups.diagnostics().toStdString();
    EXPECT_EQ(cups.jobTitle(jobs[0]), QStringLiteral("長い文書.txt"));
    EXPECT_EQ(pdftools::pages(jobs[0]), kPages);
    EXPECT_EQ(markersOf(jobs[0]), expectedMarkers(kPages));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(cups.waitForJobs(2, 0).size(), 1);  // and no other job
    std::printf("long run: %d pages handed on in %lld ms, out of the slow queue after %lld ms\n",
                kPages, static_cast<long long>(msRun), static_cast<long long>(msArrived));
}

// The client scheduler's queue prints through IPP Everywhere to the server's queue; the server
// receives the run as one job with every page.
TEST(LongRun, ThroughAnIppEverywherePrintServerTheRunIsOneJob) {
    PrivateCups server(true);
    if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("shared"), {"A4", "A3", "B4", "B5"}, true))
        << server.unavailable().toStdString();
    PrivateCups client;
    ASSERT_TRUE(client.unavailable().isEmpty()) << client.unavailable().toStdString();
    ASSERT_TRUE(client.addEverywhereQueue(QStringLiteral("viaserver"),
                                          server.ippUri(QStringLiteral("shared"))))
        << client.unavailable().toStdString();
    int rc = -1;
    client.admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("viaserver")},
                 &rc);
    ASSERT_EQ(rc, 0);

    constexpr int kPages = 300;
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("viaserver"));
    DocumentRun run(*printer, kPages, 20);
    {
        faultkit::Watchdog dog(240s, "the print run through the print server");
        run.app.windows.zelv().printLoadedDocument(false);
    }
    EXPECT_TRUE(run.t.dialogs.shown.empty());

    const QStringList jobs = server.waitForJobs(1, 120000);
    ASSERT_EQ(jobs.size(), 1) << client.diagnostics().toStdString()
                              << server.diagnostics().toStdString();
    EXPECT_EQ(server.jobTitle(jobs[0]), QStringLiteral("長い文書.txt"));
    EXPECT_EQ(pdftools::pages(jobs[0]), kPages);
    EXPECT_EQ(markersOf(jobs[0]), expectedMarkers(kPages));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(server.waitForJobs(2, 0).size(), 1);
}

}  // namespace
