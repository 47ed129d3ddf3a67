#include "windows/preview/frmpreview.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/dialogs.h"
#include "state/pagetext.h"
#include "windows/context.h"
#include "windows/find/frmfind.h"
#include "windows/format.h"
#include "windows/main/frmzelv.h"
#include "windows/texts.h"
#include "windows/twips.h"

namespace {

struct ButtonText {
    const char* name;
    const char* caption;
    const char* tooltip;
};

constexpr ButtonText kButtons[] = {
    {"cmdtop", "先頭", "先頭ページへジャンプ"},
    {"cmdback", "↑", "前ページを表示"},
    {"cmdnext", "↓", "次ページを表示"},
    {"cmdend", "最後", "最後のページへジャンプ"},
    {"cmdbig", "拡大", "画面を拡大表示"},
    {"cmdsmall", "縮小", "画面を縮小表示"},
    {"cmdfind", "検索", "文字列を検索"},
    {"cmdeditpart", "現ページの編集", "現在のページから枚数分の編集"},
    {"cmdeditall", "全ページ編集", "現在のページから枚数分の編集"},
    {"cmdadd", "追加", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞに選択範囲を追加"},
    {"cmdkesu", "消去", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を消去"},
    {"cmdclpedit", "編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を編集"},
    {"cmdprint", "印刷", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を印刷"},
    {"cmdclose", "閉じる", "画面を閉じる"},
};

const QString kFirstPageMessage = QStringLiteral("先頭のページです。");
const QString kLastPageMessage = QStringLiteral("最後のページです。");

// Small enough that a whole page fits the window.
constexpr double kInitialFontSize = 3.75;
constexpr double kLargestZoomFrom = 30;
constexpr double kSmallestZoomFrom = 2;
// One notch of a mouse wheel, in eighths of a degree.
constexpr int kWheelNotch = 120;

// The window's first size in twips; the stored position (when there is one) replaces it.
constexpr int kInitialWidth = 9600;
constexpr int kInitialHeight = 8400;

}  // namespace

frmpreview::frmpreview(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmpreview"));
    setWindowTitle(QStringLiteral("プレビュー"));
    buildControls();
    buildLayout();
    connectHandlers();
    connectShortcuts();
}

frmpreview::~frmpreview() = default;

void frmpreview::buildControls() {
    auto button = [this](const char* name) {
        for (const ButtonText& t : kButtons) {
            if (qstrcmp(t.name, name) != 0) continue;
            auto* b = new QPushButton(QString::fromUtf8(t.caption), this);
            b->setObjectName(QString::fromLatin1(name));
            b->setToolTip(QString::fromUtf8(t.tooltip));
            return b;
        }
        return static_cast<QPushButton*>(nullptr);
    };
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto line = [this](const char* name, QFrame::Shape shape) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        // A plain line is drawn in the palette's WindowText colour, which the theme sets.
        f->setFrameShape(shape);
        f->setFrameShadow(QFrame::Plain);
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
    cmdclose->setDefault(true);

    txtpreview = new QTextEdit(this);
    txtpreview->setObjectName(QStringLiteral("txtpreview"));
    // A screen reader names the page by the window it fills.
    txtpreview->setAccessibleName(QStringLiteral("プレビュー"));
    txtpreview->setAcceptRichText(false);
    txtpreview->setLineWrapMode(QTextEdit::NoWrap);
    txtpreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtpreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtpreview->setUndoRedoEnabled(false);
    txtpreview->setTabChangesFocus(true);
    // Every page change replaces the whole text, so typing would be lost: the page can be
    // selected (for the clipboard and the find dialog) but not changed.
    txtpreview->setReadOnly(true);
    txtpreview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font(kTextFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Columns must line up as on paper, and plain text needs no shaping; skipping both makes
    // laying out a page of Japanese text several times faster.
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    txtpreview->setFont(font);
    view_ = TextView(txtpreview);
    view_.setFontSize(kInitialFontSize);

    Label1 = label("Label1", "総ﾍﾟｰｼﾞ数");
    lbltotal = label("lbltotal", "");
    lbldata50000 = label("lbldata50000", "");
    Label3 = label("Label3", "現ﾍﾟｰｼﾞ");
    lblnowpage = label("lblnowpage", "");
    Label2 = label("Label2", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ処理");
    Line1 = line("Line1", QFrame::HLine);
    Line2 = line("Line2", QFrame::HLine);
    Line3 = line("Line3", QFrame::HLine);
    Line4 = line("Line4", QFrame::HLine);
    Line5 = line("Line5", QFrame::HLine);
    Line6 = line("Line6", QFrame::HLine);
    Line7 = line("Line7", QFrame::VLine);
}

// The page on the left; on the right one column: paging, the page labels, zoom, find, the
// editor hand-offs, the clipboard group and "閉じる" at the foot.
void frmpreview::buildLayout() {
    auto* column = new QVBoxLayout;
    auto pair = [column](QWidget* left, QWidget* right) {
        auto* row = new QHBoxLayout;
        row->addWidget(left);
        row->addWidget(right);
        column->addLayout(row);
    };
    pair(cmdtop, cmdend);
    pair(cmdback, cmdnext);
    column->addWidget(Line1);

    auto* pages = new QGridLayout;
    pages->addWidget(Label1, 0, 0);
    pages->addWidget(lbltotal, 0, 1);
    pages->addWidget(lbldata50000, 0, 2);
    pages->addWidget(Label3, 1, 0);
    pages->addWidget(lblnowpage, 1, 1);
    pages->setColumnStretch(2, 1);
    column->addLayout(pages);
    column->addWidget(Line2);

    pair(cmdbig, cmdsmall);
    column->addWidget(Line3);
    column->addWidget(cmdfind);
    column->addWidget(Line4);
    column->addWidget(cmdeditpart);
    column->addWidget(cmdeditall);
    column->addWidget(Line5);

    column->addWidget(Label2);
    pair(cmdadd, cmdkesu);
    pair(cmdclpedit, cmdprint);
    column->addWidget(Line6);
    column->addStretch(1);
    column->addWidget(cmdclose);

    auto* outer = new QHBoxLayout(this);
    outer->addWidget(txtpreview, 1);
    outer->addWidget(Line7);
    outer->addLayout(column);
    resize(twipsToPx(kInitialWidth), twipsToPx(kInitialHeight));
}

void frmpreview::connectHandlers() {
    connect(cmdtop, &QPushButton::clicked, this, &frmpreview::cmdtop_Click);
    connect(cmdback, &QPushButton::clicked, this, &frmpreview::cmdback_Click);
    connect(cmdnext, &QPushButton::clicked, this, &frmpreview::cmdnext_Click);
    connect(cmdend, &QPushButton::clicked, this, &frmpreview::cmdend_Click);
    connect(cmdbig, &QPushButton::clicked, this, &frmpreview::cmdbig_Click);
    connect(cmdsmall, &QPushButton::clicked, this, &frmpreview::cmdsmall_Click);
    connect(cmdfind, &QPushButton::clicked, this, &frmpreview::cmdFind_Click);
    connect(cmdeditpart, &QPushButton::clicked, this, &frmpreview::cmdeditpart_Click);
    connect(cmdeditall, &QPushButton::clicked, this, &frmpreview::cmdeditall_Click);
    connect(cmdadd, &QPushButton::clicked, this, &frmpreview::cmdadd_Click);
    connect(cmdkesu, &QPushButton::clicked, this, &frmpreview::cmdkesu_Click);
    connect(cmdclpedit, &QPushButton::clicked, this, &frmpreview::cmdclpedit_Click);
    connect(cmdprint, &QPushButton::clicked, this, &frmpreview::cmdprint_Click);
    connect(cmdclose, &QPushButton::clicked, this, &frmpreview::cmdclose_Click);
}

// Keys for the buttons, the captions left as they are. The page is read-only, so none of these
// keys is the text view's own.
void frmpreview::connectShortcuts() {
    const struct {
        QKeySequence keys;
        void (frmpreview::*command)();
    } shortcuts[] = {
        {QKeySequence(Qt::Key_PageDown), &frmpreview::cmdnext_Click},
        {QKeySequence(Qt::Key_PageUp), &frmpreview::cmdback_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), &frmpreview::cmdtop_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_End), &frmpreview::cmdend_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_F), &frmpreview::cmdFind_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), &frmpreview::cmdbig_Click},
        // Plus is a shifted key on many keyboards: the key under it zooms in too.
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), &frmpreview::cmdbig_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), &frmpreview::cmdsmall_Click},
    };
    for (const auto& s : shortcuts) new QShortcut(s.keys, this, this, s.command);
    new QShortcut(QKeySequence(Qt::Key_F1), this, [this] { app_.windows.zelv().mnuhelp_Click(); });
    txtpreview->viewport()->installEventFilter(this);
}

