#pragma once

#include <QString>

class App;

// The clipboard collection: pieces of text gathered on the system clipboard, joined by CR LF.
// The opener value of Clipedit is the previewContext the clipboard edit takes: 1 from the main
// window and the preview, 0 from the editor.
void Clipadd(App& app, const QString& selected);
void Clipclear(App& app);
void Clipedit(App& app, int opener);
void Clipprint(App& app);
