#include "settings/settingsfile.h"

#include "state/app.h"
#include "windows/main/frmzelv.h"

QString fontChoiceOf(const frmzelv&) { return {}; }
void readSettingsFile(App&) {}
void writeSettingsFile(App&) {}
