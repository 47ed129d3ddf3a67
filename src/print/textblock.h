#pragma once

#include <QString>

#include "print/printerror.h"

struct PrintContext;

// The text-block print of the editor and clipboard paths, as one print run named `title`:
// the page start with the main window's choices, the text as a block, end of the document, end
// of the run. Throws PrintFailure.
void printTextDocument(const PrintContext& context, const QString& text, const QString& title);

// The text-block print under the print-error rule, as the editor and clipboard paths print:
// Printed, Stopped, Cancelled or EndProgram.
PrintOutcome printTextUnderErrorRule(const PrintContext& context, const QString& text,
                                     const QString& title);
