#include "state/app.h"
#include "windows/preview/frmpreview.h"

void frmpreview::cmdeditpart_Click() {}
void frmpreview::cmdeditall_Click() {}
