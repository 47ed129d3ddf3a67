/*
 * Ends a run once: stored state and settings are written first, then the ending flag is set,
 * windows are hidden and the event pump quits.
 */
#include "app/signalexit.h"

#include <QComboBox>

#include "app/app.h"
#include "app/storedstate.h"
#include "platform/eventpump.h"
#include "windows/main/frmzelv.h"
#include "windows/main/mainsettings.h"

void endProgramOnSignal(App& app) {
    if (app.ended()) return;
    frmzelv& main = app.windows.zelv();
    Statesave(app, main.cmbrecentfiles->currentText());
    app.state.fontChoice = fontChoiceOf(main);
    writeSettingsFile(app);
    app.state.ending = true;
    app.windows.hideAll();
    app.eventPump().quit();
}
