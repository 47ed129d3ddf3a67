#include <QDir>
#include <QTemporaryDir>

#include "pdftools.h"
#include "platform/qt/qtprinter.h"
#include "print/printjob.h"
#include "print/textblock.h"
#include "printfixture.h"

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
        s.lineStore.reset(lines.size(), 0);
        for (const QString& line : lines) {
            const QByteArray b = cp932::encode(line);
            s.lineStore.append(std::string_view(b.constData(), b.size()));
        }
        s.totalLines = lines.size();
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

TEST_F(PdfOutput, EveryPageIsItsOwnFileInOrderOnThePaperAsked) {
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
        m.cmbtype->setEditText(QString::fromUtf8(c.paper));
        m.txtleftmage->setText(QStringLiteral("10"));
        m.findChild<QRadioButton*>(QString::fromLatin1(c.font))->setChecked(true);
        run.state.printerFontName = own.fontName();
        SharedState& s = run.state;
        for (const QString& line : kJapanese) {
            const QByteArray b = cp932::encode(line);
            s.lineStore.append(std::string_view(b.constData(), b.size()));
        }
        s.totalLines = kJapanese.size();
        s.linesPerPage = 2;
        printLoadedDocument(run, true);
        own.flush();

        const QStringList files = pdftools::pdfsIn(folder.path());
        ASSERT_EQ(files.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pdftools::pages(files[i]), 1);
            EXPECT_TRUE(pdftools::fontsEmbedded(files[i]));
            const QSizeF size = pdftools::pageSizePoints(files[i]);
            EXPECT_NEAR(size.width(), c.width, 1);
            EXPECT_NEAR(size.height(), c.height, 1);
            QStringList expected = kJapanese.mid(i * 2, 2);
            expected << QStringLiteral("- %1 -").arg(i + 1);
            EXPECT_EQ(pdftools::text(files[i]), expected);
        }
        EXPECT_TRUE(QDir(folder.path())
                        .entryList({QStringLiteral(".*.part")}, QDir::Hidden | QDir::Files)
                        .isEmpty());
    }
}

TEST_F(PdfOutput, ATextBlockContinuesOnPagesOfOneDocument) {
    QStringList lines;
    for (int i = 1; i <= 150; ++i) lines << QStringLiteral("第%1行・日本語の文章").arg(i);
    printTextDocument(*app, lines.join(QStringLiteral("\r\n")));
    printer->flush();
    const QStringList files = pdftools::pdfsIn(out.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(pdftools::pages(files[0]), 3);
    EXPECT_EQ(pdftools::text(files[0]), lines);
}

TEST_F(PdfOutput, TheBasePageFitsItsPaperWithPageNumbers) {
    // 64 lines and the number on "Ａ４縦", 12-point Gothic: one sheet each, nothing spilled.
    fill(numbered(128), 64);
    printLoadedDocument(*app, true);
    printer->flush();
    const QStringList files = pdftools::pdfsIn(out.path());
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) EXPECT_EQ(pdftools::pages(f), 1);
    const QStringList second = pdftools::text(files[1]);
    ASSERT_EQ(second.size(), 65);
    EXPECT_EQ(second.front(), QStringLiteral("行65"));
    EXPECT_EQ(second.back(), QStringLiteral("- 2 -"));
}

TEST_F(PdfOutput, LongLinesAreCutNotWrappedAndTabsReachEightColumnStops) {
    fill({QString(400, QLatin1Char('x')) + QStringLiteral("END"), QStringLiteral("a\tb"),
          QStringLiteral("全角\tc")},
         3);
    app->windows.zelv().txtleftmage->setText(QStringLiteral("0"));
    printLoadedDocument(*app, false);
    printer->flush();
    const QStringList files = pdftools::pdfsIn(out.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(pdftools::pages(files[0]), 1);
    const QStringList text = pdftools::text(files[0], 0, true);
    ASSERT_EQ(text.size(), 3);
    EXPECT_FALSE(text[0].contains(QStringLiteral("END")));
    EXPECT_EQ(text[1], QStringLiteral("a       b"));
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

}  // namespace
