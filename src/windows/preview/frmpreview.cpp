#include "windows/preview/frmpreview.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "state/app.h"

frmpreview::frmpreview(App& app) : app_(app) {
    setObjectName(QStringLiteral("frmpreview"));
    setWindowTitle(QStringLiteral("プレビュー"));
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto line = [this](const char* name) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        return f;
    };
    cmdtop = button("cmdtop");
    cmdback = button("cmdback");
    cmdnext = button("cmdnext");
    cmdend = button("cmdend");
    cmdbig = button("cmdbig");
    cmdsmall = button("cmdsmall");
    cmdfind = button("cmdfind");
    cmdeditpart = button("cmdeditpart");
    cmdeditall = button("cmdeditall");
    cmdadd = button("cmdadd");
    cmdkesu = button("cmdkesu");
    cmdclpedit = button("cmdclpedit");
    cmdprint = button("cmdprint");
    cmdclose = button("cmdclose");
    txtpreview = new QTextEdit(this);
    txtpreview->setObjectName(QStringLiteral("txtpreview"));
    view_ = TextView(txtpreview);
    Label1 = label("Label1");
    lbltotal = label("lbltotal");
    lbldata50000 = label("lbldata50000");
    Label3 = label("Label3");
    lblnowpage = label("lblnowpage");
    Label2 = label("Label2");
    Line1 = line("Line1");
    Line2 = line("Line2");
    Line3 = line("Line3");
    Line4 = line("Line4");
    Line5 = line("Line5");
    Line6 = line("Line6");
    Line7 = line("Line7");
}

frmpreview::~frmpreview() = default;

void frmpreview::cmdtop_Click() {}
void frmpreview::cmdback_Click() {}
void frmpreview::cmdnext_Click() {}
void frmpreview::cmdend_Click() {}
void frmpreview::cmdbig_Click() {}
void frmpreview::cmdsmall_Click() {}
void frmpreview::cmdclose_Click() {}
