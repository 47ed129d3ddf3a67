#pragma once

#include <QString>

class App;

// Reads the recent files, window positions and colour key from the per-user store.
void Stateload(App& app);
// Records the path in the recent-files list and saves the positions and the colour key.
void Statesave(App& app, const QString& path);
