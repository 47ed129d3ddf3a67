#include "state/app.h"
#include "windows/main/frmzelv.h"

void frmzelv::mnucolorgreen_Click() {}
void frmzelv::mnucolornezu_Click() {}
void frmzelv::mnucolorblue_Click() {}
void frmzelv::mnucolorore_Click() {}
void frmzelv::mnuhelp_Click() {}
void frmzelv::mnuver_Click() {}
