#include "windows/main/frmzelv.h"

#include "state/app.h"

void frmzelv::Form_Load() {}
void frmzelv::cmdfileselect_Click() {}
