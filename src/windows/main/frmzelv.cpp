/*
 * Builds the main window's controls from one table of names, captions, tooltips and twip
 * positions, then adds the menus and connects buttons, menu items and F1 to their handlers. The
 * constructor must run buildControls, buildMenus and connectHandlers in that order, because the
 * last one connects pointers which the first two fill. The two free functions at the end go the
 * other way: they read the controls' present state into plain structs, so a later change in the
 * window does not reach a struct already taken.
 */
#include "windows/main/frmzelv.h"

#include <type_traits>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "document/geometry.h"
#include "print/printsetup.h"
#include "theme/theme.h"
#include "windows/context.h"
#include "windows/main/fittext.h"
#include "windows/texts.h"
#include "windows/twips.h"

namespace {

// The name is both the key that make() looks up and the widget's objectName. Positions count from
// the parent's corner, so the three opt... rows are relative to Frame1 and the others to the
// client area.
struct ControlPlace {
    const char* name;
    const char* caption;
    const char* tooltip;
    int left, top, width, height;  // twips; width 0 = sized to its text
};

// What a screen reader calls the file box, which has no label of its own.
const QString kFileBoxName = QStringLiteral("テキストファイル");

// The designed controls: caption, tooltip and place in twips.
constexpr ControlPlace kPlaces[] = {
    {"cmbrecentfiles", "", "印刷、編集するﾃｷｽﾄﾌｧｲﾙを選択", 240, 120, 4455, 300},
    {"cmdfileselect", "ﾃｷｽﾄ選択", "テキストファイルを選択", 4800, 0, 975, 495},
    {"cmbtype", "", "用紙サイズ及び、用紙向きを選択", 240, 840, 1695, 300},
    {"txtleftmage", "", "左余白を入力", 240, 1320, 615, 270},
    {"cmbpage", "", "基本設定(１ﾍﾟｰｼﾞ66行)から調整", 240, 1800, 735, 300},
    {"chkpage", "ページ番号", "ﾍﾟｰｼﾞ番号付加する", 240, 2280, 1455, 255},
    {"chksmall", "縮小印刷 (7P)", "縮小印刷（７ﾎﾟｲﾝﾄ)する", 2280, 2280, 1575, 255},
    {"cmdedit", "編集", "テキスト内容を編集", 4920, 600, 855, 495},
    {"cmdpreview", "ﾌﾟﾚﾋﾞｭｰ", "テキスト内容を表示", 4920, 1080, 855, 495},
    {"cmdprint", "印刷", "選択されたテキストを印刷", 4920, 1560, 855, 495},
    {"cmdclip", "ｸﾘｯﾌﾟ編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの編集", 4080, 720, 615, 615},
    {"cmdend", "終了", "ZELVの終了", 4920, 2160, 855, 495},
    {"Frame1", "フォント", "", 2160, 840, 1695, 1335},
    {"optizon", "機種依存", "", 120, 240, 1455, 255},
    {"optmin", "MS 明朝 (12P)", "", 120, 600, 1455, 255},
    {"optgo", "MS ｺﾞｼｯｸ(12P)", "", 120, 960, 1455, 255},
    {"Label1", "用紙と向き", "", 240, 600, 900, 195},
    {"Label2", "ﾃﾞｰﾀｻｲｽﾞ (byte)", "", 1920, 480, 1260, 180},
    {"lbldatasize", "", "", 3360, 480, 0, 0},
    {"Label3", "左余白(mm)", "", 960, 1320, 930, 180},
    {"Label4", "行数調整", "", 1080, 1800, 720, 180},
};

// The client area in twips. At 96 dpi one pixel is 15 twips, which makes it 390 by 182 pixels.
constexpr int kClientWidth = 5850;
constexpr int kClientHeight = 2730;

// A square button whose caption wraps onto two lines when it does not fit on one; the text stays
// the caption as set.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Lets the style draw the button with an empty caption, so frame, focus and pressed look stay
    // native, then draws the caption on top with word wrap, which a style's own button label
    // lacks. Only the option's copy of the text is cleared; text() keeps the caption. The inset of
    // 2 pixels keeps the words off the border.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
                         caption);
    }
};

// Creates a widget of type W from the table row with this name. A name without a row gives
// nullptr, and the callers use the result unchecked, so every name passed here needs its row in
// kPlaces.
template <class W>
W* make(QWidget* parent, const char* name) {
    for (const ControlPlace& p : kPlaces) {
        if (qstrcmp(p.name, name) != 0) continue;
        auto* w = new W(parent);
        w->setObjectName(QString::fromLatin1(p.name));
        // The requires tests choose the caption setter at compile time: buttons, labels and line
        // edits have setText, a group box has setTitle, and a combo box has neither, so its
        // caption is ignored.
        if constexpr (requires { w->setText(QString()); }) w->setText(QString::fromUtf8(p.caption));
        if constexpr (requires { w->setTitle(QString()); })
            w->setTitle(QString::fromUtf8(p.caption));
        w->setToolTip(QString::fromUtf8(p.tooltip));
        // A row with width 0, such as lbldatasize, is only moved; its size is left to the widget.
        if (p.width > 0)
            w->setGeometry(twipsRect(p.left, p.top, p.width, p.height));
        else
            w->move(twipsToPx(p.left), twipsToPx(p.top));
        // Labels, check boxes and radio buttons may outgrow the designed width when the font in
        // use is wider. Push buttons and fields keep the table's size exactly.
        if constexpr (std::is_base_of_v<QLabel, W> || std::is_base_of_v<QCheckBox, W> ||
                      std::is_base_of_v<QRadioButton, W>)
            if (p.width > 0) widenToText(w);
        return w;
    }
    return nullptr;
}

