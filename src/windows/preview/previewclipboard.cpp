/*
 * Hands the preview's clipboard and find buttons on to functions shared with other windows; adding
 * and finding start from the text selected in the view.
 */
#include "windows/context.h"
#include "windows/editor/clipboardcollection.h"
#include "windows/find/frmfind.h"
#include "windows/preview/frmpreview.h"

void frmpreview::cmdadd_Click() { Clipadd(app_, view_.selectedText()); }
void frmpreview::cmdkesu_Click() { Clipclear(app_); }
void frmpreview::cmdclpedit_Click() { Clipedit(app_, WorkingWindow::Preview); }
void frmpreview::cmdprint_Click() { Clipprint(app_); }

void frmpreview::cmdFind_Click() {
    // Set before the find window opens, so the working window is already the preview when openWith
    // runs.
    app_.state.editor.working = WorkingWindow::Preview;
    app_.windows.find().openWith(view_.selectedText());
}
