#include "windows/help/frmhelp.h"

#include "state/app.h"

frmhelp::frmhelp(App& app) : app_(app) {
    setObjectName(QStringLiteral("frmhelp"));
    setWindowTitle(QStringLiteral("ヘルプ"));
}

frmhelp::~frmhelp() = default;
