#pragma once

#include <QString>

class WindowContext;

// The text-block print of the editor and clipboard paths, as one print run named `title`:
// the page start with the main window's choices (startPrintPage), the text as a block, end of the
// document, end of the run. Throws PrintFailure.
void printTextDocument(WindowContext& app, const QString& text, const QString& title);

// How a text-block print under the print-error rule ended.
enum class TextPrintEnd { Printed, Stopped, ProgramEnded };

// The text-block print under the print-error rule, as the editor and clipboard paths print: a
// refused paper answered Yes prints again with the printer's own paper, and the rule applies to
// the repeated print as well.
TextPrintEnd printTextUnderErrorRule(WindowContext& app, const QString& text, const QString& title);
