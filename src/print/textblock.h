#pragma once

#include <QString>

class App;

// The text-block print of the editor and clipboard paths: Papersetup with the main window's
// paper type, Fontsetup, the text as a block, end of the document. Throws PrintFailure.
void printTextDocument(App& app, const QString& text);
