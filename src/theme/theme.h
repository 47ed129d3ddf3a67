#pragma once

#include <span>

#include <QRgb>
#include <QString>

// One colour theme of the main window and the preview, and its item in the カラー menu.
struct Theme {
    const char* key;       // as the per-user store keeps it
    const char* itemName;  // the menu item's object name
    const char* caption;   // the menu item's caption (UTF-8)
    QRgb background;   // B: window backgrounds, the frame and the option controls
    QRgb text;         // F: labels and the option controls' captions
    QRgb lines;        // the preview's separator lines
    QRgb previewText;  // background of the preview's page
};

// Every theme, in the order of the カラー menu.
std::span<const Theme> themes();

// The theme of a key, matched exactly; "nezu" (grey) for any other key.
const Theme& themeFor(const QString& key);
