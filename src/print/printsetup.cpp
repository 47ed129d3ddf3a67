#include "print/printsetup.h"

#include <algorithm>
#include <cstdint>

#include "document/fontnames.h"
#include "document/geometry.h"
#include "platform/printer.h"

namespace {

// Any text outside the paper table gets B4 landscape.
constexpr int kOtherPaperSize = kPaperB4;
constexpr int kOtherOrientation = kLandscape;

// 1440 twips to the inch make 56.69 per millimetre; the margin counts 57.
constexpr int kTwipsPerMillimetre = 57;
constexpr double kStartLineSize = 12;
constexpr double kFontSize = 12;
constexpr double kReducedFontSize = 7;

}  // namespace

void Papersetup(Printer& printer, const QString& paperType, bool keepPrinterPaper) {
    if (keepPrinterPaper) {
        printer.setPaperSize(printer.paperSize());
        printer.setOrientation(printer.orientation());
        return;
    }
    const PaperType* paper = findPaper(paperType);
    printer.setPaperSize(paper ? paper->paperSize : kOtherPaperSize);
    printer.setOrientation(paper ? paper->orientation : kOtherOrientation);
}

void Fontsetup(Printer& printer, const PrintSettings& settings, const QString& printerFontName,
               const QString& documentTitle) {
    QString fontName;
    switch (settings.font) {
        case FontOption::Gothic:
            fontName = kFontGothic;
            break;
        case FontOption::Mincho:
            fontName = kFontMincho;
            break;
        case FontOption::Printer:
            fontName = printerFontName;
            break;
        case FontOption::None:
            return;
    }
    printer.setDocumentTitle(documentTitle);
    printer.setFontName(printerFontName);
    printer.setFontSize(kStartLineSize);
    printer.setCurrentX(0);
    printer.setCurrentY(0);
    printer.printLine(QStringLiteral(" "));

    printer.setFontName(fontName);
    printer.setFontSize(settings.reduced ? kReducedFontSize : kFontSize);
}

void Marginset(Printer& printer, int marginMillimetres) {
    // 16-bit arithmetic as the margin has always been computed; margins whose offset leaves
    // that range are refused before anything prints, the bound only keeps a stray one sane.
    const int x = printer.currentX() + marginMillimetres * kTwipsPerMillimetre;
    printer.setCurrentX(std::clamp(x, int{INT16_MIN}, int{INT16_MAX}));
}