bool frmpreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched != txtpreview->viewport() || event->type() != QEvent::Wheel)
        return QDialog::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) return QDialog::eventFilter(watched, event);
    // A touchpad sends many small turns: every full notch is one step. At a limit the wheel
    // just stops; the message is for the buttons and keys.
    zoomWheelRest_ += wheel->angleDelta().y();
    for (; zoomWheelRest_ >= kWheelNotch; zoomWheelRest_ -= kWheelNotch)
        if (view_.fontSize() < kLargestZoomFrom) cmdbig_Click();
    for (; zoomWheelRest_ <= -kWheelNotch; zoomWheelRest_ += kWheelNotch)
        if (view_.fontSize() > kSmallestZoomFrom) cmdsmall_Click();
    return true;
}

void frmpreview::showPage() {
    const SharedState& s = app_.state;
    lblnowpage->setText(blankNumber(s.page.number()));
    view_.setText(visibleText(pageText(s.document, s.page.firstLine(), s.page.lastLine(),
                                       PageTextUse::Preview, s.marginPad)));
    view_.alignCells();
}

// The page number is set before the page is shown, so lblnowpage always names the page on
// screen.
void frmpreview::cmdtop_Click() {
    SharedState& s = app_.state;
    s.page.first(s.linesPerPage);
    showPage();
}

