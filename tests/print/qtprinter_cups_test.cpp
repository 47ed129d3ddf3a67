#include <thread>

#include "pdftools.h"
#include "platform/qt/qtprinter.h"
#include "print/printjob.h"
#include "print/printsetup.h"
#include "printfixture.h"
#include "privatecups.h"

namespace {

// libcups remembers the server it first talked to, per thread: a printer made on a fresh
// thread reads CUPS_SERVER (and PRINTER) as they are now, whatever ran before in this process.
std::unique_ptr<QtPrinter> printerOnFreshThread() {
    std::unique_ptr<QtPrinter> printer;
    std::thread([&] { printer = std::make_unique<QtPrinter>(); }).join();
    return printer;
}

class CupsOutput : public PrintFixture {
protected:
    void SetUp() override {
        if (!cups.unavailable().isEmpty()) GTEST_SKIP() << cups.unavailable().toStdString();
    }

    std::unique_ptr<App> appOn(QtPrinter& printer) {
        auto app = std::make_unique<App>(
            Services{t.dialogs, printer, t.clipboard, t.userStore, t.programInfo, t.eventPump});
        frmzelv& m = app->windows.zelv();
        m.txtleftmage->setText(QStringLiteral("10"));
        m.optmin->setChecked(true);
        m.captionBeforeProgress = QStringLiteral("ZELV");
        app->state.printerFontName = printer.fontName();
        return app;
    }

    PrivateCups cups;
};

TEST_F(CupsOutput, TheDefaultQueueGetsOneJobPerPageInOrder) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4", "A3", "B4", "B5"}, true))
        << cups.unavailable().toStdString();
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("zelvall"));
    std::unique_ptr<App> app = appOn(*printer);
    app->windows.zelv().cmbtype->setEditText(QStringLiteral("Ｂ４縦"));

    const QStringList lines = {QStringLiteral("一頁目の一行目"), QStringLiteral("一頁目の二行目"),
                               QStringLiteral("二頁目の一行目"), QStringLiteral("二頁目の二行目"),
                               QStringLiteral("三頁目")};
    SharedState& s = app->state;
    for (const QString& line : lines) {
        const QByteArray b = cp932::encode(line);
        s.lineStore.append(std::string_view(b.constData(), b.size()));
    }
    s.totalLines = lines.size();
    s.linesPerPage = 2;
    printLoadedDocument(*app, false);
    printer->flush();
    EXPECT_TRUE(t.dialogs.shown.empty());

    const QStringList jobs = cups.waitForJobs(3);
    ASSERT_EQ(jobs.size(), 3) << cups.diagnostics().toStdString();
    EXPECT_EQ(pdftools::text(jobs[0]), lines.mid(0, 2));
    EXPECT_EQ(pdftools::text(jobs[1]), lines.mid(2, 2));
    EXPECT_EQ(pdftools::text(jobs[2]), (QStringList{lines[4]}));
    const QSizeF size = pdftools::pageSizePoints(jobs[0]);
    EXPECT_NEAR(size.width(), 728.5, 1);
    EXPECT_NEAR(size.height(), 1031.8, 1);
}

// Pages are rendered side by side but must reach the queue whole and in their order.
TEST_F(CupsOutput, ManyPagesArriveInOrder) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4", "A3", "B4", "B5"}, true))
        << cups.unavailable().toStdString();
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    std::unique_ptr<App> app = appOn(*printer);
    app->windows.zelv().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    constexpr int kPages = 24;
    SharedState& s = app->state;
    for (int page = 1; page <= kPages; ++page)
        for (int line = 1; line <= 3; ++line) {
            const QByteArray b = cp932::encode(QStringLiteral("第%1頁%2行").arg(page).arg(line));
            s.lineStore.append(std::string_view(b.constData(), b.size()));
        }
    s.totalLines = 3 * kPages;
    s.linesPerPage = 3;
    printLoadedDocument(*app, true);
    EXPECT_TRUE(t.dialogs.shown.empty());

    const QStringList jobs = cups.waitForJobs(kPages);
    ASSERT_EQ(jobs.size(), kPages) << cups.diagnostics().toStdString();
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        const QStringList text = pdftools::text(jobs[page - 1]);
        ASSERT_EQ(text.size(), 4);
        EXPECT_EQ(text[0], QStringLiteral("第%1頁1行").arg(page));
        EXPECT_EQ(text[3], QStringLiteral("- %1 -").arg(page));
    }
}

TEST_F(CupsOutput, AQueueWithoutB4RefusesIt) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4", "A3", "B4", "B5"}, true));
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvnob4"), {"A4", "A3"}, false));
    // PRINTER chooses the destination as libcups always lets it.
    qputenv("PRINTER", "zelvnob4");
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    qunsetenv("PRINTER");
    ASSERT_EQ(printer->destination(), QStringLiteral("zelvnob4"));
    std::unique_ptr<App> app = appOn(*printer);
    try {
        Papersetup(*app, QStringLiteral("Ｂ４縦"));
        FAIL() << "B4 accepted";
    } catch (const PrintFailure& f) {
        EXPECT_EQ(f.number, 380);
    }
    EXPECT_NO_THROW(Papersetup(*app, QStringLiteral("Ａ３横")));
    EXPECT_NO_THROW(Papersetup(*app, QStringLiteral("Ａ４縦")));
}

TEST_F(CupsOutput, ARefusedJobIsAFailureOfItsOwn) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4", "A3", "B4", "B5"}, true));
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("zelvall"));
    QProcess reject;
    reject.start(QStringLiteral("cupsreject"), {QStringLiteral("zelvall")});
    ASSERT_TRUE(reject.waitForFinished(10000));
    ASSERT_EQ(reject.exitCode(), 0);
    printer->printLine(QStringLiteral("x"));
    printer->endDoc();
    try {
        printer->flush();  // the job is handed on here, and refused
        printer->printLine(QStringLiteral("y"));
        FAIL() << "no failure reported";
    } catch (const PrintFailure& f) {
        EXPECT_NE(f.number, 380);
        EXPECT_TRUE(f.description.contains(QStringLiteral("zelvall")));
    }
}

}  // namespace
