#include <thread>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QThread>

#include "app/storedstate.h"
#include "pdftools.h"
#include "platform/qt/qtprinter.h"
#include "print/printsetup.h"
#include "printfixture.h"
#include "privatecups.h"
#include "windows/main/frmzelv.h"
#include "windows/print/frmstop.h"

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

    // The lines of a document whose every page holds `linesPerPage` of them.
    static void fillLines(App& app, const QStringList& lines, int linesPerPage) {
        SharedState& s = app.state;
        for (const QString& line : lines) {
            const QByteArray b = cp932::encode(line);
            s.document.store.append(std::string_view(b.constData(), b.size()));
        }
        s.document.totalLines = lines.size();
        s.linesPerPage = linesPerPage;
    }

    PrivateCups cups;
};

TEST_F(CupsOutput, ARunIsOneJobNamedAfterTheFileWithEveryPageInOrder) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4", "A3", "B4", "B5"}, true))
        << cups.unavailable().toStdString();
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("zelvall"));
    std::unique_ptr<App> app = appOn(*printer);
    app->windows.zelv().cmbtype->setEditText(QStringLiteral("Ｂ４縦"));
    app->windows.zelv().cmbrecentfiles->setEditText(QStringLiteral("/home/u/報告書 2026.txt"));

    const QStringList lines = {QStringLiteral("一頁目の一行目"), QStringLiteral("一頁目の二行目"),
                               QStringLiteral("二頁目の一行目"), QStringLiteral("二頁目の二行目"),
                               QStringLiteral("三頁目")};
    fillLines(*app, lines, 2);
    app->windows.zelv().printLoadedDocument(false);
    EXPECT_TRUE(t.dialogs.shown.empty());

    const QStringList jobs = cups.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1) << cups.diagnostics().toStdString();
    EXPECT_EQ(cups.jobTitle(jobs[0]), QStringLiteral("報告書 2026.txt"));
    ASSERT_EQ(pdftools::pages(jobs[0]), 3);
    EXPECT_EQ(pdftools::text(jobs[0], 1), lines.mid(0, 2));
    EXPECT_EQ(pdftools::text(jobs[0], 2), lines.mid(2, 2));
    EXPECT_EQ(pdftools::text(jobs[0], 3), (QStringList{lines[4]}));
    const QSizeF size = pdftools::pageSizePoints(jobs[0]);
    EXPECT_NEAR(size.width(), 728.5, 1);
    EXPECT_NEAR(size.height(), 1031.8, 1);
    // The job asks for JIS B4 by its PWG name.
    EXPECT_TRUE(cups.jobOptions(jobs[0]).contains(QStringLiteral("media=jis_b4_257x364mm")))
        << cups.jobOptions(jobs[0]).toStdString();
    QThread::msleep(200);
    EXPECT_EQ(cups.waitForJobs(2, 0).size(), 1);
}

// 中止 while page 2 starts: page 1 prints, the started page comes out as far as it was printed
// (its start line), and nothing after it reaches the queue.
TEST_F(CupsOutput, StopOnPage2LeavesThePagesBeforeIt) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4"}, true));
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    std::unique_ptr<App> app = appOn(*printer);
    app->windows.zelv().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    fillLines(*app, {QStringLiteral("頁1"), QStringLiteral("頁2"), QStringLiteral("頁3")}, 1);
    t.eventPump.onPump = [&](int pump) {
        if (pump == 2) app->windows.stop().cmdstop->click();
    };
    app->windows.zelv().printLoadedDocument(false);
    const QStringList jobs = cups.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1) << cups.diagnostics().toStdString();
    ASSERT_EQ(pdftools::pages(jobs[0]), 2);
    EXPECT_EQ(pdftools::text(jobs[0], 1), QStringList{QStringLiteral("頁1")});
    EXPECT_EQ(pdftools::text(jobs[0], 2), QStringList{});
}

// Pages are rendered while the job goes on but must reach the queue whole and in their order.
TEST_F(CupsOutput, ManyPagesArriveInOrder) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4", "A3", "B4", "B5"}, true))
        << cups.unavailable().toStdString();
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    std::unique_ptr<App> app = appOn(*printer);
    app->windows.zelv().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    constexpr int kPages = 24;
    QStringList lines;
    for (int page = 1; page <= kPages; ++page)
        for (int line = 1; line <= 3; ++line)
            lines << QStringLiteral("第%1頁%2行").arg(page).arg(line);
    fillLines(*app, lines, 3);
    app->windows.zelv().printLoadedDocument(true);
    EXPECT_TRUE(t.dialogs.shown.empty());

    const QStringList jobs = cups.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1) << cups.diagnostics().toStdString();
    ASSERT_EQ(pdftools::pages(jobs[0]), kPages);
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        const QStringList text = pdftools::text(jobs[0], page);
        ASSERT_EQ(text.size(), 4);
        EXPECT_EQ(text[0], QStringLiteral("第%1頁1行").arg(page));
        EXPECT_EQ(text[3], QStringLiteral("- %1 -").arg(page));
    }
}

