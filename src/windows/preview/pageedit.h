#pragma once

#include <QString>

class App;

// Puts the page with the given number (decimal text) into the editor and editBuffer.
void Pageedit(App& app, const QString& pageNumber);
