#include "print/printsetup.h"

#include "state/app.h"

void Papersetup(App&, const QString&) {}
void Fontsetup(App&) {}
void Marginset(App&) {}