// Papers are asked for by their PWG names: a queue without the paper refuses it with 380 before
// the first page (answered No: nothing reaches the queue); one with it gets the job in it.
TEST_F(CupsOutput, PapersAreAskedForByTheirPwgNames) {
    struct Case {
        const char* queue;
        QStringList sizes;
        const char* paper;
        const char* media;  // nullptr: refused
        double width, height;
    } cases[] = {
        {"nob4", {"A4", "A3"}, "Ｂ４縦", nullptr, 0, 0},
        {"nob5", {"A4", "A3"}, "Ｂ５縦", nullptr, 0, 0},
        {"jisb5", {"A4", "B5"}, "Ｂ５縦", "jis_b5_182x257mm", 515.9, 728.5},
        {"a3", {"A4", "A3"}, "Ａ３横", "iso_a3_297x420mm", 1190.6, 841.9},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(cups.addQueue(QString::fromLatin1(c.queue), c.sizes, false))
            << cups.unavailable().toStdString();
    int jobsSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
        printer->chooseDestination(QString::fromLatin1(c.queue));
        ASSERT_EQ(printer->destination(), QString::fromLatin1(c.queue));
        std::unique_ptr<App> app = appOn(*printer);
        app->windows.zelv().cmbtype->setEditText(QString::fromUtf8(c.paper));
        fillLines(*app, {QStringLiteral("一"), QStringLiteral("二")}, 1);
        t.dialogs.shown.clear();
        t.dialogs.answer(MsgResult::No);
        app->windows.zelv().printLoadedDocument(false);
        if (!c.media) {
            ASSERT_EQ(t.dialogs.shown.size(), 1u);
            EXPECT_TRUE(t.dialogs.shown[0].text.startsWith(QStringLiteral("このプリンタは")));
            QThread::msleep(300);
            EXPECT_EQ(cups.waitForJobs(jobsSoFar + 1, 0).size(), jobsSoFar);
            continue;
        }
        t.dialogs.answers.clear();
        EXPECT_TRUE(t.dialogs.shown.empty());
        const QStringList jobs = cups.waitForJobs(++jobsSoFar);
        ASSERT_EQ(jobs.size(), jobsSoFar) << cups.diagnostics().toStdString();
        EXPECT_TRUE(cups.jobOptions(jobs.back()).contains(QStringLiteral("media=") + c.media))
            << cups.jobOptions(jobs.back()).toStdString();
        EXPECT_EQ(pdftools::pages(jobs.back()), 2);
        const QSizeF size = pdftools::pageSizePoints(jobs.back());
        EXPECT_NEAR(size.width(), c.width, 1);
        EXPECT_NEAR(size.height(), c.height, 1);
    }
}

// ｵﾌﾟｼｮﾝ → プリンタ lists the queues (the default marked) and the PDF files; the choice is kept
// in the store, comes back at the next start and is used by the runs; once the chosen queue has
// gone, the run goes to the default and says so.
TEST_F(CupsOutput, TheDestinationMenuListsTheQueuesAndTheChoiceOutlivesARestart) {
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvall"), {"A4"}, true));
    ASSERT_TRUE(cups.addQueue(QStringLiteral("zelvother"), {"A4"}, false));
    auto menuOf = [](App& app) {
        // The list as the server gives it, once the look-ups under way have ended.
        while (app.printer().destinationsPending()) QThread::msleep(10);
        frmzelv& m = app.windows.zelv();
        m.mnuprinter_Show();
        QStringList items;
        for (QAction* a : m.mnuprinter->actions())
            // The line that says the list is being asked for afresh, which it is at every show.
            if (a->isEnabled() || a->isSeparator())
                items << (a->isChecked() ? QStringLiteral("* ") : QString()) + a->text();
        return items;
    };
    {
        std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
        std::unique_ptr<App> app = appOn(*printer);
        EXPECT_EQ(menuOf(*app),
                  (QStringList{QStringLiteral("* zelvall (既定)"), QStringLiteral("zelvother"),
                               QStringLiteral("PDF ファイル"), QString(),
                               QStringLiteral("印刷設定...")}));
        app->windows.zelv().mnuprinter->actions().at(1)->trigger();
        EXPECT_EQ(printer->destination(), QStringLiteral("zelvother"));
    }
    EXPECT_EQ(t.userStore.get(QStringLiteral("Zelv"), QStringLiteral("Print"),
                              QStringLiteral("Destination")),
              QStringLiteral("zelvother"));

    // The next start.
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    std::unique_ptr<App> app = appOn(*printer);
    Stateload(*app);
    app->windows.zelv().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    EXPECT_EQ(printer->destination(), QStringLiteral("zelvother"));
    EXPECT_EQ(
        menuOf(*app),
        (QStringList{QStringLiteral("zelvall (既定)"), QStringLiteral("* zelvother"),
                     QStringLiteral("PDF ファイル"), QString(), QStringLiteral("印刷設定...")}));
    fillLines(*app, {QStringLiteral("選んだ先")}, 1);
    app->windows.zelv().printLoadedDocument(false);
    QStringList jobs = cups.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1) << cups.diagnostics().toStdString();
    EXPECT_EQ(cups.jobQueue(jobs[0]), QStringLiteral("zelvother"));

    int rc = -1;
    cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("zelvother")}, &rc);
    ASSERT_EQ(rc, 0);
    app->windows.zelv().printLoadedDocument(false);
    jobs = cups.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2) << cups.diagnostics().toStdString();
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.shown[0].text,
              QStringLiteral("プリンタ zelvother が見つかりません。zelvall に印刷します。"));
    EXPECT_EQ(printer->destination(), QStringLiteral("zelvall"));
    EXPECT_EQ(cups.jobQueue(jobs[1]), QStringLiteral("zelvall"));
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
