#include "windows/main/frmstartoption.h"

#include "state/app.h"

frmstartoption::frmstartoption(App& app) : app_(app) {
    setObjectName(QStringLiteral("frmstartoption"));
    setWindowTitle(QStringLiteral("下記テキストの処理を選択して下さい。"));
}

frmstartoption::~frmstartoption() = default;
