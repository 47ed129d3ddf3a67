#pragma once

#include <QString>

#include "state/editormode.h"

class WindowContext;

// The clipboard collection: pieces of text gathered on the system clipboard, joined by CR LF.
// Clipedit is given the window its button belongs to: the main window's and the preview's
// buttons count as the preview, so that closing that clipboard edit closes the editor; the
// editor's own button makes the editor the working window, so that closing returns to its text.
void Clipadd(WindowContext& app, const QString& selected);
void Clipclear(WindowContext& app);
void Clipedit(WindowContext& app, WorkingWindow from);
void Clipprint(WindowContext& app);
