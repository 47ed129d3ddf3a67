// Printing as an office prints: a client scheduler whose queue prints over IPP Everywhere to a
// print server on 127.0.0.1, the user's own lpoptions, a server that dies or never answers.
#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QThread>

#include "pdftools.h"
#include "platform/qt/qtprinter.h"
#include "printfixture.h"
#include "privatecups.h"
#include "windows/main/frmzelv.h"
#include "windows/print/frmstop.h"

namespace {

using namespace std::chrono_literals;

std::unique_ptr<QtPrinter> printerOnFreshThread() {
    std::unique_ptr<QtPrinter> printer;
    std::thread([&] { printer = std::make_unique<QtPrinter>(); }).join();
    return printer;
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The print server with its shared queue, and the user's machine whose scheduler has a queue
// "remote" printing to it, made the default by the administrator (lpadmin -d).
class OfficePrinting : public PrintFixture {
protected:
    void SetUp() override {
        if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
        ASSERT_TRUE(server.addQueue(QStringLiteral("shared"), {"A4", "A3", "B4", "B5"}, true))
            << server.unavailable().toStdString();
        client = std::make_unique<PrivateCups>();
        ASSERT_TRUE(client->unavailable().isEmpty()) << client->unavailable().toStdString();
        ASSERT_TRUE(client->addEverywhereQueue(QStringLiteral("remote"),
                                               server.ippUri(QStringLiteral("shared"))))
            << client->unavailable().toStdString();
        int rc = -1;
        client->admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("remote")},
                      &rc);
        ASSERT_EQ(rc, 0);
        QDir().mkpath(client->home() + QStringLiteral("/.cups"));
    }

    void setLpoptions(const QByteArray& text) {
        writeFile(client->home() + QStringLiteral("/.cups/lpoptions"), text);
    }

    std::unique_ptr<App> appOn(QtPrinter& printer, int pages) {
        auto app = std::make_unique<App>(
            Services{t.dialogs, printer, t.clipboard, t.userStore, t.programInfo, t.eventPump});
        frmzelv& m = app->windows.zelv();
        m.cmbrecentfiles->setEditText(QStringLiteral("/home/u/議事録.txt"));
        m.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
        m.txtleftmage->setText(QStringLiteral("10"));
        m.optgo->setChecked(true);
        m.captionBeforeProgress = QStringLiteral("ZELV");
        app->state.printerFontName = printer.fontName();
        SharedState& s = app->state;
        s.document.store.reset(pages, 0);
        for (int p = 1; p <= pages; ++p) {
            const QByteArray b = cp932::encode(QStringLiteral("第%1頁・会議の記録").arg(p));
            s.document.store.append(std::string_view(b.constData(), b.size()));
        }
        s.document.totalLines = pages;
        s.linesPerPage = 1;
        return app;
    }

    PrivateCups server{true};
    std::unique_ptr<PrivateCups> client;
};

// The user once saved options for the queue (a Dest line, no Default line); the administrator
// made it the default. `lp` prints there with those options, and so does the program: the
// menu marks it, the run reaches the print server with 2 copies, long-edge duplex, 2-up.
TEST_F(OfficePrinting, TheDefaultAndTheSavedOptionsAreThoseLpUses) {
    setLpoptions("Dest remote copies=2 sides=two-sided-long-edge number-up=2\n");
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    EXPECT_EQ(printer->destination(), QStringLiteral("remote"));
    EXPECT_EQ(printer->savedJobOptions(),
              (JobOptions{2, QStringLiteral("two-sided-long-edge"), 2}));
    EXPECT_TRUE(printer->printsTwoSided());
    std::unique_ptr<App> app = appOn(*printer, 4);
    while (printer->destinationsPending()) QThread::msleep(10);
    app->windows.zelv().mnuprinter_Show();
    while (printer->destinationsPending()) QThread::msleep(10);
    app->windows.zelv().mnuprinter_Show();
    ASSERT_GE(app->windows.zelv().mnuprinter->actions().size(), 2);
    QAction* first = app->windows.zelv().mnuprinter->actions().at(0);
    EXPECT_EQ(first->text(), QStringLiteral("remote (既定)"));
    EXPECT_TRUE(first->isChecked());

    app->windows.zelv().printLoadedDocument(false);
    EXPECT_TRUE(t.dialogs.shown.empty()) << t.dialogs.shown[0].text.toStdString();
    const QStringList jobs = server.waitForJobs(1, 60000);
    ASSERT_EQ(jobs.size(), 1) << client->diagnostics().toStdString()
                              << server.diagnostics().toStdString();
    EXPECT_EQ(server.jobTitle(jobs[0]), QStringLiteral("議事録.txt"));
    const QString options = server.jobOptions(jobs[0]);
    EXPECT_TRUE(options.contains(QStringLiteral("sides=two-sided-long-edge")))
        << options.toStdString();
    EXPECT_TRUE(options.contains(QStringLiteral("number-up=2"))) << options.toStdString();
    EXPECT_EQ(server.jobCopies(jobs[0]), QStringLiteral("2")) << options.toStdString();
    EXPECT_EQ(pdftools::pages(jobs[0]), 4);
}

