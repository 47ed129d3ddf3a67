#include "state/app.h"
#include "windows/preview/frmpreview.h"

void frmpreview::cmdadd_Click() {}
void frmpreview::cmdkesu_Click() {}
void frmpreview::cmdclpedit_Click() {}
void frmpreview::cmdprint_Click() {}
void frmpreview::cmdFind_Click() {}
