#include "windows/print/printsetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstdint>

#include "document/geometry.h"
#include "platform/printer.h"
#include "app/app.h"
#include "windows/main/frmzelv.h"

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

void Papersetup(App& app, const QString& paperType) {
    Printer& printer = app.printer();
    SharedState& state = app.state;
    state.printerPaperSize = static_cast<std::int16_t>(printer.paperSize());
    state.printerOrientation = static_cast<std::int16_t>(printer.orientation());
    if (state.useCurrentPrinterSettings == 1) {
        printer.setPaperSize(state.printerPaperSize);
        printer.setOrientation(state.printerOrientation);
        return;
    }
    const PaperType* paper = findPaper(paperType);
    printer.setPaperSize(paper ? paper->paperSize : kOtherPaperSize);
    printer.setOrientation(paper ? paper->orientation : kOtherOrientation);
}

void Fontsetup(App& app) {
    const frmzelv& main = app.windows.zelv();
    QString fontName;
    if (main.optgo->isChecked())
        fontName = QStringLiteral("ＭＳ ゴシック");
    else if (main.optmin->isChecked())
        fontName = QStringLiteral("ＭＳ 明朝");
    else if (main.optizon->isChecked())
        fontName = app.state.printerFontName;
    else
        return;

    Printer& printer = app.printer();
    printer.setDocumentTitle(QFileInfo(app.state.loadedFile).fileName());
    printer.setFontName(app.state.printerFontName);
    printer.setFontSize(kStartLineSize);
    printer.setCurrentX(0);
    printer.setCurrentY(0);
    printer.printLine(QStringLiteral(" "));

    printer.setFontName(fontName);
    printer.setFontSize(main.chksmall->isChecked() ? kReducedFontSize : kFontSize);
}

void Marginset(App& app) {
    Printer& printer = app.printer();
    // 16-bit arithmetic as the margin has always been computed; margins whose offset leaves
    // that range are refused before anything prints, the bound only keeps a stray one sane.
    const int millimetres = app.windows.zelv().txtleftmage->text().trimmed().toInt();
    const int x = printer.currentX() + millimetres * kTwipsPerMillimetre;
    printer.setCurrentX(std::clamp(x, int{INT16_MIN}, int{INT16_MAX}));
}
