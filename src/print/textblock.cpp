#include "print/textblock.h"

#include "state/app.h"

void printTextDocument(App&, const QString&) {}
