#include "windows/find/frmfind.h"

#include "state/app.h"

frmFind::frmFind(App& app) : app_(app) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("文字列の検索"));
}

frmFind::~frmFind() = default;
