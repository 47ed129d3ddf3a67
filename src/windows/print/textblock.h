#pragma once

#include <QString>

class App;

// The text-block print of the editor and clipboard paths, as one print run named `title`:
// the page start with the main window's choices (startPrintPage), the text as a block, end of the
// document, end of the run. Throws PrintFailure.
void printTextDocument(App& app, const QString& text, const QString& title);
