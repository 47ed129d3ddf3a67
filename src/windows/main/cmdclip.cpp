/*
 * Hands the click to Clipedit with the preview as working window.
 */
#include "windows/context.h"
#include "windows/editor/clipboardcollection.h"
#include "windows/main/frmzelv.h"

void frmzelv::cmdclip_Click() { Clipedit(app_, WorkingWindow::Preview); }
