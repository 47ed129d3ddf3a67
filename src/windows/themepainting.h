#pragma once

#include <QPalette>
#include <QWidget>

struct Theme;
class QFrame;

// How a window paints itself in a colour theme; each window applies its theme with these.

void setRole(QWidget* w, QPalette::ColorRole role, QRgb rgb);

// Palettes propagate to children, so a window's background would also reach its buttons,
// combo boxes and text boxes (Fusion draws their outlines from the window colour). Those keep
// the toolkit's colours: every role is fixed on them at its default value.
void keepDefaultColours(QWidget* w);

template <class... Kinds>
void keepDefaultColoursOf(QWidget* window) {
    (
        [&] {
            for (Kinds* w : window->findChildren<Kinds*>()) keepDefaultColours(w);
        }(),
        ...);
}

// Background B, filled, with text F (the frame and the option controls).
void colourBackgroundAndText(QWidget* w, const Theme& t);

// A separator line in the theme's line colour.
void colourLine(QFrame* line, const Theme& t);
