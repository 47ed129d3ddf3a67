#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>
#include <QPageSize>
#include <QString>

#include "platform/printer.h"
#include "platform/qt/cupsdestination.h"
#include "platform/qt/printscript.h"
#include "platform/qt/printspooler.h"

class CupsDestination;

// The system printer: a CUPS destination (the one chosen, else the default as libcups chooses
// it: lpoptions -d, CUPS_SERVER, PRINTER, LPDEST), or, when "PDF ファイル" is chosen or there is
// no destination, one PDF file per print run in an output folder (ZELV_PDF_DIR, else "Zelv" in
// the user's documents folder). Documents are recorded here on the user-interface thread and
// handed on in order by a PrintSpooler, each run as one job.
class QtPrinter : public Printer {
public:
    struct Options {
        // Print to the PDF folder even when a CUPS destination exists.
        bool forcePdf = false;
        // The PDF folder; empty = ZELV_PDF_DIR, else Documents/Zelv.
        QString pdfFolder;
        // Every run becomes this one PDF file instead (replaced once the run is whole).
        QString pdfFile;
        // Every run is written to this open descriptor as its pages are made.
        int pdfStream = -1;
        // Ended documents waiting to be handed on at most; endDoc waits beyond (0: no bound).
        int queueLimit = 0;
    };

    QtPrinter();
    explicit QtPrinter(Options options);
    ~QtPrinter() override;

    int paperSize() const override { return paperSize_; }
    void setPaperSize(int code) override;
    int orientation() const override { return orientation_; }
    void setOrientation(int code) override;
    QString fontName() const override { return fontName_; }
    void setFontName(const QString& name) override { fontName_ = name; }
    double fontSize() const override { return fontSize_; }
    void setFontSize(double points) override { fontSize_ = points; }
    int currentX() const override { return x_; }
    void setCurrentX(int twips) override { x_ = twips; }
    void setCurrentY(int twips) override { y_ = twips; }
    void printLine(const QString& text) override;
    void printEmptyLine() override;
    void printTextBlock(const QString& text) override;
    int pageWidth() const override;
    void setDocumentTitle(const QString& title) override { title_ = title; }
    void endDoc() override;
    void killDoc() override;
    void beginJob(const QString& title) override;
    void endJob() override;
    void cancelJob() override;
    QStringList takeNotices() override;
    std::vector<PrintDestination> destinations() const override;
    void chooseDestination(const QString& name) override;
    QString chosenDestination() const override { return chosen_; }
    void flush() override;
    bool handedOn() const override;

    // The CUPS queue runs go to; empty when they become PDF files.
    QString destination() const { return queue_; }
    QString pdfFolder() const { return pdfFolder_; }
    // The default PDF folder: ZELV_PDF_DIR, else "Zelv" in the user's documents folder.
    static QString defaultPdfFolder();

private:
    // A line of the last page as it was set, one font height below the one before it.
    struct PlacedLine {
        int line = -1;  // index among the page's script lines; -1 for an empty line
        int top = 0;    // twips
        int ascent = 0;
        int height = 0;
    };
    struct Metrics {
        int height = 0;  // twips
        int ascent = 0;
    };

    void throwPendingFailure();
    void takeStartedFile();
    // Looks up the chosen destination (falling back to the default, then to PDF files) and
    // what paper it offers.
    void resolveDestination(bool tellFallback);
    void ensureRun();
    PrintSpooler::Run runOf(const QString& title) const;
    void ensureOpen();
    const Metrics& metrics(int fontIndex);
    int fontIndex();
    void emitLine(const QString& text, bool draw, bool mayBreakPage);
    void fitLastPage();
    QPageSize pageSizeOf(int code) const;
    QString mediaOf(int code) const;
    QSizeF printableTwips() const;
    bool supports(int code) const;

    Options options_;
    CupsServer server_;
    QString chosen_;
    QString queue_;
    QString pdfFolder_;
    bool listsMedia_ = false;
    std::vector<int> offered_;  // paper codes the destination offers
    QPageSize defaultSize_;
    QString defaultMedia_;
    QStringList notices_;

    bool inRun_ = false;
    bool implicitRun_ = false;

    int paperSize_ = kPaperA4;
    int orientation_ = kPortrait;
    QString fontName_;
    QString title_;
    double fontSize_ = 12;
    int x_ = 0;
    int y_ = 0;

    bool open_ = false;
    bool pageUsed_ = false;
    int pageHeight_ = 0;
    PrintScript script_;
    std::vector<PlacedLine> placed_;
    std::map<std::pair<QString, double>, int> fontIndexes_;
    std::map<std::pair<QString, double>, Metrics> metrics_;
    QImage measure_;

    std::unique_ptr<PrintSpooler> spooler_;
};