// Makes a combo box the user can also type into. NoInsert keeps Enter from adding the typed text
// to the list. setEditable must come before setCompleter: it creates the line edit together with a
// default completer, and without a line edit Qt ignores setCompleter.
QComboBox* makeCombo(QWidget* parent, const char* name) {
    auto* c = make<QComboBox>(parent, name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // No completion: a typed folder path must not become a recent file's name behind the
    // user's back (the box's own list still offers the recent files).
    c->setCompleter(nullptr);
    return c;
}

}  // namespace

frmzelv::frmzelv(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmzelv"));
    setWindowTitle(QStringLiteral("ZELV"));
    buildControls();
    buildMenus();
    connectHandlers();
}

frmzelv::~frmzelv() = default;

// Creates every control and stores it in its public member, then settles fonts, drops, accessible
// names and tab order, which all need the finished widgets.
void frmzelv::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twipsToPx(kClientWidth), twipsToPx(kClientHeight));
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    cmbrecentfiles = makeCombo(client, "cmbrecentfiles");
    cmdfileselect = make<QPushButton>(client, "cmdfileselect");
    cmbtype = makeCombo(client, "cmbtype");
    txtleftmage = make<QLineEdit>(client, "txtleftmage");
    cmbpage = makeCombo(client, "cmbpage");
    chkpage = make<QCheckBox>(client, "chkpage");
    chksmall = make<QCheckBox>(client, "chksmall");
    cmdedit = make<QPushButton>(client, "cmdedit");
    cmdpreview = make<QPushButton>(client, "cmdpreview");
    cmdprint = make<QPushButton>(client, "cmdprint");
    cmdclip = make<WrappingButton>(client, "cmdclip");
    cmdend = make<QPushButton>(client, "cmdend");
    Label1 = make<QLabel>(client, "Label1");
    Label2 = make<QLabel>(client, "Label2");
    lbldatasize = make<QLabel>(client, "lbldatasize");
    Label3 = make<QLabel>(client, "Label3");
    Label4 = make<QLabel>(client, "Label4");
    // The frame has to exist before its option buttons, which take it as parent. Sharing that
    // parent is also what makes the three exclude each other, since Qt groups radio buttons by
    // parent.
    Frame1 = make<QGroupBox>(client, "Frame1");
    Frame1->setAutoFillBackground(true);
    optizon = make<QRadioButton>(Frame1, "optizon");
    optmin = make<QRadioButton>(Frame1, "optmin");
    optgo = make<QRadioButton>(Frame1, "optgo");
    // Comes after the three options, because make() may have widened them beyond the widths in the
    // table.
    widenToHold(Frame1);
    keepInsideFrame(Frame1);

    QFont sizeFont(kControlFont);
    sizeFont.setPointSizeF(9);
    lbldatasize->setFont(sizeFont);
    // Room for the largest sizes, up to the file button beside it.
    lbldatasize->setMinimumWidth(cmdfileselect->x() - lbldatasize->x());

    // A file dropped anywhere on the window is chosen; the text fields would take its address
    // as typed text instead.
    setAcceptDrops(true);
    // A drop refused by a child is offered to its parents and so reaches the window. lineEdit() is
    // null on a box that is not editable, so this relies on makeCombo having made all three
    // editable.
    for (QComboBox* box : {cmbrecentfiles, cmbtype, cmbpage})
        box->lineEdit()->setAcceptDrops(false);
    txtleftmage->setAcceptDrops(false);

    // A screen reader names each field by its label (the label's buddy); an editable combo box
    // gives the focus to its own field, which is named so too. The file box has no label: it
    // is named for what it holds.
    const std::pair<QWidget*, QLabel*> labelled[] = {
        {cmbtype, Label1}, {txtleftmage, Label3}, {cmbpage, Label4}};
    // txtleftmage fails the cast and needs nothing more than the buddy; the two combo boxes also
    // pass the label's text on to their inner line edit.
    for (const auto& [field, label] : labelled) {
        label->setBuddy(field);
        if (auto* box = qobject_cast<QComboBox*>(field))
            box->lineEdit()->setAccessibleName(label->text());
    }
    cmbrecentfiles->setAccessibleName(kFileBoxName);
    cmbrecentfiles->lineEdit()->setAccessibleName(kFileBoxName);

    // setTabOrder links two widgets at a time, so the pairs must be set from front to back as a
    // chain: 15 controls give 14 calls. The font options come last, although their frame sits in
    // the middle of the window.
    QWidget* order[] = {cmbrecentfiles, cmdfileselect, cmbtype, txtleftmage, cmbpage,
                        chkpage,        chksmall,      cmdedit, cmdpreview,  cmdprint,
                        cmdclip,        cmdend,        optizon, optmin,      optgo};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// Builds the two top-level menus. The printer submenu is left empty here and is filled each time
