#include "windows/main/formcolorset.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "theme/theme.h"
#include "windows/context.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "windows/themepainting.h"

void frmzelv::applyTheme(const Theme& t) {
    frmzelv& z = *this;
    // The checked colour item is the theme's.
    for (QAction* item : mnucolor->actions())
        item->setChecked(item->objectName() == QLatin1String(t.itemName));
    keepDefaultColoursOf<QPushButton, QComboBox, QLineEdit>(&z);
    QWidget* client = z.centralWidget();
    setRole(client, QPalette::Window, t.background);
    client->setAutoFillBackground(true);
    for (QLabel* l : {z.Label1, z.Label2, z.Label3, z.Label4, z.lbldatasize})
        setRole(l, QPalette::WindowText, t.text);
    colourBackgroundAndText(z.Frame1, t);
    // The frame's title is drawn in the Text colour by some styles.
    setRole(z.Frame1, QPalette::Text, t.text);
    const QPalette defaults = QApplication::palette(z.optgo);
    for (QWidget* w :
         std::initializer_list<QWidget*>{z.chkpage, z.chksmall, z.optizon, z.optmin, z.optgo}) {
        colourBackgroundAndText(w, t);
        // The indicators stay the toolkit's: their marks are drawn in Text on Base.
        QPalette p = w->palette();
        for (QPalette::ColorRole r : {QPalette::Text, QPalette::Base})
            p.setBrush(r, defaults.brush(r));
        w->setPalette(p);
    }
}

void Formcolorset(WindowContext& app, const QString& key) {
    const Theme& theme = themeFor(key);
    frmzelv& z = app.windows.zelv();
    z.applyTheme(theme);
    // Creating the preview here, hidden, lets it carry the theme when it is first shown.
    app.windows.preview().applyTheme(theme);
    app.state.formColor = QString::fromLatin1(theme.key);
    z.update();
}
