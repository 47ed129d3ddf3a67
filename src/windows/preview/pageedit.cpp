#include "windows/preview/pageedit.h"

#include "state/app.h"

void Pageedit(App&, const QString&) {}
