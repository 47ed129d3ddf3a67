#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include "platform/printer.h"

class App;

// Where the per-user values live: application "Zelv", section "Recent Files".
inline const QString kStoreApp = QStringLiteral("Zelv");
inline const QString kStoreSection = QStringLiteral("Recent Files");
inline constexpr int kRecentFiles = 20;

// Reads the recent files, window positions and colour key from the per-user store.
void Stateload(App& app);
// Records the path in the recent-files list and saves the positions and the colour key.
void Statesave(App& app, const QString& path);

// The printer's destination chosen in the menu (application "Zelv", section "Print", key
// "Destination"): read at start-up and given to the printer, written when it is chosen.
void loadPrinterChoice(App& app);
void savePrinterChoice(App& app, const QString& name);
// The 印刷設定 choices kept with it (keys "Copies", "Sides", "NumberUp" of the same section;
// empty: the destination's own).
void savePrintOptions(App& app, const JobOptions& options);

// A window position in twips as the store holds it: decimal text of a single-precision number.
QString positionText(int twips);
