/*
 * Lays out the modeless search dialog and hands what the user enters to Stringfind through
 * app_.state.find. openWith fills the controls from that state, an edit marks the search as fresh,
 * and a press of the find button stores the text before running one step. Cancelling stores the
 * text and case choice before discarding the dialog, so the next opening can read them back.
 */
#include "windows/find/frmfind.h"

#include <type_traits>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "windows/context.h"
#include "windows/find/stringfind.h"
#include "windows/twips.h"

namespace {

// In twips, like the coordinates given to make(): the buttons end at 3960 + 1215 = 5175, which
// leaves 150 at the right.
constexpr int kClientWidth = 5325;
constexpr int kClientHeight = 1260;

template <class W>
W* make(QWidget* parent, const char* name, const char* caption, const char* tooltip, int left,
        int top, int width, int height) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (!std::is_same_v<W, QLineEdit>) w->setText(QString::fromUtf8(caption));
    w->setToolTip(QString::fromUtf8(tooltip));
    w->setGeometry(twipsRect(left, top, width, height));
    return w;
}

}  // namespace

frmFind::frmFind(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("文字列の検索"));
    setModal(false);
    setFixedSize(twipsToPx(kClientWidth), twipsToPx(kClientHeight));

    Label1 = make<QLabel>(this, "Label1", "検索する文字列(&N):", "", 120, 120, 3615, 255);
    Text1 = make<QLineEdit>(this, "Text1", "", "検索する文字列を入力します", 120, 390, 3615, 315);
    chkCase = make<QCheckBox>(this, "chkCase", "大文字と小文字を区別する(&C)",
                              "大文字と小文字を区別します", 120, 840, 3615, 255);
    cmdFind =
        make<QPushButton>(this, "cmdFind", "検索(&F)", "検索を開始します", 3960, 120, 1215, 375);
    cmdcancel = make<QPushButton>(this, "cmdcancel", "ｷｬﾝｾﾙ", "検索の終了", 3960, 600, 1215, 375);
    Label1->setBuddy(Text1);
    setTabOrder(Text1, chkCase);
    setTabOrder(chkCase, cmdFind);
    setTabOrder(cmdFind, cmdcancel);

    // Enter presses the find button; Esc and the close button reach reject(), which cancels.
    cmdFind->setDefault(true);
    // Text1 starts empty and sends no textChanged for that, so the disabled state is set by hand.
    cmdFind->setEnabled(false);

    connect(Text1, &QLineEdit::textChanged, this, &frmFind::Text1_Change);
    connect(chkCase, &QCheckBox::toggled, this, &frmFind::chkCase_Click);
    connect(cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &frmFind::cmdCancel_Click);
}

frmFind::~frmFind() = default;

void frmFind::openWith(const QString& selected) {
    SharedState& s = app_.state;
    Text1->setText(selected.isEmpty() ? s.find.text : selected);
    // Setting an unchanged text emits no textChanged, so Text1_Change cannot be relied on to
    // restart the search.
    s.find.isFirst = true;
    chkCase->setChecked(s.find.matchCase);
    Text1->selectAll();
    show();
    raise();
    activateWindow();
    Text1->setFocus(Qt::OtherFocusReason);
}

// With isFirst set, the editor searches from the caret itself instead of one past it.
void frmFind::Text1_Change() {
    app_.state.find.isFirst = true;
    cmdFind->setEnabled(!Text1->text().isEmpty());
}

// isFirst stays as it is, so a new case choice alone does not restart the search.
void frmFind::chkCase_Click() { app_.state.find.matchCase = chkCase->isChecked(); }

void frmFind::cmdFind_Click() {
    // Stringfind reads the shared text, not Text1.
    app_.state.find.text = Text1->text();
    Stringfind(app_);
}

void frmFind::cmdCancel_Click() {
    app_.state.find.text = Text1->text();
    app_.state.find.matchCase = chkCase->isChecked();
    app_.windows.discardFind();
}

// QDialog's own reject() would only hide the dialog and store nothing.
void frmFind::reject() { cmdCancel_Click(); }
