#pragma once

#include <QString>

class WindowContext;

// Applies a colour theme to the main window and the preview ("nezu" for an unknown key).
void Formcolorset(WindowContext& app, const QString& key);
