#pragma once

#include <QString>

class App;

// Applies a paper type's paper size and orientation (or keeps the printer's own ones).
// Throws PrintFailure.
void Papersetup(App& app, const QString& paperType);
// Starts the page with its blank line and selects the font chosen in the main window.
void Fontsetup(App& app);
// Moves the print position right by the left margin.
void Marginset(App& app);
