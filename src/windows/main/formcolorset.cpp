#include "windows/main/formcolorset.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "app/app.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"

namespace {

struct Theme {
    const char* key;
    QAction* frmzelv::*item;
    QRgb background;   // B: window backgrounds, the frame and the option controls
    QRgb text;         // F: labels and the option controls' captions
    QRgb lines;        // the preview's separator lines
    QRgb previewText;  // background of the preview's page
};

// In the order keys are compared; the first entry is also the theme of an unknown key.
constexpr Theme kThemes[] = {
    {"nezu", &frmzelv::mnucolornezu, 0xC0C0C0, 0x000000, 0x000000, 0xFFFFFF},
    {"blue", &frmzelv::mnucolorblue, 0xC0FFFF, 0x000000, 0x000000, 0xFFFFFF},
    {"orenge", &frmzelv::mnucolorore, 0xFFE0C0, 0x000000, 0x000000, 0xFFFFFF},
    {"green", &frmzelv::mnucolorgreen, 0x004000, 0xFFFFFF, 0xC0FFC0, 0xC0FFC0},
};

const Theme& chooseTheme(const QString& key) {
    for (const Theme& t : kThemes)
        if (key == QLatin1String(t.key)) return t;
    return kThemes[0];
}

void setRole(QWidget* w, QPalette::ColorRole role, QRgb rgb) {
    QPalette p = w->palette();
    p.setColor(role, QColor(rgb));
    w->setPalette(p);
}

// Palettes propagate to children, so a window's background would also reach its buttons,
// combo boxes and text boxes (Fusion draws their outlines from the window colour). Those keep
// the toolkit's colours: every role is fixed on them at its default value.
void keepDefaultColours(QWidget* w) {
    const QPalette defaults = QApplication::palette(w);
    QPalette p = w->palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            if (role == QPalette::NoRole) continue;
            p.setBrush(group, role, defaults.brush(group, role));
        }
    w->setPalette(p);
}

template <class... Kinds>
void keepDefaultColoursOf(QWidget* window) {
    (
        [&] {
            for (Kinds* w : window->findChildren<Kinds*>()) keepDefaultColours(w);
        }(),
        ...);
}

// Background B, filled, with text F (the frame and the option controls). Check boxes and option
// buttons fill their background from Button and may take their text from ButtonText.
void colourBackgroundAndText(QWidget* w, const Theme& t) {
    QPalette p = w->palette();
    for (QPalette::ColorRole r : {QPalette::Window, QPalette::Button})
        p.setColor(r, QColor(t.background));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText})
        p.setColor(r, QColor(t.text));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void colourMain(frmzelv& z, const Theme& t) {
    keepDefaultColoursOf<QPushButton, QComboBox, QLineEdit>(&z);
    QWidget* client = z.centralWidget();
    setRole(client, QPalette::Window, t.background);
    client->setAutoFillBackground(true);
    for (QLabel* l : {z.Label1, z.Label2, z.Label3, z.Label4, z.lbldatasize})
        setRole(l, QPalette::WindowText, t.text);
    colourBackgroundAndText(z.Frame1, t);
    // The frame's title is drawn in the Text colour by some styles.
    setRole(z.Frame1, QPalette::Text, t.text);
    const QPalette defaults = QApplication::palette(z.optgo);
    for (QWidget* w :
         std::initializer_list<QWidget*>{z.chkpage, z.chksmall, z.optizon, z.optmin, z.optgo}) {
        colourBackgroundAndText(w, t);
        // The indicators stay the toolkit's: their marks are drawn in Text on Base.
        QPalette p = w->palette();
        for (QPalette::ColorRole r : {QPalette::Text, QPalette::Base})
            p.setBrush(r, defaults.brush(r));
        w->setPalette(p);
    }
}

void colourLine(QFrame* line, const Theme& t) {
    // A plain line is drawn in WindowText, a sunken or raised one in Light and Dark, a filled
    // frame in Window: all of them carry the theme's line colour.
    QPalette p = line->palette();
    for (QPalette::ColorRole r :
         {QPalette::WindowText, QPalette::Light, QPalette::Dark, QPalette::Mid, QPalette::Midlight,
          QPalette::Shadow, QPalette::Window})
        p.setColor(r, QColor(t.lines));
    line->setPalette(p);
}

void colourPreview(frmpreview& v, const Theme& t) {
    keepDefaultColoursOf<QPushButton, QComboBox, QLineEdit, QTextEdit>(&v);
    setRole(&v, QPalette::Window, t.background);
    v.setAutoFillBackground(true);
    v.view().setBackground(QColor(t.previewText));
    for (QLabel* l : {v.Label1, v.Label2, v.Label3, v.lbldata50000, v.lbltotal, v.lblnowpage})
        setRole(l, QPalette::WindowText, t.text);
    for (QFrame* line : {v.Line1, v.Line2, v.Line3, v.Line4, v.Line5, v.Line6, v.Line7})
        colourLine(line, t);
}

}  // namespace

void Formcolorset(App& app, const QString& key) {
    const Theme& theme = chooseTheme(key);
    frmzelv& z = app.windows.zelv();
    for (const Theme& t : kThemes) (z.*t.item)->setChecked(&t == &theme);
    colourMain(z, theme);
    // Creating the preview here, hidden, lets it carry the theme when it is first shown.
    colourPreview(app.windows.preview(), theme);
    app.state.formColor = QString::fromLatin1(theme.key);
    z.update();
}
