#pragma once

#include <QString>

#include "platform/qt/printscript.h"

class PdfFontCache;

// Writes a print script as a PDF file of its own making: the text in embedded TrueType subsets
// (Identity-H, with a ToUnicode map so the text can be searched and copied), one content stream
// per page, clipped to the printable area. Far cheaper per document than a general PDF engine,
// which matters when every page is its own document.
enum class PdfResult {
    Written,
    Unsupported,  // a font has no TrueType outlines: the caller renders the document otherwise
    Failed,       // the file could not be written
};
PdfResult writePdf(const PrintScript& script, const QString& path, PdfFontCache& fonts);
