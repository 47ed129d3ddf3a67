#pragma once

#include <QString>

class WindowContext;

// The clipboard collection: pieces of text gathered on the system clipboard, joined by CR LF.
// The opener value of Clipedit is the previewContext the clipboard edit takes: 1 from the main
// window and the preview, 0 from the editor.
void Clipadd(WindowContext& app, const QString& selected);
void Clipclear(WindowContext& app);
void Clipedit(WindowContext& app, int opener);
void Clipprint(WindowContext& app);
