#pragma once

#include <QRgb>
#include <QString>

// One colour theme of the main window and the preview.
struct Theme {
    const char* key;   // as the per-user store keeps it
    QRgb background;   // B: window backgrounds, the frame and the option controls
    QRgb text;         // F: labels and the option controls' captions
    QRgb lines;        // the preview's separator lines
    QRgb previewText;  // background of the preview's page
};

// The theme of a key, matched exactly; "nezu" (grey) for any other key.
const Theme& themeFor(const QString& key);