// The 印刷設定 choices go over the saved ones.
TEST_F(OfficePrinting, TheProgramsOwnChoicesGoOverTheSavedOnes) {
    setLpoptions("Default remote copies=2 sides=two-sided-long-edge number-up=2\n");
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("remote"));
    printer->setJobOptions(JobOptions{3, QStringLiteral("two-sided-short-edge"), 4});
    std::unique_ptr<App> app = appOn(*printer, 4);
    app->windows.zelv().printLoadedDocument(false);
    const QStringList jobs = server.waitForJobs(1, 60000);
    ASSERT_EQ(jobs.size(), 1) << client->diagnostics().toStdString()
                              << server.diagnostics().toStdString();
    const QString options = server.jobOptions(jobs[0]);
    EXPECT_TRUE(options.contains(QStringLiteral("sides=two-sided-short-edge")))
        << options.toStdString();
    EXPECT_TRUE(options.contains(QStringLiteral("number-up=4"))) << options.toStdString();
    EXPECT_EQ(server.jobCopies(jobs[0]), QStringLiteral("3")) << options.toStdString();
}

// The user's scheduler dies in the middle of a run: the message says why, not "successful-ok".
TEST_F(OfficePrinting, ASchedulerThatDiesMidRunIsReportedWithItsCause) {
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("remote"));
    std::unique_ptr<App> app = appOn(*printer, 40);
    t.eventPump.onPump = [&](int pump) {
        if (pump != 5) return;
        printer->flush();  // the job exists and its document is under way
        client->kill();
    };
    app->windows.zelv().printLoadedDocument(false);
    ASSERT_FALSE(t.dialogs.shown.empty());
    const QString text = t.dialogs.shown.back().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("ｴﾗｰ番号  1001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(remote)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("successful-ok"))) << text.toStdString();
    EXPECT_FALSE(text.endsWith(QStringLiteral("): "))) << text.toStdString();
}

// 中止 confirmed after the page loop, while the run is still being handed to a scheduler that
// has stopped reading it: the run is cancelled at once, the window is not held, and nothing of
// it prints once the scheduler goes on.
TEST_F(OfficePrinting, AStopAfterThePageLoopCancelsTheJob) {
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    ASSERT_EQ(printer->destination(), QStringLiteral("remote"));
    constexpr int kPages = 600;
    std::unique_ptr<App> app = appOn(*printer, kPages);
    bool stoppedInHandOn = false;
    t.eventPump.onPump = [&](int pump) {
        if (pump == 3) {
            printer->flush();  // the job exists and its document is under way
            client->pause(true);
        }
        if (pump == kPages + 1) {
            stoppedInHandOn = true;
            app->windows.stop().cmdstop->click();
        }
    };
    QElapsedTimer clock;
    clock.start();
    app->windows.zelv().printLoadedDocument(false);
    const qint64 held = clock.elapsed();
    client->pause(false);
    ASSERT_TRUE(stoppedInHandOn) << "the run was handed on before the page loop ended";
    EXPECT_LT(held, 15000);
    EXPECT_FALSE(app->ended());
    EXPECT_FALSE(app->windows.stop().isVisible());
    ASSERT_EQ(t.dialogs.shown.size(), 1u) << t.dialogs.shown.back().text.toStdString();
    EXPECT_EQ(t.dialogs.shown[0].text, QStringLiteral("印刷を中止しますか？"));
    printer.reset();  // the cancel has gone to the scheduler
    EXPECT_TRUE(server.waitForJobs(1, 3000).isEmpty());
}

// A listener on 127.0.0.1 that takes connections and never answers, as a hung print server.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(port_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The program starts and its printer menu opens at once although the print server never
// answers; the look-up gives up after a few seconds, and a print then goes to a PDF file.
TEST(SilentPrintServer, NeverHoldsTheWindow) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    QTemporaryDir dir;
    const QByteArray oldServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", silent.address());
    qputenv("ZELV_PDF_DIR", dir.filePath(QStringLiteral("out")).toLocal8Bit());
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QtPrinter> printer = printerOnFreshThread();
    EXPECT_LT(clock.elapsed(), 2000) << "the printer waited for the server at start";
    {
        TestApp t;
        App app(
            Services{t.dialogs, *printer, t.clipboard, t.userStore, t.programInfo, t.eventPump});
        // The window is made first, so that only the menu's showing is timed; a wait for the
        // server would take its connect time-out of three seconds.
        frmzelv& zelv = app.windows.zelv();
        clock.restart();
        zelv.mnuprinter_Show();
        EXPECT_LT(clock.elapsed(), 2000) << "the menu waited for the server";
        QStringList items;
        for (QAction* a : app.windows.zelv().mnuprinter->actions()) items << a->text();
        EXPECT_TRUE(items.contains(QStringLiteral("PDF ファイル")))
            << items.join(u',').toStdString();
        // The look-up ends within its short time, finding nothing.
        EXPECT_TRUE(printer->destination().isEmpty());
        EXPECT_LT(clock.elapsed(), 20000);
    }
    printer.reset();
    qunsetenv("ZELV_PDF_DIR");
    if (oldServer.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", oldServer);
}

}  // namespace
