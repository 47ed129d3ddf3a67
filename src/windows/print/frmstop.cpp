/*
 * Builds a small fixed-size dialog with a label and a cancel button, and turns a confirmed click
 * into a stop request. The click sets stopRequested in the shared state, closes the printer's
 * document and keeps a printer failure until the print job collects it with takeFailure.
 */
#include "windows/print/frmstop.h"

#include <QLabel>
#include <QPushButton>

#include "platform/dialogs.h"
#include "windows/context.h"
#include "windows/texts.h"
#include "windows/twips.h"

namespace {

// Both sizes are in twips, 1440 to the inch, so the client area is about 53 by 25 mm.
constexpr int kClientWidth = 3000;
constexpr int kClientHeight = 1425;

}  // namespace

frmstop::frmstop(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmstop"));
    setWindowTitle(QStringLiteral("印刷中"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPx(kClientWidth), twipsToPx(kClientHeight));

    lblstop = new QLabel(this);
    lblstop->setObjectName(QStringLiteral("lblstop"));
    QFont labelFont(kControlFont);
    labelFont.setPointSizeF(9);
    lblstop->setFont(labelFont);
    lblstop->setAlignment(Qt::AlignCenter);
    lblstop->setGeometry(twipsRect(120, 120, 2760, 375));

    cmdstop = new QPushButton(QStringLiteral("中止"), this);
    cmdstop->setObjectName(QStringLiteral("cmdstop"));
    cmdstop->setGeometry(twipsRect(960, 720, 1095, 495));
    cmdstop->setDefault(true);

    connect(cmdstop, &QPushButton::clicked, this, &frmstop::cmdstop_Click);
}

frmstop::~frmstop() = default;

void frmstop::cmdstop_Click() {
    MsgResult r =
        app_.dialogs().message(QStringLiteral("印刷を中止しますか？"), MsgButtons::OkCancel,
                               MsgIcon::Information, QStringLiteral("印刷中止"));
    if (r != MsgResult::Ok) return;
    // Set before the printer is touched, so the request stands even when endDoc throws.
    app_.state.stopRequested = true;
    // The page started last comes out as far as it has been printed; anything still open after
    // that is dropped.
    try {
        app_.printer().endDoc();
        app_.printer().killDoc();
    } catch (const PrintFailure& f) {
        // The first failure is kept until it is taken; a later one does not replace it.
        if (!failure_) failure_ = f;
    }
    lblstop->clear();
    hide();
}

std::optional<PrintFailure> frmstop::takeFailure() {
    std::optional<PrintFailure> f = std::move(failure_);
    // A moved-from optional still counts as holding a value; without the reset the same failure
    // would be handed out again.
    failure_.reset();
    return f;
}
