#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "document/geometry.h"
#include "settings/settingsfile.h"
#include "state/document.h"
#include "state/editormode.h"
#include "state/findstate.h"
#include "state/pagecursor.h"

// The process-wide variables through which the windows talk. Every window reads and writes them
// on the user-interface thread; a test builds a fresh one per run.
struct SharedState {
    // Document and pages.
    Document document;
    std::int32_t lineCapacity = 0;
    std::int32_t lineWidthBytes = 0;
    std::int64_t linesPerPage = 0;
    std::int16_t leftMarginChars = 0;
    QString marginPad;
    PageCursor page;

    // Print paths and the printer.
    QString fontChoice;
    QString printerFontName;
    // A refused paper was answered Yes: the pages take the printer's own paper.
    bool useCurrentPrinterSettings = false;
    bool stopRequested = false;  // 中止 was pressed in the print-cancel dialog
    QString savedMainCaption;

    // The editor: its base text, the clipboard text of a clipboard edit, its mode.
    QString editBuffer;
    QString clipboardSnapshot;
    EditorState editor;

    FindState find;

    // Appearance.
    QString formColor;

    // Settings-file lines as read at start-up.
    static constexpr int kSettingLines = kSettingsEntries;
    std::array<QString, kSettingLines> settingValues;
    std::array<QString, kSettingLines> settingComments;

    // A load or a print job is running: commands that would load, print or change the document
    // are refused until it ends (they are never run nested).
    bool jobRunning = false;
    // The program is ending: long operations stop at their next yield.
    bool ending = false;
};

// The width: sets leftMarginChars and lineWidthBytes. False for a wrong paper type (nothing set).
bool computeWidth(const PageSettings& settings, SharedState& state);
// The lines per page: sets leftMarginChars and linesPerPage. False for a wrong paper type.
bool computeLinesPerPage(const PageSettings& settings, SharedState& state);
