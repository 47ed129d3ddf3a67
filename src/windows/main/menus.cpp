#include <algorithm>
#include <optional>
#include <vector>

#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/programinfo.h"
#include "theme/theme.h"
#include "windows/context.h"
#include "windows/help/frmhelp.h"
#include "windows/help/frmver.h"
#include "windows/help/helpfile.h"
#include "windows/main/formcolorset.h"
#include "windows/main/frmzelv.h"
#include "windows/printsetup/frmprintsetup.h"

void frmzelv::mnucolor_Click(const Theme& theme) {
    Formcolorset(app_, QString::fromLatin1(theme.key));
}

void frmzelv::mnuhelp_Click() {
    ProgramInfo& info = app_.programInfo();
    const QString baseName = QFileInfo(info.programFileName()).completeBaseName();
    const QString helpName = baseName + QStringLiteral(".txt");
    std::optional<QString> text = readHelpText(QDir(info.programDir()).filePath(helpName));
    if (!text) {
        app_.dialogs().inform(helpName + QStringLiteral(" が ") + baseName +
                              QStringLiteral(".exe と同じディレクトリに見つかりません。"));
        return;
    }

    frmhelp& help = app_.windows.help();
    TextView& view = help.view();
    view.setText(*text);
    help.cmbhelp->clear();

    SharedState& s = app_.state;
    s.find.restart();
    const std::vector<HelpTopic> topics = scanHelpTopics(*text);
    for (const HelpTopic& t : topics) help.cmbhelp->addItem(text->mid(t.position, t.length));
    if (!topics.empty()) {
        // The search state is left as a search step over the headings leaves it.
        s.find.lastPos = topics.back().position;
        s.find.isFirst = false;
    }
    // The reader starts at the top of the text, where the first topic of the list stands;
    // leaving the caret on the last heading found would open the viewer at the end.
    view.focus();
    view.setCaret(0);
    help.cmbhelp->setCurrentIndex(topics.empty() ? -1 : 0);

    help.show();
    help.raise();
    help.activateWindow();
}

void frmzelv::mnuver_Click() {
    frmver& ver = app_.windows.ver();
    ver.show();
    ver.raise();
    ver.activateWindow();
}

void frmzelv::mnuprinter_Show() {
    Printer& printer = app_.printer();
    // Queues come and go: the list is asked for afresh, and shown at once with what is known.
    printer.refreshDestinations();
    fillPrinterMenu();
    if (!printerMenuRefresh_) {
        printerMenuRefresh_ = new QTimer(this);
        printerMenuRefresh_->setInterval(100);
        connect(printerMenuRefresh_, &QTimer::timeout, this, [this] {
            if (app_.printer().destinationsPending()) return;
            printerMenuRefresh_->stop();
            if (mnuprinter->isVisible()) fillPrinterMenu();
        });
    }
    if (printer.destinationsPending()) printerMenuRefresh_->start();
}

void frmzelv::fillPrinterMenu() {
    // The list is filled again while the menu is open when a look-up ends; the item the user
    // has moved to stays the active one, so a key pressed meanwhile still acts on it.
    const QAction* active = mnuprinter->activeAction();
    const QString activeText = active ? active->text() : QString();
    mnuprinter->clear();
    Printer& printer = app_.printer();
    const QString chosen = printer.chosenDestination();
    const std::vector<PrintDestination> list = printer.destinations();
    const bool chosenListed = std::any_of(
        list.begin(), list.end(), [&](const PrintDestination& d) { return d.name == chosen; });
    auto* group = new QActionGroup(mnuprinter);
    for (const PrintDestination& d : list) {
        QAction* a = mnuprinter->addAction(
            d.isDefault && d.name != kPdfDestination ? d.name + QStringLiteral(" (既定)") : d.name);
        a->setCheckable(true);
        a->setActionGroup(group);
        // Nothing chosen, or a choice that has gone: the runs go to the default.
        a->setChecked(chosenListed ? d.name == chosen : d.isDefault);
        const QString name = d.name;
        connect(a, &QAction::triggered, this, [this, name] { app_.choosePrinter(name); });
    }
    if (printer.destinationsPending()) {
        QAction* looking = mnuprinter->addAction(QStringLiteral("(プリンタを確認中...)"));
        looking->setEnabled(false);
    }
    mnuprinter->addSeparator();
    QAction* setup = mnuprinter->addAction(QStringLiteral("印刷設定..."));
    setup->setObjectName(QStringLiteral("mnuprintsetup"));
    connect(setup, &QAction::triggered, this, &frmzelv::mnuprintsetup_Click);
    if (activeText.isEmpty()) return;
    for (QAction* a : mnuprinter->actions()) {
        if (a->isEnabled() && !a->isSeparator() && a->text() == activeText) {
            mnuprinter->setActiveAction(a);
            break;
        }
    }
}

void frmzelv::mnuprintsetup_Click() {
    Printer& printer = app_.printer();
    frmprintsetup dialog(printer.jobOptions(), printer.savedJobOptions(), printer.printsTwoSided(),
                         this);
    if (dialog.exec() == QDialog::Accepted) app_.choosePrintOptions(dialog.chosen());
}
