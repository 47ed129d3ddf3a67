/*
 * Button handlers that pass the box's selected text, or only the window's shared context, on to
 * the clipboard collection's commands and the find window, which do the work.
 */
#include "windows/context.h"
#include "windows/editor/clipboardcollection.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"

void frmedit::cmdadd_Click() { Clipadd(app_, view_.selectedText()); }
void frmedit::cmdkesu_Click() { Clipclear(app_); }
void frmedit::cmdclpedit_Click() { Clipedit(app_, WorkingWindow::Editor); }
void frmedit::cmdprint_Click() { Clipprint(app_); }

void frmedit::cmdFind_Click() {
    if (filling_) return;  // the text is not whole yet
    app_.state.editor.working = WorkingWindow::Editor;
    app_.windows.find().openWith(view_.selectedText());
}
