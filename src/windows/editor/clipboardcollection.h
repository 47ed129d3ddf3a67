#pragma once

#include <QString>

class App;

// The clipboard collection on the system clipboard. The opener value of Clipedit: 1 from the
// main window and the preview, 0 from the editor.
void Clipadd(App& app, const QString& selected);
void Clipclear(App& app);
void Clipedit(App& app, int opener);
void Clipprint(App& app);
