/*
 * Loads the chosen file and shows it in the preview. The name, the file and the page settings are
 * checked before any state changes; the load then runs inside a JobScope, and the windows are
 * switched only after that scope has closed.
 */
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>

#include "document/geometry.h"
#include "platform/dialogs.h"
#include "windows/context.h"
#include "windows/editor/frmedit.h"
#include "windows/format.h"
#include "windows/jobscope.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"
#include "windows/preview/frmpreview.h"
#include "windows/texts.h"

namespace {}  // namespace

void frmzelv::cmdpreview_Click() {
    // The store has one writer: no second load while a load or a print job lets events run.
    if (app_.state.jobRunning) return;

    const QString path = cmbrecentfiles->currentText();
    if (path.isEmpty()) {
        app_.dialogs().inform(kNoPrintFileMessage);
        return;
    }
    if (!Filecheck(path)) {
        app_.dialogs().inform(path + kMissingSuffix);
        return;
    }
    // A margin or adjustment that cannot be used is refused before anything changes: the loaded
    // document stays, and no question about it is asked.
    const PageSettings settings = pageSettings(*this);
    if (const QString refused = checkPageSettings(settings); !refused.isEmpty()) {
        app_.dialogs().inform(refused);
        return;
    }
    lbldatasize->setText(formatSize(QFileInfo(path).size()));
    app_.saveStoredState(path);

    {
        // The braces end the job before the preview appears, so the document commands are enabled
        // again by then. The early returns inside release it too.
        JobScope job(app_);
        captionBeforeProgress = windowTitle();
        setWindowTitle(kLoadingCaption);
        auto restoreCaption = [this] { setWindowTitle(captionBeforeProgress); };

        const bool reuse = askReuse(app_, path, LoadCommand::Preview);
        // Only sizeStore can change this; ReadFirst50000 becomes the true flag handed to
        // Loadlines.
        BigFileChoice choice = BigFileChoice::ReadAll;
        if (!reuse) {
            choice = sizeStore(app_, path, LoadCommand::Preview);
            if (choice == BigFileChoice::Stop) {
                restoreCaption();
                return;
            }
        }

        // Runs for a reused document as well, since the paper or margins may differ from the last
        // time. Lines per page are computed only if the width succeeded.
        if (!computeWidth(settings, app_.state) || !computeLinesPerPage(settings, app_.state)) {
            app_.dialogs().inform(kWrongPaperMessage);
            restoreCaption();
            return;
        }

        if (!reuse) {
            const bool loaded =
                Loadlines(app_, path, choice == BigFileChoice::ReadFirst50000, true);
            // The program is ending, so neither the caption nor the other windows are touched.
            if (app_.state.ending) return;
            restoreCaption();
            if (!loaded) return;
        }
    }

    if (app_.windows.hasEdit()) app_.windows.edit().hide();
    Readfileshow();
    app_.state.editor.showPreview();
    frmpreview& preview = app_.windows.preview();
    preview.show();
    preview.txtpreview->setFocus();
}
