#pragma once

#include <QString>

struct SharedState;
class frmzelv;

// One row of the paper table.
struct PaperType {
    const char* name;
    int paperSize;    // printer paper-size code
    int orientation;  // 1 portrait, 2 landscape
    int baseLines;    // lines per page of the 12-point fonts
    int baseWidth;    // bytes per line
};

// The paper type for a text, matched exactly; nullptr for a wrong paper type.
const PaperType* findPaper(const QString& text);

// The page settings as the main window holds them.
struct PageSettings {
    QString paperType;
    QString marginText;
    QString adjustText;
    bool pageNumbers = false;
    bool reduced = false;
};
PageSettings pageSettings(const frmzelv& main);

// The message for a margin or adjustment text that cannot be used, or empty text when both are
// usable. Checked before anything is loaded or printed.
QString checkPageSettings(const PageSettings& settings);

// The width: sets leftMarginChars and lineWidthBytes. False for a wrong paper type (nothing set).
bool computeWidth(const PageSettings& settings, SharedState& state);
// The lines per page: sets leftMarginChars and linesPerPage. False for a wrong paper type.
bool computeLinesPerPage(const PageSettings& settings, SharedState& state);
