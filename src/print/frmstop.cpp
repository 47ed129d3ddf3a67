/*
 * Gives the bare print-cancel window its object name and title.
 */
#include "print/frmstop.h"

#include "state/app.h"

frmstop::frmstop(App& app) : app_(app) {
    setObjectName(QStringLiteral("frmstop"));
    setWindowTitle(QStringLiteral("印刷中"));
}

frmstop::~frmstop() = default;
