#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>

// A failure of the printer. Number 380 is the invalid-value failure of a refused paper size or
// orientation; other numbers are the backend's own.
struct PrintFailure {
    int number = 0;
    QString description;
    QString source;
};

inline constexpr int kInvalidValueFailure = 380;

// Paper-size codes and orientation codes of the printer interface.
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperB4 = 12;
inline constexpr int kPaperB5 = 13;
inline constexpr int kPortrait = 1;
inline constexpr int kLandscape = 2;

// A place print runs can go to: a CUPS destination, or the PDF folder.
struct PrintDestination {
    QString name;  // the CUPS name, or kPdfDestination
    bool isDefault = false;
};

inline constexpr int kMaxCopies = 999;

// What office users change per run: copies, two-sided printing and pages per sheet. Zero or
// empty leaves it to the destination's saved options (the user's lpoptions), else to the
// destination's own default. PDF files take none of them.
struct JobOptions {
    int copies = 0;
    QString sides;     // "one-sided", "two-sided-long-edge" or "two-sided-short-edge"
    int numberUp = 0;  // 1, 2 or 4 pages per sheet

    bool operator==(const JobOptions&) const = default;
};

// The name that stands for PDF files in the output folder; a CUPS name never holds a blank.
inline const QString kPdfDestination = QStringLiteral("PDF ファイル");

// The system printer as the print paths use it. Positions are twips from the top left of the
// printable area; font sizes are points. The first output after a document ended starts a new
// document with the paper size and orientation then in force. Every operation may throw
// PrintFailure.
class Printer {
public:
    virtual ~Printer() = default;

    virtual int paperSize() const = 0;
    virtual void setPaperSize(int code) = 0;
    virtual int orientation() const = 0;
    virtual void setOrientation(int code) = 0;

    virtual QString fontName() const = 0;
    virtual void setFontName(const QString& name) = 0;
    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;

    virtual int currentX() const = 0;
    virtual void setCurrentX(int twips) = 0;
    virtual void setCurrentY(int twips) = 0;

    // Draws the text at the print position, then moves to x = 0 one line height lower.
    virtual void printLine(const QString& text) = 0;
    virtual void printEmptyLine() = 0;
    // Lines separated by CR LF, each from x = 0, continuing on new pages of the same document.
    virtual void printTextBlock(const QString& text) = 0;

    virtual int pageWidth() const = 0;

    // The title the documents started from now on carry: the printed text file's name.
    virtual void setDocumentTitle(const QString& title) { (void)title; }

    // Closes the current document and hands it to the spooler.
    virtual void endDoc() = 0;
    // Drops the current document unprinted.
    virtual void killDoc() = 0;

    // A print run: every document ended between beginJob and endJob goes into one job named
    // `title` at the destination (a CUPS job of one document per page, or one PDF file named
    // after the title). Documents ended outside a run form a run of their own, closed by
    // flush().
    virtual void beginJob(const QString& title) { (void)title; }
    // Waits until every document of the run has been handed on, then closes the job; a failure
    // in handing one on or in closing is thrown here.
    virtual void endJob() { flush(); }
    // Ends a run the program leaves in the middle (it is ending): what has been ended goes on
    // to a printer as endJob sends it, but a file is never left under its name as if it were
    // the whole run, so a run to a file is dropped. Never throws.
    virtual void endUnfinishedJob() {
        try {
            endJob();
        } catch (const PrintFailure&) {
        }
    }  // Ends the run without printing what has not been handed on yet: the open document and the
    // ones waiting are dropped and the job, if it was created, is cancelled. Never throws.
    virtual void cancelJob() { killDoc(); }
    // What the user is to be told about the runs: the destination chosen earlier has gone, or
    // where a PDF file is being written. Empty when there is nothing new.
    virtual QStringList takeNotices() { return {}; }

    // The destinations runs can go to, the system's default marked; kPdfDestination last.
    virtual std::vector<PrintDestination> destinations() const { return {}; }
    // Chooses the destination of the following runs (empty: the system's default). A name that
    // is not there now is kept; the run then goes to the default and says so.
    virtual void chooseDestination(const QString& name) { (void)name; }
    virtual QString chosenDestination() const { return QString(); }
    // Starts asking for the destination list afresh, unless that is under way.
    virtual void refreshDestinations() {}
    // Whether the destination list is still being looked up: destinations() gives what is
    // known so far, and asking again later gives more.
    virtual bool destinationsPending() const { return false; }

    // The options the following runs are sent with (the 印刷設定 choices).
    virtual void setJobOptions(const JobOptions& options) { (void)options; }
    virtual JobOptions jobOptions() const { return {}; }
    // The chosen destination's saved options (lpoptions) and whether it prints on both sides.
    virtual JobOptions savedJobOptions() const { return {}; }
    virtual bool printsTwoSided() const { return false; }

    // Waits until every ended document has been handed on (at the end of a job and before the
    // process ends); a failure in handing one on that no earlier operation reported is thrown
    // here.
    virtual void flush() {}
    // Whether every ended document has been handed on, so that a print path can let events
    // run while it waits for that before flush().
    virtual bool handedOn() const { return true; }
    // handedOn(), waiting up to `milliseconds` for it: the waiting print path wakes as soon as
    // the last document is handed on instead of at its next poll.
    virtual bool waitHandedOn(int milliseconds) const {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return handedOn();
    }
};
