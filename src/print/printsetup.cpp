#include "print/printsetup.h"

#include <algorithm>
#include <cstdint>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/printer.h"
#include "state/app.h"
#include "windows/main/frmzelv.h"

namespace {

struct PaperCodes {
    const char* name;
    int paperSize;
    int orientation;
};

// The paper-size and orientation codes of each paper type; any other text gets B4 landscape.
constexpr PaperCodes kPaperCodes[] = {
    {"Ａ３横", kPaperA3, kLandscape}, {"Ａ３縦", kPaperA3, kPortrait},
    {"Ｂ４横", kPaperB4, kLandscape}, {"Ｂ４縦", kPaperB4, kPortrait},
    {"Ａ４横", kPaperA4, kLandscape}, {"Ａ４縦", kPaperA4, kPortrait},
    {"Ｂ５横", kPaperB5, kLandscape}, {"Ｂ５縦", kPaperB5, kPortrait},
};
constexpr PaperCodes kOtherPaper = {"", kPaperB4, kLandscape};

const PaperCodes& paperCodesOf(const QString& paperType) {
    for (const PaperCodes& p : kPaperCodes)
        if (paperType == QString::fromUtf8(p.name)) return p;
    return kOtherPaper;
}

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
    const PaperCodes& codes = paperCodesOf(paperType);
    printer.setPaperSize(codes.paperSize);
    printer.setOrientation(codes.orientation);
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
