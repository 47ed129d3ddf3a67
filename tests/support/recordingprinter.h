#pragma once

#include <functional>
#include <set>
#include <vector>

#include "platform/printer.h"

// Records documents -> pages -> lines with position, font and size. Line height is the font
// size in twips (20 per point); the printable height is `pageHeight` twips.
class RecordingPrinter : public Printer {
public:
    struct Line {
        QString text;
        int x = 0;
        int y = 0;
        QString font;
        double size = 0;
        bool empty = false;  // printed with printEmptyLine
    };
    struct Page {
        std::vector<Line> lines;
    };
    struct Document {
        int paperSize = 0;
        int orientation = 0;
        std::vector<Page> pages;
        bool killed = false;
    };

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
    int pageWidth() const override { return pageWidth_; }
    void endDoc() override;
    void killDoc() override;
    void flush() override;
    bool handedOn() const override;
    void beginJob(const QString& title) override;
    void endJob() override;
    void cancelJob() override;
    QStringList takeNotices() override;
    std::vector<PrintDestination> destinations() const override { return destinationList; }
    void chooseDestination(const QString& name) override { chosen = name; }
    QString chosenDestination() const override { return chosen; }
    void setJobOptions(const JobOptions& options) override { jobOptionsSet = options; }
    JobOptions jobOptions() const override { return jobOptionsSet; }
    JobOptions savedJobOptions() const override { return savedOptions; }
    bool printsTwoSided() const override { return twoSided; }

    // Every print run, in order: its title and the documents ended in it.
    struct Run {
        QString title;
        std::size_t firstDocument = 0;  // index into documents
        std::size_t endDocument = 0;    // one past its last document, once it ended
        bool ended = false;
        bool cancelled = false;
    };
    std::vector<Run> runs;
    bool inRun() const { return !runs.empty() && !runs.back().ended && !runs.back().cancelled; }
    // Handed out by the next takeNotices.
    QStringList notices;
    std::vector<PrintDestination> destinationList;
    QString chosen;
    JobOptions jobOptionsSet;
    JobOptions savedOptions;  // the destination's lpoptions
    bool twoSided = true;

    // Every ended document, in order; killed documents are kept with killed = true.
    std::vector<Document> documents;
    // The document being printed, if any.
    bool open() const { return open_; }
    const Document& current() const { return current_; }

    // Paper codes the printer refuses with failure 380.
    std::set<int> refusedPaper;
    // Throws this failure at the n-th printed line (1-based) when set.
    int failAtLine = 0;
    PrintFailure failure{482, QStringLiteral("Printer error"), QStringLiteral("zelv")};
    // endDoc throws `failure` while set.
    bool failOnEndDoc = false;
    // handedOn() answers false this many times before it answers true.
    mutable int handOnPolls = 0;
    // flush() throws `failure` once while set (a document the spooler could not hand on).
    bool failOnFlush = false;
    int flushes = 0;
    // Called before every printed line (a test may act "while" a job prints).
    std::function<void(int)> onLine;

    int pageWidth_ = 11000;
    int pageHeight = 16000;
    int paperSize_ = 9;
    int orientation_ = 1;
    QString fontName_ = QStringLiteral("Courier");
    double fontSize_ = 10;

private:
    void record(const QString& text, bool empty);
    void ensureOpen();
    int x_ = 0;
    int y_ = 0;
    int linesPrinted_ = 0;
    bool open_ = false;
    Document current_;
};
