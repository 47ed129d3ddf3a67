#include "windows/help/frmhelp.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "windows/context.h"
#include "windows/texts.h"
#include "windows/twips.h"

namespace {

constexpr int kWidth = 9600;  // twips: a line of 80 half-width characters fits
constexpr int kHeight = 7200;

// A key press and its release, handled before this returns.
void sendKey(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

}  // namespace

frmhelp::frmhelp(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmhelp"));
    setWindowTitle(QStringLiteral("ヘルプ"));
    resize(twipsToPx(kWidth), twipsToPx(kHeight));

    Label1 = new QLabel(QStringLiteral("見たい項目を選択して下さい。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbhelp = new QComboBox(this);
    cmbhelp->setObjectName(QStringLiteral("cmbhelp"));
    Label1->setBuddy(cmbhelp);
    cmbhelp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbhelp->setMinimumContentsLength(24);
    cmdclose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdclose->setObjectName(QStringLiteral("cmdclose"));
    cmdclose->setAutoDefault(true);

    txthelp = new QTextEdit(this);
    txthelp->setObjectName(QStringLiteral("txthelp"));
    txthelp->setAccessibleName(QStringLiteral("ヘルプ"));
    // Long lines wrap at the edge: the help reads from top to bottom, never sideways.
    txthelp->setLineWrapMode(QTextEdit::WidgetWidth);
    txthelp->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txthelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txthelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txthelp->setAcceptRichText(false);
    // The text is for reading; a keyboard caret stays so that the page keys and the selection
    // of a heading work as in any text view.
    txthelp->setReadOnly(true);
    txthelp->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QFont font(kTextFont);
    font.setPointSizeF(9);
    font.setStyleHint(QFont::TypeWriter);
    txthelp->setFont(font);
    txthelp->document()->setDefaultFont(font);
    view_ = TextView(txthelp);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(cmbhelp, 1);
    top->addWidget(cmdclose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(txthelp, 1);

    connect(cmbhelp, &QComboBox::activated, this, &frmhelp::cmbhelp_Click);
    connect(cmdclose, &QPushButton::clicked, this, &frmhelp::cmdclose_Click);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &frmhelp::cmdclose_Click);
}

frmhelp::~frmhelp() = default;

void frmhelp::cmbhelp_Click() {
    SharedState& s = app_.state;
    view_.focus();
    view_.setCaret(0);
    const QString text = view_.text();
    const QString topic = cmbhelp->currentText();
    s.find.restart();
    const qsizetype p = text.indexOf(topic);
    if (p >= 0) {
        view_.focus();
        view_.setCaret(static_cast<int>(p));
        view_.setSelectionLength(static_cast<int>(topic.size()));
    }
    // Placing the caret scrolls the heading just into view, at the bottom; one page down brings
    // it to the top. The first topic stands near the top of the text already.
    if (cmbhelp->count() > 0 && topic != cmbhelp->itemText(0)) {
        sendKey(txthelp, Qt::Key_PageDown);
        if (p >= 0) keepLineAtTop(static_cast<int>(p));
    }
}

// Qt's page is the whole height of the view, one line more than the heading needs: it would
// scroll the heading line just out of sight at the top.
void frmhelp::keepLineAtTop(int offset) {
    QTextCursor at(txthelp->document());
    at.setPosition(view_.toDocPosition(offset));
    const int top = txthelp->cursorRect(at).top();
    if (top < 0)
        txthelp->verticalScrollBar()->setValue(txthelp->verticalScrollBar()->value() + top);
}

void frmhelp::cmdclose_Click() { hide(); }
