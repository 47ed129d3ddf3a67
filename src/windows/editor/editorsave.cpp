#include "state/app.h"
#include "windows/editor/frmedit.h"

void frmedit::cmdsave_Click() {}
void frmedit::cmdselectprint_Click() {}
