/*
 * Carries four settings between the settings file and the main window. Reading keeps the values
 * and comment lines in shared state and fills the controls; writing takes the values from the
 * controls and puts the kept comments back, so a read has to come first. Both directions use one
 * order: type, left margin, page, font.
 */
#include "windows/main/mainsettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "settings/settingsfile.h"
#include "windows/context.h"
#include "windows/editor/editorfile.h"
#include "windows/main/frmzelv.h"

namespace {

// The text of a combo box set from a file: its list entry when one matches exactly, otherwise
// the text alone, so the list never pretends a different entry is chosen.
void setComboText(QComboBox* combo, const QString& text) {
    // No match gives index -1, which clears the selection. The text is set second because changing
    // the index rewrites the edit field.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
}

void applyToControls(const SettingsLines& lines, frmzelv& main) {
    setComboText(main.cmbtype, lines.values[0]);
    main.txtleftmage->setText(lines.values[1]);
    setComboText(main.cmbpage, lines.values[2]);
    const QString& font = lines.values[3];
    // Text that is neither of these, empty included, selects optizon, so the next write stores
    // kFontPrinter instead.
    if (font == kFontMincho)
        main.optmin->setChecked(true);
    else if (font == kFontGothic)
        main.optgo->setChecked(true);
    else
        main.optizon->setChecked(true);
}

}  // namespace

QString fontChoiceOf(const frmzelv& main) {
    if (main.optmin->isChecked()) return kFontMincho;
    if (main.optgo->isChecked()) return kFontGothic;
    return kFontPrinter;
}

void readSettingsFile(WindowContext& app) {
    const SettingsLines lines = loadSettings(app.programInfo());
    app.state.settingValues = lines.values;
    app.state.settingComments = lines.comments;
    applyToControls(lines, app.windows.zelv());
}

void writeSettingsFile(WindowContext& app) {
    frmzelv& main = app.windows.zelv();
    app.state.fontChoice = fontChoiceOf(main);
    const QStringList values{main.cmbtype->currentText(), main.txtleftmage->text(),
                             main.cmbpage->currentText(), app.state.fontChoice};
    replaceFile(settingsWritePath(app.programInfo()),
                settingsBytes(app.state.settingComments, values),
                savingRecordsFolder(app.programInfo()));
}
