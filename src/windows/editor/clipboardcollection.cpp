#include "windows/editor/clipboardcollection.h"

#include "state/app.h"

void Clipadd(App&, const QString&) {}
void Clipclear(App&) {}
void Clipedit(App&, int) {}
void Clipprint(App&) {}
