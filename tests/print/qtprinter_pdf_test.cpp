#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include "pdftools.h"
#include "platform/qt/qtprinter.h"
#include "print/printerjob.h"
#include "print/textblock.h"
#include "printfixture.h"
#include "windows/main/frmzelv.h"

namespace {

// The main print job and the text-block print on the real backend, writing PDF files into a
// temporary folder.
class PdfOutput : public PrintFixture {
protected:
    PdfOutput() {
        QtPrinter::Options o;
        o.forcePdf = true;
        o.pdfFolder = out.path();
        printer = std::make_unique<QtPrinter>(o);
        app = std::make_unique<App>(
            Services{t.dialogs, *printer, t.clipboard, t.userStore, t.programInfo, t.eventPump});
        frmzelv& m = app->windows.zelv();
        m.cmbtype->setEditText(QStringLiteral("Ａ４縦"));
        m.txtleftmage->setText(QStringLiteral("10"));
        m.optgo->setChecked(true);
        m.captionBeforeProgress = QStringLiteral("ZELV");
        app->state.printerFontName = printer->fontName();
    }

    void fill(const QStringList& lines, int linesPerPage) {
        SharedState& s = app->state;
        s.document.store.reset(lines.size(), 0);
        for (const QString& line : lines) {
            const QByteArray b = cp932::encode(line);
            s.document.store.append(std::string_view(b.constData(), b.size()));
        }
        s.document.totalLines = lines.size();
        s.linesPerPage = linesPerPage;
    }

