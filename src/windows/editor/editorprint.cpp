#include "state/app.h"
#include "windows/editor/frmedit.h"

void frmedit::cmdeditprint_click() {}
