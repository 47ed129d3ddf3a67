#include "print/printerror.h"

#include "platform/printer.h"
#include "state/app.h"

PrintErrorOutcome applyPrintErrorRule(App&, const PrintFailure&) { return PrintErrorOutcome::Stop; }
