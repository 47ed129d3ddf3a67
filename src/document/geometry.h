#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

// One row of the paper table.
struct PaperType {
    const char* name;
    int paperSize;    // printer paper-size code (kPaperA3 ...)
    int orientation;  // kPortrait or kLandscape
    int baseLines;    // lines per page of the 12-point fonts
    int baseWidth;    // bytes per line
};

// The paper types in the order the main window lists them.
QStringList paperNames();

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

// The message for a margin or adjustment text that cannot be used, or empty text when both are
// usable. Checked before anything is loaded or printed.
QString checkPageSettings(const PageSettings& settings);

// The left margin in millimetres, as the print paths place the text (a text that was not
// checked counts as 0 mm).
int marginMillimetresOf(const QString& marginText);
// The left margin in half-width characters (a text that was not checked counts as 0 mm).
std::int16_t leftMarginCharsOf(const PageSettings& settings);
// The bytes per line; nothing for a wrong paper type.
std::optional<std::int32_t> lineWidthOf(const PageSettings& settings);
// The lines per page; nothing for a wrong paper type.
std::optional<std::int64_t> linesPerPageOf(const PageSettings& settings);
