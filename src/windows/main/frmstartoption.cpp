/*
 * Asks what to do with a file given at program start: edit it, print it or cancel. startWith
 * stores the path, fills in the summary, hides the main window and writes the path into its file
 * box. The edit and print buttons then call the main window's own click handlers, which read the
 * path from that box, so startWith has to run before the buttons are of use. Cancelling ends the
 * program unless endProgram refuses.
 */
#include "windows/main/frmstartoption.h"

#include <algorithm>

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/printer.h"
#include "windows/context.h"
#include "windows/format.h"
#include "windows/main/fittext.h"
#include "windows/main/frmzelv.h"
#include "windows/printsetup/frmprintsetup.h"
#include "windows/texts.h"
#include "windows/twips.h"

namespace {

constexpr int kClientWidth = 6690;
constexpr int kClientHeight = 1215;

// A command line taken whole may carry the quotation marks a shell or a file manager put
// around a path with blanks; they are not part of the name.
QString unquoted(const QString& text) {
    // The size test keeps a lone quotation mark from counting as both the opening and the closing
    // one. One pair is removed: the 9 characters "a b.txt" become the 7 of a b.txt.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

QFont pGothic() {
    QFont f(kControlFont);
    f.setPointSizeF(9);
    return f;
}

void makeBlue(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(p);
}

// W needs a constructor taking a text and a parent. The caption is read as UTF-8 because the
// literals hold Japanese; object names are plain ASCII.
template <class W>
W* control(QWidget* parent, const char* name, const char* caption) {
    auto* w = new W(QString::fromUtf8(caption), parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

frmstartoption::frmstartoption(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmstartoption"));
    setWindowTitle(QStringLiteral("下記テキストの処理を選択して下さい。"));
    setModal(false);
    buildControls();
    connect(cmdstartedit, &QPushButton::clicked, this, &frmstartoption::cmdstartedit_Click);
    connect(cmdstartprint, &QPushButton::clicked, this, &frmstartoption::cmdstartprint_Click);
    connect(cmdstartCAN, &QPushButton::clicked, this, &frmstartoption::cmdstartCAN_Click);
}

frmstartoption::~frmstartoption() = default;

void frmstartoption::buildControls() {
    setFixedSize(twipsToPx(kClientWidth), twipsToPx(kClientHeight));

    lblstartcommand = control<QLabel>(this, "lblstartcommand", "");
    // Only the place is set, here and for the other two blue labels; startWith sizes them once
    // their texts are known.
    lblstartcommand->move(twipsToPx(3360), twipsToPx(120));
    cmdstartedit = control<QPushButton>(this, "cmdstartedit", "編集");
    cmdstartedit->setGeometry(twipsRect(3840, 480, 855, 375));
    cmdstartprint = control<QPushButton>(this, "cmdstartprint", "印刷");
    cmdstartprint->setGeometry(twipsRect(4800, 480, 855, 375));
    cmdstartCAN = control<QPushButton>(this, "cmdstartCAN", "ｷｬﾝｾﾙ");
    cmdstartCAN->setGeometry(twipsRect(5760, 480, 855, 375));
    Label2 = control<QLabel>(this, "Label2", "ﾃﾞｰﾀｻｲｽﾞ( byte) ：");
    Label2->setGeometry(twipsRect(120, 600, 1485, 195));
    lblstartfilesize = control<QLabel>(this, "lblstartfilesize", "");
    lblstartfilesize->move(twipsToPx(1800), twipsToPx(600));
    Label3 = control<QLabel>(this, "Label3", "印刷設定 ：");
    Label3->setGeometry(twipsRect(120, 960, 870, 180));
    lblstartyoushi = control<QLabel>(this, "lblstartyoushi", "");
    lblstartyoushi->move(twipsToPx(1200), twipsToPx(960));

    for (QWidget* w : {static_cast<QWidget*>(cmdstartedit), static_cast<QWidget*>(cmdstartprint),
                       static_cast<QWidget*>(cmdstartCAN), static_cast<QWidget*>(lblstartcommand),
                       static_cast<QWidget*>(lblstartfilesize), static_cast<QWidget*>(Label2)})
        w->setFont(pGothic());
    for (QLabel* l : {lblstartcommand, lblstartfilesize, lblstartyoushi}) makeBlue(l);
    // Comes after the fonts are set, because the width a caption needs depends on its font.
    for (QLabel* l : {Label2, Label3}) widenToText(l);

    // Enter chooses "編集" wherever the focus is not on another button; Esc goes to reject().
    cmdstartedit->setDefault(true);
    setTabOrder(cmdstartedit, cmdstartprint);
    setTabOrder(cmdstartprint, cmdstartCAN);
}

// Empty when the path is missing or is not a file; the button handlers then leave the main
// window's size label alone.
QString frmstartoption::fileSizeText() const {
    const QFileInfo info(path_);
    return info.isFile() ? formatSize(info.size()) : QString();
}

void frmstartoption::startWith(const QString& commandLine) {
    // Set first, since fileSizeText below reads path_.
    path_ = unquoted(commandLine);
    frmzelv& main = app_.windows.zelv();
    QString summary = QStringLiteral("用紙 [") + main.cmbtype->currentText() +
                      QStringLiteral("] 左余白 [") + main.txtleftmage->text() +
                      QStringLiteral("mm]") + QStringLiteral(" ﾌｫﾝﾄ [") +
                      app_.state.settingValues[3] + QStringLiteral("]");
    const QString options = printOptionsSummary(app_.printer().jobOptions());
    if (!options.isEmpty()) summary += QLatin1Char(' ') + options;

    lblstartcommand->setText(QStringLiteral("<< ") + path_ + QStringLiteral(" >>"));
    lblstartfilesize->setText(fileSizeText());
    lblstartyoushi->setText(summary);
    // Finds the rightmost label edge plus a margin of 120 twips, never starting below the designed
    // width.
    int right = twipsToPx(kClientWidth);
    for (QLabel* l : {lblstartcommand, lblstartfilesize, lblstartyoushi}) {
        l->adjustSize();
        right = std::max(right, l->geometry().right() + twipsToPx(120));
    }
    // A long path or summary widens the dialog rather than being cut off at its edge.
    if (QScreen* screen = this->screen())
        right = std::min(right, screen->availableGeometry().width() * 9 / 10);
    // The screen limit is applied first and the designed width last, so the latter wins on a very
    // narrow screen. With 1920 pixels available, labels reaching 2000 give a dialog of 1728.
    setFixedSize(std::max(right, twipsToPx(kClientWidth)), twipsToPx(kClientHeight));
    // Makes cmdprint_Click treat a missing file as a reason to finish rather than just report it.
    main.startedWithFile = true;
    main.hide();
    show();
    // cmdedit_Click and cmdprint_Click take their file from this box, not from path_.
    main.cmbrecentfiles->setEditText(path_);
}

void frmstartoption::cmdstartedit_Click() {
    if (app_.state.jobRunning) return;
    frmzelv& main = app_.windows.zelv();
    if (const QString size = fileSizeText(); !size.isEmpty()) main.lbldatasize->setText(size);
    // Shown before the edit starts, so a window remains when the file is declined or cannot be
    // loaded; this dialog is hidden whatever the outcome.
    main.show();
    main.cmdedit_Click();
    hide();
}

void frmstartoption::cmdstartprint_Click() {
    if (app_.state.jobRunning) return;
    frmzelv& main = app_.windows.zelv();
    if (const QString size = fileSizeText(); !size.isEmpty()) main.lbldatasize->setText(size);
    // The main window is not shown first, unlike for editing. The call returns only when the job
    // is over or refused.
    main.cmdprint_Click();
    if (app_.ended()) return;
    // The job came back without ending the program (a wrong paper type, a declined question):
    // the main window takes over, so a window always remains.
    hide();
    main.show();
}

void frmstartoption::cmdstartCAN_Click() {
    hide();
    // A false result means the program goes on, so the dialog hidden above comes back and the
    // choice is open again.
    if (!app_.endProgram()) {
        show();
        return;
    }
    // A print job started here is still on the stack and stops at its next yield; the windows
    // it uses go with the program's context.
    if (app_.state.jobRunning) return;
    app_.windows.discardZelv();
    // This dialog is discarded last, so no statement here uses a member afterwards.
    app_.windows.discardStartoption();
}

// Replaces QDialog's own reject, so that dismissing the dialog ends the program instead of leaving
// it running with its main window hidden.
void frmstartoption::reject() { cmdstartCAN_Click(); }