void frmpreview::cmdback_Click() {
    SharedState& s = app_.state;
    if (!s.page.back(s.linesPerPage)) {
        app_.dialogs().inform(kFirstPageMessage);
        return;
    }
    showPage();
}

void frmpreview::cmdnext_Click() {
    SharedState& s = app_.state;
    if (!s.page.next(s.linesPerPage, s.document.totalLines)) {
        app_.dialogs().inform(kLastPageMessage);
        return;
    }
    showPage();
}

void frmpreview::cmdend_Click() {
    SharedState& s = app_.state;
    // With no pages (an empty document) the blank first page shows, as a new load does.
    s.page.last(s.linesPerPage, s.document.totalLines);
    showPage();
}

void frmpreview::cmdbig_Click() {
    const double size = view_.fontSize();
    if (size >= kLargestZoomFrom) {
        app_.dialogs().inform(kNoLargerMessage);
        return;
    }
    view_.setFontSize(size + 1);
    view_.redraw();
}

void frmpreview::cmdsmall_Click() {
    const double size = view_.fontSize();
    if (size <= kSmallestZoomFrom) {
        app_.dialogs().inform(kNoSmallerMessage);
        return;
    }
    view_.setFontSize(size - 1);
    view_.redraw();
}

void frmpreview::cmdclose_Click() {
    // Asking whether the find dialog exists does not create it.
    if (app_.windows.hasFind()) app_.windows.find().hide();
    hide();
}

void frmpreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdclose_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
