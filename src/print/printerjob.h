#pragma once

#include <functional>

#include <QString>

#include "print/printsetup.h"

class Dialogs;
class Printer;

// The title of the clipboard's print runs.
inline const QString kClipboardRunTitle = QStringLiteral("クリップボード");

// What a printed page starts from: Papersetup and Fontsetup's inputs.
struct PageStart {
    PrintSettings settings;  // the main window's choices as they are now
    // The printer's own paper and orientation instead of the chosen ones: a refused paper
    // was answered Yes.
    bool keepPrinterPaper = false;
    QString printerFontName;
    QString documentTitle;  // the loaded file's name
};

// What every print path prints with: the printer, the boxes it asks or tells through, and the
// hold on the main window's choices, which the paths read afresh at every page start.
struct PrintContext {
    Printer& printer;
    Dialogs& dialogs;
    // The page start as the main window holds it now.
    std::function<PageStart()> pageStart;
    // A refused paper was answered Yes: from now on the pages take the printer's own paper.
    std::function<void()> keepPrinterPaper;
    // What the printer has to tell goes to the standard output instead of a message (the
    // program was started with a file).
    bool noticesToStandardOutput = false;
};

// One print run of a print path: every document it ends goes into one job at the printer,
// named `title` (the text file's name). What the printer has to tell about it (a destination
// that has gone, where a PDF file is being written) is shown as a message, or written to the
// standard output when the context asks so. A run left without end() is cancelled: nothing
// of it that has not been handed on yet is printed.
class PrinterJob {
public:
    PrinterJob(const PrintContext& context, const QString& title);
    ~PrinterJob();
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    // Waits for the run's documents to be handed on and closes the job. Throws PrintFailure.
    void end();
    // The program ends in the middle of the run: what has been ended goes on to a printer,
    // a file of the run is dropped rather than left looking whole. Never throws.
    void endUnfinished();
    // Shows what the printer has to tell since the last call.
    void tellNotices();

private:
    const PrintContext& context_;
    bool ended_ = false;
};

// The run title of a text file: its file name.
QString runTitleOf(const QString& path);

// The start of a printed page: Papersetup and Fontsetup with the main window's choices as they
// are now. Throws PrintFailure.
void startPrintPage(const PrintContext& context);
