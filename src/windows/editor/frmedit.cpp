#include "windows/editor/frmedit.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "state/app.h"

frmedit::frmedit(App& app) : app_(app) {
    setObjectName(QStringLiteral("frmedit"));
    setWindowTitle(QStringLiteral("編集・部分印刷"));
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    rchtext = new QTextEdit(this);
    rchtext->setObjectName(QStringLiteral("rchtext"));
    view_ = TextView(rchtext);
    cmdclose = button("cmdclose");
    cmdsave = button("cmdsave");
    cmdselectprint = button("cmdselectprint");
    cmdeditprint = button("cmdeditprint");
    cmdorikaeshi = button("cmdorikaeshi");
    cmdbig = button("cmdbig");
    cmdsmall = button("cmdsmall");
    cmdfind = button("cmdfind");
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cmdadd = button("cmdadd");
    cmdkesu = button("cmdkesu");
    cmdclpedit = button("cmdclpedit");
    cmdprint = button("cmdprint");
    Line2 = new QFrame(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line5 = new QFrame(this);
    Line5->setObjectName(QStringLiteral("Line5"));
}

frmedit::~frmedit() = default;

void frmedit::frmeditReload() {}
bool frmedit::hasUnsavedChanges() const { return false; }
bool frmedit::saveChanges() { return false; }
void frmedit::cmdclose_Click() {}
void frmedit::cmdorikaeshi_Click() {}
void frmedit::cmdbig_Click() {}
void frmedit::cmdsmall_Click() {}
