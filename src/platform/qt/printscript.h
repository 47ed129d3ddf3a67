#pragma once

#include <vector>

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

// A print document as the user-interface thread records it: pages of positioned text runs,
// everything measured already, so that rendering needs no state of the printer object.
// Coordinates are twips from the top left of the printable area.
struct ScriptLine {
    int x = 0;
    int baseline = 0;
    int font = 0;  // index into PrintScript::fonts
    QString text;
};

struct ScriptFont {
    QString family;      // the name the program asked for
    QString substitute;  // the installed family that stands in for it, or empty
    double points = 12;
};

// The families a script font is looked for under: the asked one, then its stand-in.
inline QStringList familiesOf(const ScriptFont& f) {
    QStringList families{f.family};
    if (!f.substitute.isEmpty()) families << f.substitute;
    return families;
}

// The Qt font of a script font, as Qt would measure it.
inline QFont qfontOf(const ScriptFont& f) {
    QFont font;
    font.setFamilies(familiesOf(f));
    font.setPointSizeF(f.points);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

struct PrintScript {
    QString title;  // the document's title in the PDF: the printed text file's name
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm;
    std::vector<ScriptFont> fonts;
    std::vector<std::vector<ScriptLine>> pages;
};
