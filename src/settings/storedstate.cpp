/*
 * Both functions return at once and leave their arguments untouched.
 */
#include "settings/storedstate.h"

#include "state/app.h"

void Stateload(App&) {}
void Statesave(App&, const QString&) {}
