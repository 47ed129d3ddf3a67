#include "state/app.h"
#include "windows/main/frmzelv.h"

void frmzelv::cmdprint_Click() {}
