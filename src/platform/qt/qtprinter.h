#pragma once

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QPageSize>
#include <QString>

#include "platform/printer.h"
#include "platform/qt/cupsdestination.h"
#include "platform/qt/printscript.h"
#include "platform/qt/printspooler.h"

class CupsDestination;

// The system printer: a CUPS destination (the one chosen, else the default as `lp` finds it:
// LPDEST, PRINTER, the user's lpoptions Default, the server's default), or, when "PDF ファイル"
// is chosen or there is no destination, one PDF file per print run in an output folder
// (ZELV_PDF_DIR, else "Zelv" in the user's documents folder). Documents are recorded here on
// the user-interface thread and handed on in order by a PrintSpooler, each run as one job.
// Destinations are looked up on threads of their own: nothing here waits for the network
// before a run begins or something about the destination itself is asked.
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

    int paperSize() const override;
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
    void endUnfinishedJob() override;
    void cancelJob() override;
    QStringList takeNotices() override;
    std::vector<PrintDestination> destinations() const override;
    void chooseDestination(const QString& name) override;
    QString chosenDestination() const override { return chosen_; }
    bool destinationsPending() const override;
    void refreshDestinations() override;
    void setJobOptions(const JobOptions& options) override { jobOptions_ = options; }
    JobOptions jobOptions() const override { return jobOptions_; }
    JobOptions savedJobOptions() const override { return resolved().saved; }
    bool printsTwoSided() const override { return resolved().twoSided; }
    void flush() override;
    bool handedOn() const override;
    bool waitHandedOn(int milliseconds) const override;

    // The CUPS queue runs go to; empty when they become PDF files.
    QString destination() const { return resolved().queue; }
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

    // What a look-up found: the destinations for the menu, and the one runs go to (the chosen
    // one, else the default, else none: PDF files) with what it offers.
    struct Resolved {
        std::vector<PrintDestination> list;  // kPdfDestination last
        bool listed = false;                 // the list came from the server
        QString queue;
        bool fellBack = false;  // the chosen destination is not there
        bool listsMedia = false;
        std::vector<int> offered;  // paper codes the destination offers
        QPageSize defaultSize{QPageSize::A4};
        QString defaultMedia;
        bool twoSided = false;
        JobOptions saved;
    };
    static Resolved lookUp(const CupsServer& server, const QString& chosen, bool forcePdf);

    void throwPendingFailure();
    void takeFinishedFile();
    // Starts looking the destinations up afresh for the choice as it is now.
    void startLookup() const;
    // What the last look-up found, waiting for one still running.
    const Resolved& resolved() const;
    // Takes a finished look-up without waiting.
    void poll() const;
    void ensureRun();
    PrintSpooler::Run runOf(const QString& title, const QString& queue) const;
    // Whether every run is a PDF (the folder's, the one file's or the stream's), never a job.
    bool pdfOnly() const;
    void ensureOpen();
    // The index of the font now set among the document's fonts, added with its metrics when new.
    int fontIndex();
    Metrics measure(const ScriptFont& font);
    void emitLine(const QString& text, bool draw, bool mayBreakPage);
    void fitLastPage();
    QPageSize pageSizeOf(int code) const;
    QString mediaOf(int code) const;
    QSizeF printableTwips() const;
    bool supports(int code) const;

    Options options_;
    CupsServer server_;
    QString chosen_;
    QString pdfFolder_;
    JobOptions jobOptions_;
    QStringList notices_;
    mutable Resolved known_;
    mutable std::future<Resolved> pending_;
    // Look-ups overtaken by a newer one, kept until they end (a future of std::async waits for
    // its thread when it goes).
    mutable std::vector<std::future<Resolved>> overtaken_;

    bool inRun_ = false;
    bool implicitRun_ = false;
    bool runToFile_ = false;

    // Until a paper is set, the destination's own (0: none of the four).
    std::optional<int> paperSize_;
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
    std::vector<Metrics> fontMetrics_;  // of the document's fonts, by index
    int lastFont_ = -1;                 // the index fontIndex() gave last, for this name and size
    QString lastFontName_;
    double lastFontSize_ = 0;
    std::map<std::pair<QString, double>, Metrics> metrics_;

    std::future<void> widths_;  // the width table being made; waited for when the printer goes
    std::unique_ptr<PrintSpooler> spooler_;
};
