#pragma once

#include <QWidget>

// A label, check box or option button sized in twips for the original system font can be a few
// pixels too narrow for its caption in the fonts installed here; it then grows to the right,
// keeping its place and height, rather than cutting its caption off.
inline void widenToText(QWidget* w) {
    const int needed = w->sizeHint().width();
    if (needed > w->width()) w->resize(needed, w->height());
}
