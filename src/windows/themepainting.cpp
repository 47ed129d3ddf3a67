#include "windows/themepainting.h"

#include <QApplication>
#include <QColor>
#include <QFrame>

#include "theme/theme.h"

void setRole(QWidget* w, QPalette::ColorRole role, QRgb rgb) {
    QPalette p = w->palette();
    p.setColor(role, QColor(rgb));
    w->setPalette(p);
}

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