    QTemporaryDir out;
    std::unique_ptr<QtPrinter> printer;
    std::unique_ptr<App> app;
};

const QStringList kJapanese = {
    QStringLiteral("吾輩は猫である。名前はまだ無い。"),
    QStringLiteral("どこで生れたかとんと見当がつかぬ。"),
    QStringLiteral("何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"),
    QStringLiteral("吾輩はここで始めて人間というものを見た。"),
    QStringLiteral("しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。"),
};

// A print run is one PDF file named after the text file, its pages in order on the paper asked.
TEST_F(PdfOutput, ARunIsOneFileNamedAfterTheTextWithEveryPageInOrder) {
    struct Case {
        const char* paper;
        double width, height;  // points
        const char* font;      // the option chosen
    } cases[] = {
        {"Ａ４縦", 595.3, 841.9, "optgo"},
        {"Ｂ５横", 728.5, 515.9, "optmin"},
        {"Ａ３横", 1190.6, 841.9, "optizon"},
        {"Ｂ４縦", 728.5, 1031.8, "optgo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.font);
        QTemporaryDir folder;
        QtPrinter::Options o;
        o.forcePdf = true;
        o.pdfFolder = folder.path();
        QtPrinter own(o);
        App run(Services{t.dialogs, own, t.clipboard, t.userStore, t.programInfo, t.eventPump});
        frmzelv& m = run.windows.zelv();
        m.cmbrecentfiles->setEditText(QStringLiteral("/home/u/文書/猫.txt"));
        m.cmbtype->setEditText(QString::fromUtf8(c.paper));
        m.txtleftmage->setText(QStringLiteral("10"));
        m.findChild<QRadioButton*>(QString::fromLatin1(c.font))->setChecked(true);
        run.state.printerFontName = own.fontName();
        SharedState& s = run.state;
        for (const QString& line : kJapanese) {
            const QByteArray b = cp932::encode(line);
            s.document.store.append(std::string_view(b.constData(), b.size()));
        }
        s.document.totalLines = kJapanese.size();
        s.linesPerPage = 2;
        const std::size_t shownBefore = t.dialogs.shown.size();
        run.windows.zelv().printLoadedDocument(true);
        own.flush();

        const QStringList files = pdftools::pdfsIn(folder.path());
        ASSERT_EQ(files, QStringList{folder.filePath(QStringLiteral("猫.pdf"))});
        ASSERT_EQ(pdftools::pages(files[0]), 3);
        // The document is the user's like any file they make: the mode their umask gives,
        // not the private mode of the hidden file it was written as.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(files[0]).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_TRUE(pdftools::fontsEmbedded(files[0]));
        const QSizeF size = pdftools::pageSizePoints(files[0]);
        EXPECT_NEAR(size.width(), c.width, 1);
        EXPECT_NEAR(size.height(), c.height, 1);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            QStringList expected = kJapanese.mid(i * 2, 2);
            expected << QStringLiteral("- %1 -").arg(i + 1);
            EXPECT_EQ(pdftools::text(files[0], i + 1), expected);
        }
        EXPECT_TRUE(QDir(folder.path())
                        .entryList({QStringLiteral(".*.part")}, QDir::Hidden | QDir::Files)
                        .isEmpty());
        // The user is told once where the run is written.
        ASSERT_EQ(t.dialogs.shown.size(), shownBefore + 1);
        EXPECT_TRUE(t.dialogs.shown.back().text.endsWith(files[0]));
    }
}

TEST_F(PdfOutput, ATextBlockContinuesOnPagesOfOneDocument) {
    QStringList lines;
    for (int i = 1; i <= 150; ++i) lines << QStringLiteral("第%1行・日本語の文章").arg(i);
    printTextDocument(app->windows.zelv().printContext(), lines.join(QStringLiteral("\r\n")),
                      QStringLiteral("クリップボード"));
    const QStringList files = pdftools::pdfsIn(out.path());
    ASSERT_EQ(files, QStringList{out.filePath(QStringLiteral("クリップボード.pdf"))});
    EXPECT_EQ(pdftools::pages(files[0]), 3);
    EXPECT_EQ(pdftools::text(files[0]), lines);
}

// Runs of the same name never replace a file: they take the next free "name (n).pdf", and the
// first write of each run names its own file, once.
TEST_F(PdfOutput, RunsOfOneNameTakeTheNextFreeNameAndReplaceNothing) {
    QFile mine(out.filePath(QStringLiteral("memo.pdf")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    QFile third(out.filePath(QStringLiteral("memo (3).pdf")));
    ASSERT_TRUE(third.open(QIODevice::WriteOnly));
    third.close();

    const QStringList expected = {QStringLiteral("memo (2).pdf"), QStringLiteral("memo (4).pdf"),
                                  QStringLiteral("memo (5).pdf")};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        printer->beginJob(QStringLiteral("memo.txt"));
        for (int page = 1; page <= 2; ++page) {
            printer->printLine(QStringLiteral("run %1 page %2").arg(run).arg(page));
            printer->endDoc();
        }
        printer->endJob();
        const QString file = out.filePath(expected[run]);
        EXPECT_EQ(printer->takeNotices(),
                  QStringList{QStringLiteral("印刷結果を PDF ファイルに保存しました: ") + file});
        EXPECT_EQ(pdftools::text(file), (QStringList{QStringLiteral("run %1 page 1").arg(run),
                                                     QStringLiteral("run %1 page 2").arg(run)}));
    }
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("the user's own file"));
    EXPECT_EQ(QFileInfo(third).size(), 0);
    EXPECT_EQ(pdftools::pdfsIn(out.path()).size(), 5);
}

// A cancelled run leaves nothing in the folder, a run without documents no file at all.
TEST_F(PdfOutput, ACancelledOrEmptyRunLeavesNoFile) {
    printer->beginJob(QStringLiteral("memo.txt"));
    printer->printLine(QStringLiteral("x"));
    printer->endDoc();
    printer->cancelJob();
    printer->beginJob(QStringLiteral("memo.txt"));
    printer->endJob();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A run stopped while its pages are drawn on several threads leaves nothing behind, and the
// next run is whole.
TEST_F(PdfOutput, ARunStoppedWhileItsPagesAreDrawnLeavesNoFile) {
    const QString line =
        QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
    printer->beginJob(QStringLiteral("long.txt"));
    for (int page = 0; page < 250; ++page) {
        for (int k = 0; k < 40; ++k) printer->printLine(line);
        printer->endDoc();
    }
    printer->cancelJob();
    printer->flush();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    printer->beginJob(QStringLiteral("short.txt"));
    for (int page = 0; page < 20; ++page) {
        printer->printLine(QString::number(page + 1));
        printer->endDoc();
    }
    printer->endJob();
    const QString file = out.filePath(QStringLiteral("short.pdf"));
    EXPECT_EQ(pdftools::pdfsIn(out.path()), QStringList{file});
    EXPECT_EQ(pdftools::pages(file), 20);
}

// A run's pages count as handed on only once they are in its output, whether they were drawn
// in chunks on other threads or wait for the rest of their chunk: what the page loop waits for
// before it closes the job, and what a refused page is told at.
TEST_F(PdfOutput, PagesAreHandedOnOnlyOnceTheyAreInTheOutput) {
    QTemporaryDir folder;
    QFile stream(folder.filePath(QStringLiteral("stream.pdf")));
    ASSERT_TRUE(stream.open(QIODevice::ReadWrite));
    QtPrinter::Options o;
    o.pdfStream = stream.handle();
    QtPrinter own(o);
    own.beginJob(QStringLiteral("memo.txt"));
    for (int pages : {3, 20}) {
        SCOPED_TRACE(pages);
        while (own.handedOn() == false) QThread::msleep(1);
        const int before = static_cast<int>(QFile(stream.fileName()).size());
        for (int page = 0; page < pages; ++page) {
            own.printLine(QStringLiteral("第%1頁").arg(page + 1));
            own.endDoc();
        }
        while (!own.handedOn()) QThread::msleep(1);
        QFile written(stream.fileName());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll().mid(before);
        EXPECT_EQ(bytes.count("/Type /Page "), pages);
    }
    own.endJob();
}

// While a run is written, nothing stands under its name: a run killed on the way leaves no empty
// or cut-off "name.pdf" (and the next run is not pushed to "name (2).pdf"). Where the file is
// is said once the run has ended, and the run never waits on that box.
TEST_F(PdfOutput, TheFileTakesItsNameOnlyWhenTheRunIsWhole) {
    fill(numbered(12), 2);
    app->windows.zelv().cmbrecentfiles->setEditText(QStringLiteral("/home/u/月報.txt"));
    QStringList namedDuringRun;
    std::size_t boxesDuringRun = 0;
    t.eventPump.onPump = [&](int pump) {
        if (pump != 4) return;
        printer->flush();  // the pages so far are written
        namedDuringRun = pdftools::pdfsIn(out.path());
        boxesDuringRun = t.dialogs.shown.size();
    };
    app->windows.zelv().printLoadedDocument(false);
    EXPECT_EQ(namedDuringRun, QStringList());
    EXPECT_EQ(boxesDuringRun, 0u);
    const QString file = out.filePath(QStringLiteral("月報.pdf"));
    EXPECT_EQ(pdftools::pdfsIn(out.path()), QStringList{file});
    EXPECT_EQ(pdftools::pages(file), 6);
    ASSERT_EQ(t.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.dialogs.shown[0].text,
              QStringLiteral("印刷結果を PDF ファイルに保存しました: ") + file);
    EXPECT_EQ(t.dialogs.shown[0].title, QStringLiteral("zelv"));
}

// The program ending in the middle of a run (SIGTERM, the session closing) leaves no part of
// the run under its name, and no hidden file either.
TEST_F(PdfOutput, ARunTheProgramLeavesInTheMiddleLeavesNoFile) {
    fill(numbered(12), 2);
    t.eventPump.onPump = [&](int pump) {
        if (pump == 4) app->state.ending = true;
    };
    app->windows.zelv().printLoadedDocument(false);
    printer->flush();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(t.dialogs.shown.empty());
}

// What a killed run left (its hidden file) goes at the next start; the file a running copy of
// the program is writing, which it keeps locked, stays.
TEST_F(PdfOutput, LeftoversOfAKilledRunAreRemovedAtTheNextStart) {
    QTemporaryDir folder;
    const QString killed = folder.filePath(QStringLiteral(".zelv-Ab12Cd.part"));
    const QString running = folder.filePath(QStringLiteral(".zelv-Ef34Gh.part"));
    const QString users = folder.filePath(QStringLiteral("報告.pdf"));
    for (const QString& f : {killed, running, users}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.5 part");
    }
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        QtPrinter::Options o;
        o.forcePdf = true;
        o.pdfFolder = folder.path();
        QtPrinter next(o);
        next.flush();
    }
    ::close(held);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".zelv-Ef34Gh.part"), QStringLiteral("報告.pdf")}));
}

