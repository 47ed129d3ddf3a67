/*
 * Decides what follows a printer failure. applyPrintErrorRule splits on the failure number:
 * kInvalidValueFailure leads to a question about using the printer's current settings, any other
 * number to a message and an attempt to end the program. The steps are separate functions so that
 * the main print job can combine them in its own order.
 */
#include "windows/print/printerror.h"

#include "platform/dialogs.h"
#include "platform/printer.h"
#include "windows/context.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"

namespace printerror {

RefusalAnswer askRefusedPaper(WindowContext& app) {
    MsgResult r = app.dialogs().message(
        QStringLiteral(
            "このプリンタは、指定のサイズで印刷ができません。現在のプリンタ設定で印刷しますか？"),
        MsgButtons::YesNoCancel, MsgIcon::Information, QStringLiteral("印刷エラー"));
    if (r == MsgResult::Yes) return RefusalAnswer::Yes;
    if (r == MsgResult::No) return RefusalAnswer::No;
    // Whatever is neither Yes nor No counts as Cancel.
    return RefusalAnswer::Cancel;
}

QString failureMessage(const PrintFailure& failure) {
    return QStringLiteral("ｴﾗｰ番号 ") + blankNumber(failure.number) + failure.source +
           QStringLiteral(" でｴﾗｰが発生しました。ﾌﾟﾛｸﾞﾗﾑを終了します。") + QLatin1Char('\r') +
           failure.description;
}

bool reportAndEnd(WindowContext& app, const PrintFailure& failure) {
    app.dialogs().message(failureMessage(failure), MsgButtons::Ok, MsgIcon::None,
                          QStringLiteral("ｴﾗｰ"));
    discardDocument(app);
    if (app.endProgram()) return true;
    app.windows.zelv().show();
    return false;
}

void discardDocument(WindowContext& app) {
    try {
        app.printer().killDoc();
    } catch (const PrintFailure&) {
    }
}

void raiseMain(WindowContext& app) {
    frmzelv& main = app.windows.zelv();
    // A hidden window has to be shown before it can be raised and activated.
    main.show();
    main.raise();
    main.activateWindow();
}

}  // namespace printerror

PrintErrorOutcome applyPrintErrorRule(WindowContext& app, const PrintFailure& failure) {
    using namespace printerror;
    // True from reportAndEnd means the program is ending; false means it stays open, and the
    // caller only has to stop printing.
    if (failure.number != kInvalidValueFailure)
        return reportAndEnd(app, failure) ? PrintErrorOutcome::ProgramEnded
                                          : PrintErrorOutcome::Stop;
    switch (askRefusedPaper(app)) {
        case RefusalAnswer::Yes:
            // This lies in the shared state and is not set back here, so the repeated print and
            // later page starts use the printer's own paper too.
            app.state.useCurrentPrinterSettings = 1;
            return PrintErrorOutcome::Retry;
        // No leaves the document and the windows as they are; Cancel also raises the main window
        // and drops the document.
        case RefusalAnswer::No:
            return PrintErrorOutcome::Stop;
        case RefusalAnswer::Cancel:
            raiseMain(app);
            discardDocument(app);
            return PrintErrorOutcome::Stop;
    }
    return PrintErrorOutcome::Stop;
}
