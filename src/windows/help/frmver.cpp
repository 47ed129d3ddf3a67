#include "windows/help/frmver.h"

#include <QLabel>

#include "state/app.h"

frmver::frmver(App& app) : app_(app) {
    setObjectName(QStringLiteral("frmver"));
    setWindowTitle(QStringLiteral("ZELV"));
    lblversion = new QLabel(this);
    lblversion->setObjectName(QStringLiteral("lblversion"));
}

frmver::~frmver() = default;
