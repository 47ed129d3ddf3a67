#pragma once

#include <QString>

class App;

// The text-block print of the editor and clipboard paths, as one print run named `title`:
// Papersetup with the main window's paper type, Fontsetup, the text as a block, end of the
// document, end of the run. Throws PrintFailure.
void printTextDocument(App& app, const QString& text, const QString& title);
