#pragma once

#include <QString>

class WindowContext;
class frmzelv;

// The font choice as the settings file stores it, from the main window's options.
QString fontChoiceOf(const frmzelv& main);

// Reads Zelv.dat (writing the default file first when it cannot be opened) into settingValues,
// settingComments and the main window's controls.
void readSettingsFile(WindowContext& app);

// Rewrites Zelv.dat: the comment lines, then cmbtype, txtleftmage, cmbpage and fontChoice
// (worked out here and kept in state.fontChoice). Never reports an error.
void writeSettingsFile(WindowContext& app);
