#include "document/geometry.h"

#include "state/sharedstate.h"
#include "windows/main/frmzelv.h"

const PaperType* findPaper(const QString&) { return nullptr; }
PageSettings pageSettings(const frmzelv&) { return {}; }
QString checkPageSettings(const PageSettings&) { return {}; }
bool computeWidth(const PageSettings&, SharedState&) { return false; }
bool computeLinesPerPage(const PageSettings&, SharedState&) { return false; }
