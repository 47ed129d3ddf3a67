/*
 * Ties a print run to an object's lifetime: construction opens the printer's job, and destruction
 * cancels it unless one of the two ending calls came first. The printer's notices are fetched
 * after opening and after a normal end.
 */
#include "print/printerjob.h"

#include <cstdio>

#include <QFileInfo>

#include "platform/dialogs.h"
#include "platform/printer.h"

PrinterJob::PrinterJob(const PrintContext& context, const QString& title) : context_(context) {
    context_.printer.beginJob(title);
    tellNotices();
}

PrinterJob::~PrinterJob() {
    if (!ended_) context_.printer.cancelJob();
}

void PrinterJob::end() {
    // Set first, so that a PrintFailure leaving endJob() does not make the destructor cancel the
    // job as well.
    ended_ = true;
    context_.printer.endJob();
    tellNotices();
}

void PrinterJob::endUnfinished() {
    ended_ = true;
    context_.printer.endUnfinishedJob();
}

void PrinterJob::tellNotices() {
    for (const QString& notice : context_.printer.takeNotices()) {
        if (context_.noticesToStandardOutput) {
            std::printf("%s\n", notice.toLocal8Bit().constData());
            std::fflush(stdout);
        } else {
            context_.dialogs.inform(notice);
        }
    }
}

QString runTitleOf(const QString& path) { return QFileInfo(path).fileName(); }

void startPrintPage(const PrintContext& context) {
    const PageStart start = context.pageStart();
    Papersetup(context.printer, start.settings.paperType, start.keepPrinterPaper);
    Fontsetup(context.printer, start.settings, start.printerFontName, start.documentTitle);
}
