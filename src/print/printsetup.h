#pragma once

#include <QString>

class Printer;

// The font option of the main window.
enum class FontOption { None, Printer, Mincho, Gothic };

// The main window's choices a printed page starts from; the print paths read them afresh at
// every page start.
struct PrintSettings {
    QString paperType;
    FontOption font = FontOption::None;
    bool reduced = false;  // 縮小印刷: 7-point type
    int marginMillimetres = 0;
};

// Papersetup: applies a paper type's paper size and orientation, or keeps the printer's own ones
// when asked to. Throws PrintFailure.
void Papersetup(Printer& printer, const QString& paperType, bool keepPrinterPaper);
// Fontsetup: starts the page with its blank line in the printer's own font and selects the
// chosen one. Does nothing without a font option. Throws PrintFailure.
void Fontsetup(Printer& printer, const PrintSettings& settings, const QString& printerFontName,
               const QString& documentTitle);
// Marginset: moves the print position right by the left margin.
void Marginset(Printer& printer, int marginMillimetres);
