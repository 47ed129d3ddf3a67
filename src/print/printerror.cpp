/*
 * Runs a print in a retry loop and turns a PrintFailure into an outcome for the window. The
 * failure number picks the path: a refused value leads to a question that may start the print
 * again, any other is reported and answered with EndProgram.
 */
#include "print/printerror.h"

#include "document/numbertext.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "print/printerjob.h"

namespace {

// The question asked for a refused paper size or orientation (Yes, No or Cancel).
MsgResult askRefusedPaper(Dialogs& dialogs) {
    return dialogs.message(
        QStringLiteral(
            "このプリンタは、指定のサイズで印刷ができません。現在のプリンタ設定で印刷しますか？"),
        MsgButtons::YesNoCancel, MsgIcon::Information, QStringLiteral("印刷エラー"));
}

}  // namespace

void discardDocument(Printer& printer) {
    try {
        printer.killDoc();
    } catch (const PrintFailure&) {
    }
}

QString failureMessage(const PrintFailure& failure) {
    return QStringLiteral("ｴﾗｰ番号 ") + blankNumber(failure.number) + failure.source +
           QStringLiteral(" でｴﾗｰが発生しました。ﾌﾟﾛｸﾞﾗﾑを終了します。") + QLatin1Char('\r') +
           failure.description;
}

PrintOutcome printUnderErrorRule(const PrintContext& context,
                                 const std::function<PrintOutcome()>& print) {
    for (;;) {
        try {
            return print();
        } catch (const PrintFailure& failure) {
            // Unwinding has already destroyed a PrinterJob local to print(), so a run not yet
            // ended was cancelled before a box opens.
            if (failure.number != kInvalidValueFailure) {
                context.dialogs.message(failureMessage(failure), MsgButtons::Ok, MsgIcon::None,
                                        QStringLiteral("ｴﾗｰ"));
                discardDocument(context.printer);
                return PrintOutcome::EndProgram;
            }
            switch (askRefusedPaper(context.dialogs)) {
                case MsgResult::Yes:
                    context.keepPrinterPaper();
                    // Calls print() from its beginning, so a paged document starts over at page 1;
                    // a further refusal asks again, without a limit.
                    continue;
                case MsgResult::No:
                    return PrintOutcome::Stopped;
                default:
                    discardDocument(context.printer);
                    return PrintOutcome::Cancelled;
            }
        }
    }
}