TEST_F(PdfOutput, TheBasePageFitsItsPaperWithPageNumbers) {
    // 64 lines and the number on "Ａ４縦", 12-point Gothic: one sheet each, nothing spilled.
    fill(numbered(128), 64);
    app->windows.zelv().printLoadedDocument(true);
    printer->flush();
    const QStringList files = pdftools::pdfsIn(out.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(pdftools::pages(files[0]), 2);
    const QStringList second = pdftools::text(files[0], 2);
    ASSERT_EQ(second.size(), 65);
    EXPECT_EQ(second.front(), QStringLiteral("行65"));
    EXPECT_EQ(second.back(), QStringLiteral("- 2 -"));
}

TEST_F(PdfOutput, ALineTooLongForThePageIsDrawnNarrowerWholeAndTabsReachEightColumnStops) {
    fill({QString(400, QLatin1Char('x')) + QStringLiteral("END"), QStringLiteral("a\tb"),
          QStringLiteral("全角\tc")},
         3);
    app->windows.zelv().txtleftmage->setText(QStringLiteral("0"));
    app->windows.zelv().printLoadedDocument(false);
    printer->flush();
    const QStringList files = pdftools::pdfsIn(out.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(pdftools::pages(files[0]), 1);
    // Nothing is left out and nothing passes the printable area's edge.
    const auto pages = pdftools::words(files[0]);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 5u);
    EXPECT_EQ(pages[0][0].text, QString(400, QLatin1Char('x')) + QStringLiteral("END"));
    const double edge = 5 / 25.4 * 72;
    const double right = pdftools::pageSizePoints(files[0]).width() - edge;
    for (const pdftools::Word& w : pages[0]) EXPECT_LE(w.xMax, right + 0.6);
    EXPECT_EQ(pages[0][2].text, QStringLiteral("b"));
    EXPECT_NEAR(pages[0][2].xMin, edge + 8 * 6, 0.6);
}

TEST(QtPrinterSetup, ReportsItsFontAndRefusesUnknownCodes) {
    QTemporaryDir folder;
    QtPrinter::Options o;
    o.forcePdf = true;
    o.pdfFolder = folder.path();
    QtPrinter printer(o);
    EXPECT_FALSE(printer.fontName().isEmpty());
    EXPECT_GT(printer.fontSize(), 0);
    EXPECT_EQ(printer.paperSize(), 9);
    EXPECT_EQ(printer.orientation(), 1);
    for (int code : {8, 9, 12, 13}) EXPECT_NO_THROW(printer.setPaperSize(code));
    for (int code : {1, 11, 14}) {
        SCOPED_TRACE(code);
        try {
            printer.setPaperSize(code);
            ADD_FAILURE() << "accepted";
        } catch (const PrintFailure& f) {
            EXPECT_EQ(f.number, 380);
        }
    }
    EXPECT_THROW(printer.setOrientation(3), PrintFailure);
    EXPECT_EQ(printer.paperSize(), 13);
}

TEST(QtPrinterSetup, AnUnwritableFolderIsAFailureOfItsOwn) {
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QtPrinter::Options o;
    o.forcePdf = true;
    o.pdfFolder = folder.filePath(QStringLiteral("file/sub"));
    QtPrinter printer(o);
    printer.printLine(QStringLiteral("x"));
    try {
        printer.endDoc();
        printer.flush();  // the run's file is made as its first document is handed on
        FAIL() << "no failure";
    } catch (const PrintFailure& f) {
        EXPECT_NE(f.number, 380);
        EXPECT_NE(f.number, 0);
        EXPECT_TRUE(f.description.contains(o.pdfFolder));
    }
}

TEST(QtPrinterSetup, NoDestinationMeansPdfFiles) {
    QTemporaryDir folder;
    qputenv("CUPS_SERVER", folder.filePath(QStringLiteral("no-such.sock")).toLocal8Bit());
    qputenv("ZELV_PDF_DIR", folder.filePath(QStringLiteral("out")).toLocal8Bit());
    QtPrinter printer;
    EXPECT_TRUE(printer.destination().isEmpty());
    EXPECT_EQ(printer.pdfFolder(), folder.filePath(QStringLiteral("out")));
    printer.printLine(QStringLiteral("x"));
    printer.endDoc();
    printer.flush();
    EXPECT_EQ(pdftools::pdfsIn(folder.filePath(QStringLiteral("out"))).size(), 1);
    qunsetenv("ZELV_PDF_DIR");
}

// A printer that writes one PDF file (zelv-print -o, the filter's stream) asks no print server
// anything: one that takes the connection and never answers would hold the print for seconds.
TEST(QtPrinterSetup, APrinterOfOnePdfFileAsksNoServer) {
    QTemporaryDir folder;
    const QByteArray socketPath = folder.filePath(QStringLiteral("silent.sock")).toLocal8Bit();
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 8), 0);
    const QByteArray previous = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socketPath);
    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
    {
        QtPrinter::Options o;
        o.pdfFile = pdf;
        QtPrinter printer(o);
        EXPECT_TRUE(printer.destination().isEmpty());
        printer.beginJob(QStringLiteral("out"));
        printer.printLine(QStringLiteral("x"));
        printer.endDoc();
        printer.endJob();
    }
    EXPECT_EQ(pdftools::pages(pdf), 1);
    EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "the printer connected to the server";
    ::close(server);
    qputenv("CUPS_SERVER", previous);
}

}  // namespace
