/*
 * Ties a print run to the lifetime of an object: the constructor begins the printer's job, end()
 * closes it, and a run destroyed before end(), for instance by an exception, is cancelled.
 * startPrintPage reads the main window's settings anew at each call, so a change made between two
 * pages applies to the next one.
 */
#include "windows/print/printerjob.h"

#include <cstdio>

#include <QFileInfo>

#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "print/printsetup.h"
#include "windows/main/frmzelv.h"

PrinterJob::PrinterJob(App& app, const QString& title) : app_(app) {
    app_.printer().beginJob(title);
    tellNotices();
}

PrinterJob::~PrinterJob() {
    if (!ended_) app_.printer().cancelJob();
}

void PrinterJob::end() {
    // Set before endJob, so a failure thrown there does not make the destructor cancel the job as
    // well.
    ended_ = true;
    app_.printer().endJob();
    tellNotices();
}

void PrinterJob::tellNotices() {
    const bool startedWithFile = app_.windows.zelv().startedWithFile == 1;
    for (const QString& notice : app_.printer().takeNotices()) {
        if (startedWithFile) {
            std::printf("%s\n", notice.toLocal8Bit().constData());
            // Standard output is buffered when it goes to a pipe or file; the flush lets a reader
            // see the notice at once.
            std::fflush(stdout);
        } else {
            app_.dialogs().inform(notice);
        }
    }
}

QString runTitleOf(const QString& path) { return QFileInfo(path).fileName(); }

void startPrintPage(App& app) {
    const PrintSettings settings = printSettings(app.windows.zelv());
    Papersetup(app.printer(), settings.paperType, app.state.useCurrentPrinterSettings == 1);
    Fontsetup(app.printer(), settings, app.state.printerFontName,
              QFileInfo(app.state.document.loadedFile).fileName());
}
