#pragma once

#include <QRect>

// Positions and sizes in twips become Qt logical pixels at 15 twips per pixel; Qt's own scaling
// takes care of high-DPI screens.
inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPx(int twips) { return twips / kTwipsPerPixel; }
constexpr int pxToTwips(int px) { return px * kTwipsPerPixel; }
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
}
