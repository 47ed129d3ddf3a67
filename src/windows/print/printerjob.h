#pragma once

#include <QString>

class WindowContext;

// The title of the clipboard's print runs.
inline const QString kClipboardRunTitle = QStringLiteral("クリップボード");

// One print run of a print path: every document it ends goes into one job at the printer,
// named `title` (the text file's name). What the printer has to tell about it (a destination
// that has gone, where a PDF file is being written) is shown as a message, or written to the
// standard output when the program was started with a file. A run left without end() is
// cancelled: nothing of it that has not been handed on yet is printed.
class PrinterJob {
public:
    PrinterJob(WindowContext& app, const QString& title);
    ~PrinterJob();
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    // Waits for the run's documents to be handed on and closes the job. Throws PrintFailure.
    void end();
    // Shows what the printer has to tell since the last call.
    void tellNotices();

private:
    WindowContext& app_;
    bool ended_ = false;
};

// The run title of a text file: its file name.
QString runTitleOf(const QString& path);

// The start of a printed page: Papersetup and Fontsetup with the main window's choices as they
// are now.
void startPrintPage(WindowContext& app);
