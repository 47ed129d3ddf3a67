#pragma once

#include <QImage>
#include <QPageSize>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/printer.h"
#include "platform/qt/printscript.h"

class PrintSpooler;

// The system printer: the CUPS default destination (as libcups chooses it: lpoptions -d,
// CUPS_SERVER, PRINTER, LPDEST), or, when there is none, one PDF file per print document in an
// output folder (ZELV_PDF_DIR, else "Zelv" in the user's documents folder). Documents are
// recorded here on the user-interface thread and rendered and handed on in order by a
// PrintSpooler.
class QtPrinter : public Printer {
public:
    struct Options {
        // Print to the PDF folder even when a CUPS destination exists.
        bool forcePdf = false;
        // The PDF folder; empty = ZELV_PDF_DIR, else Documents/Zelv.
        QString pdfFolder;
        // Rendering threads; 0 = chosen from the machine.
        int renderThreads = 0;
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
    void flush() override;
    bool handedOn() const override;

    // The CUPS queue documents go to; empty when they become PDF files.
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
    void ensureOpen();
    const Metrics& metrics(int fontIndex);
    int fontIndex();
    void emitLine(const QString& text, bool draw, bool mayBreakPage);
    void fitLastPage();
    QPageSize pageSizeOf(int code) const;
    QSizeF printableTwips() const;
    bool supports(const QPageSize& size) const;
    // The destination's own entry for a page size, if it lists it.
    const QPageSize* destinationSize(const QPageSize& size) const;

    Options options_;
    QString queue_;
    QString pdfFolder_;
    std::vector<QPageSize> supported_;  // the destination's page sizes (CUPS only)
    QPageSize defaultSize_;
    bool folderReady_ = false;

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
    std::size_t backlogLimit_ = 8;
};
