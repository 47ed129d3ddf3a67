#pragma once

#include <QString>

class WindowContext;

// Puts the page with the given number (decimal text) into the editor and editBuffer.
void Pageedit(WindowContext& app, const QString& pageNumber);