// it is about to open, through mnuprinter_Show.
void frmzelv::buildMenus() {
    auto action = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuoption = menuBar()->addMenu(QStringLiteral("ｵﾌﾟｼｮﾝ"));
    mnuoption->setObjectName(QStringLiteral("mnuoption"));
    mnucolor = mnuoption->addMenu(QStringLiteral("カラー"));
    mnucolor->setObjectName(QStringLiteral("mnucolor"));
    // The lambda keeps a reference to the row, not a copy, so themes() must hand out storage that
    // outlives this window. Returning a temporary container would leave every colour item with a
    // dangling reference.
    for (const Theme& theme : themes()) {
        QAction* item = action(mnucolor, theme.itemName, theme.caption);
        // The items share no QActionGroup, so a click toggles the clicked item and Qt itself
        // unticks none of the others.
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, &theme] { mnucolor_Click(theme); });
    }
    mnuprinter = mnuoption->addMenu(QStringLiteral("プリンタ"));
    mnuprinter->setObjectName(QStringLiteral("mnuprinter"));
    mnuhlp = menuBar()->addMenu(QStringLiteral("ヘルプ"));
    mnuhlp->setObjectName(QStringLiteral("mnuhlp"));
    mnuhelp = action(mnuhlp, "mnuhelp", "ヘルプ");
    mnuver = action(mnuhlp, "mnuver", "ﾊﾞｰｼﾞｮﾝ");
}

// Runs once, from the constructor. A second call would connect everything twice, and each click
// would then run its handler twice.
void frmzelv::connectHandlers() {
    connect(cmdfileselect, &QPushButton::clicked, this, &frmzelv::cmdfileselect_Click);
    connect(cmdpreview, &QPushButton::clicked, this, &frmzelv::cmdpreview_Click);
    connect(cmdprint, &QPushButton::clicked, this, &frmzelv::cmdprint_Click);
    connect(cmdedit, &QPushButton::clicked, this, &frmzelv::cmdedit_Click);
    connect(cmdclip, &QPushButton::clicked, this, &frmzelv::cmdclip_Click);
    connect(cmdend, &QPushButton::clicked, this, &frmzelv::cmdend_Click);
    connect(mnuhelp, &QAction::triggered, this, &frmzelv::mnuhelp_Click);
    connect(mnuver, &QAction::triggered, this, &frmzelv::mnuver_Click);
    // Connected to aboutToShow rather than to a click, so the list is brought up to date before
    // the user sees it.
    connect(mnuprinter, &QMenu::aboutToShow, this, &frmzelv::mnuprinter_Show);
    // F1 opens the help; the menu item's caption stays without a key beside it.
    new QShortcut(QKeySequence(Qt::Key_F1), this, this, &frmzelv::mnuhelp_Click);
}

// Besides "終了", cmdclip is not in this list and keeps its state. Calls are not counted: a single
// call with true enables the four buttons again, however many calls with false came before.
void frmzelv::setDocumentCommandsEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(cmdfileselect), static_cast<QWidget*>(cmdpreview),
                       static_cast<QWidget*>(cmdprint), static_cast<QWidget*>(cmdedit)})
        w->setEnabled(enabled);
}

// Takes the margin and the line adjustment as the raw text of their fields. Both can be typed
// freely, so whoever uses the struct has to cope with empty or non-numeric text.
PageSettings pageSettings(const frmzelv& main) {
    PageSettings s;
    s.paperType = main.cmbtype->currentText();
    s.marginText = main.txtleftmage->text();
    s.adjustText = main.cmbpage->currentText();
    s.pageNumbers = main.chkpage->isChecked();
    s.reduced = main.chksmall->isChecked();
    return s;
}

// Unlike pageSettings, this converts the margin text to millimetres at once. The caller gets a
// copy and must call again to see later changes.
PrintSettings printSettings(const frmzelv& main) {
    PrintSettings s;
    s.paperType = main.cmbtype->currentText();
    // When no option is checked, none of the branches runs and s.font keeps the default of
    // PrintSettings.
    if (main.optgo->isChecked())
        s.font = FontOption::Gothic;
    else if (main.optmin->isChecked())
        s.font = FontOption::Mincho;
    else if (main.optizon->isChecked())
        s.font = FontOption::Printer;
    s.reduced = main.chksmall->isChecked();
    s.marginMillimetres = marginMillimetresOf(main.txtleftmage->text());
    return s;
}
