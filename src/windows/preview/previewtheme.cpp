// The preview in a colour theme.
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "theme/theme.h"
#include "windows/preview/frmpreview.h"
#include "windows/textview.h"
#include "windows/themepainting.h"

void frmpreview::applyTheme(const Theme& t) {
    frmpreview& v = *this;
    // Child widgets inherit palette roles from their parent, so this call for buttons, boxes and
    // text fields comes before the window's own palette changes.
    keepDefaultColoursOf<QPushButton, QComboBox, QLineEdit, QTextEdit>(&v);
    setRole(&v, QPalette::Window, t.background);
    // Has Qt fill the widget with the Window role set just above.
    v.setAutoFillBackground(true);
    v.view().setBackground(QColor(t.previewText));
    // A QLabel draws its text in the WindowText role.
    for (QLabel* l : {v.Label1, v.Label2, v.Label3, v.lbldata50000, v.lbltotal, v.lblnowpage})
        setRole(l, QPalette::WindowText, t.text);
    for (QFrame* line : {v.Line1, v.Line2, v.Line3, v.Line4, v.Line5, v.Line6, v.Line7})
        colourLine(line, t);
}
