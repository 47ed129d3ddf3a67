#pragma once

#include <QString>

class App;

// Applies a colour theme to the main window and the preview ("nezu" for an unknown key).
void Formcolorset(App& app, const QString& key);
