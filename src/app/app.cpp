/*
 * Hands the windows' hooks on to free functions, passing this App as the context they work on.
 */
#include "app/app.h"

#include "app/storedstate.h"

void App::loadStoredState() { Stateload(*this); }

void App::saveStoredState(const QString& path) { Statesave(*this, path); }

void App::choosePrinter(const QString& name) { savePrinterChoice(*this, name); }
void App::choosePrintOptions(const JobOptions& options) { savePrintOptions(*this, options); }
