#include "state/app.h"
#include "windows/editor/frmedit.h"

void frmedit::cmdadd_Click() {}
void frmedit::cmdkesu_Click() {}
void frmedit::cmdclpedit_Click() {}
void frmedit::cmdprint_Click() {}
void frmedit::cmdFind_Click() {}
