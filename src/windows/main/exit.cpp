#include <QCloseEvent>
#include <QComboBox>

#include "platform/eventpump.h"
#include "settings/settingsfile.h"
#include "windows/context.h"
#include "windows/main/frmzelv.h"
#include "windows/main/mainsettings.h"

namespace {
const QString kExitCaption = QStringLiteral("メモリ解放中.....しばらくお待ち下さい。");
}

void frmzelv::cmdend_Click() {
    if (app_.ended()) return;
    const QString caption = windowTitle();
    setWindowTitle(kExitCaption);
    app_.saveStoredState(cmbrecentfiles->currentText());
    app_.state.fontChoice = fontChoiceOf(*this);
    // The settings rewrite reports nothing: a file that cannot be written keeps its content.
    writeSettingsFile(app_);

    // Unsaved editor text is asked about before anything goes; a cancelled or failed save
    // keeps the program open with its main window.
    if (!app_.endProgram()) {
        setWindowTitle(caption);
        show();
        return;
    }
    // A load or print job pressed into by "終了" is still on the stack and stops at its next
    // yield (state.ending); its windows must outlive it, and go with the program's context.
    if (app_.state.jobRunning) return;
    app_.windows.discardPreview();
    app_.windows.discardStop();
    app_.windows.discardZelv();
}

// The window's close button is the same as "終了": otherwise the hidden windows would keep an
// invisible process alive and nothing would be saved.
void frmzelv::closeEvent(QCloseEvent* event) {
    event->ignore();
    cmdend_Click();
}
