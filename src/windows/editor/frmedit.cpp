#include "windows/editor/frmedit.h"

#include <algorithm>

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "document/encoding.h"
#include "platform/dialogs.h"
#include "windows/context.h"
#include "windows/editor/editbox.h"
#include "windows/editor/editorfile.h"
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
    {"cmdclose", "閉じる", "編集画面を閉じる"},
    {"cmdsave", "保存", "画面テキストを保存"},
    {"cmdselectprint", "選択範囲印刷", "選択範囲を印刷保存"},
    {"cmdeditprint", "全印刷",
     "編集中の文章を全印刷しますが、制限事項があります。（ダイアログを参照）"},
    {"cmdorikaeshi", "折返表示", "画面表示桁数を切替"},
    {"cmdbig", "拡大", ""},
    {"cmdsmall", "縮小", ""},
    {"cmdfind", "検索", "ﾘｯﾁﾃｷｽﾄのﾊﾞｸﾞから検索文字近辺を反転させます"},
    {"cmdadd", "追加", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞに選択範囲を追加"},
    {"cmdkesu", "消去", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を消去"},
    {"cmdclpedit", "編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を編集"},
    {"cmdprint", "印刷", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ中身を印刷"},
};

const QString kClosingCaption = QStringLiteral("処理中、しばらくお待ち下さい.........");
const QString kChangedQuestion = QStringLiteral("内容が変更になっています。保存しますか？？");
const QString kChangedTitle = QStringLiteral("保存確認");

const QColor kWhite(0xFF, 0xFF, 0xFF);

constexpr double kInitialFontSize = 9;
constexpr double kLargestFontSize = 30;
constexpr double kSmallestFontSize = 3;
constexpr int kWrapMarginTwips = 8500;

QPushButton* makeButton(QWidget* parent, const char* name) {
    for (const ButtonText& b : kButtons) {
        if (qstrcmp(b.name, name) != 0) continue;
        auto* button = new QPushButton(QString::fromUtf8(b.caption), parent);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.tooltip));
        button->setAutoDefault(false);
        // As wide as the caption needs: the styles' wide minimum would push the window past
        // small screens.
        button->setFixedWidth(
            std::max(button->fontMetrics().horizontalAdvance(button->text()) + 24, 52));
        return button;
    }
    return nullptr;
}

QFrame* makeLine(QWidget* parent, const char* name, QFrame::Shape shape) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

frmedit::frmedit(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmedit"));
    setWindowTitle(editorCaption(EditorMode::WholeFile));

    rchtext = new EditBox(this);
    rchtext->setObjectName(QStringLiteral("rchtext"));
    // A screen reader names the text by the window it fills.
    rchtext->setAccessibleName(QStringLiteral("編集・部分印刷"));
    QFont font(kTextFont);
    font.setWeight(QFont::Normal);
    font.setPointSizeF(kInitialFontSize);
    rchtext->setFont(font);
    rchtext->setClipboard(&app_.clipboard());
    view_ = TextView(rchtext);
    rchtext->installEventFilter(this);
    // Tooltip events come to the viewport under the mouse.
    rchtext->viewport()->installEventFilter(this);
    view_.setBackground(kWhite);
    setRightMargin(0);

    cmdclose = makeButton(this, "cmdclose");
    cmdsave = makeButton(this, "cmdsave");
    cmdselectprint = makeButton(this, "cmdselectprint");
    cmdeditprint = makeButton(this, "cmdeditprint");
    cmdorikaeshi = makeButton(this, "cmdorikaeshi");
    cmdbig = makeButton(this, "cmdbig");
    cmdsmall = makeButton(this, "cmdsmall");
    cmdfind = makeButton(this, "cmdfind");
    Label2 = new QLabel(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ処理"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    cmdadd = makeButton(this, "cmdadd");
    cmdkesu = makeButton(this, "cmdkesu");
    cmdclpedit = makeButton(this, "cmdclpedit");
    cmdprint = makeButton(this, "cmdprint");
    Line2 = makeLine(this, "Line2", QFrame::VLine);
    Line5 = makeLine(this, "Line5", QFrame::HLine);

    setAcceptDrops(true);
    buildLayout();
    connectHandlers();
    connectShortcuts();
    resize(twipsToPx(11000), twipsToPx(8000));
}

frmedit::~frmedit() = default;

bool frmedit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rchtext->viewport() && fileDragEvent(event)) return true;
    // The clipboard mode may have been entered since the tooltip was set.
    if ((watched == rchtext || watched == rchtext->viewport()) && event->type() == QEvent::ToolTip)
        rchtext->setToolTip(encodingTip());
    return QWidget::eventFilter(watched, event);
}

void frmedit::closeEvent(QCloseEvent* event) {
    // Hiding the window would keep its typed text out of sight, to be asked about later with
    // no editor to go back to.
    event->ignore();
    cmdclose_Click();
}

void frmedit::buildLayout() {
    auto* commands = new QHBoxLayout;
    for (QPushButton* b :
         {cmdclose, cmdsave, cmdselectprint, cmdeditprint, cmdorikaeshi, cmdbig, cmdsmall, cmdfind})
        commands->addWidget(b, 0, Qt::AlignBottom);

    auto* clipButtons = new QHBoxLayout;
    for (QPushButton* b : {cmdadd, cmdkesu, cmdclpedit, cmdprint}) clipButtons->addWidget(b);
    auto* clipGroup = new QVBoxLayout;
    clipGroup->setSpacing(2);
    clipGroup->addWidget(Label2);
    clipGroup->addLayout(clipButtons);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(6, 6, 6, 6);
    window->addLayout(commands);
    // One row of buttons is wider than a small screen, or one at a large scale factor: there
    // the clipboard group goes under the commands, so the window fits and every button shows.
    const int oneRow = commands->sizeHint().width() + Line2->sizeHint().width() +
                       clipGroup->sizeHint().width() + 2 * commands->spacing() + 12;
    const int room = screen()->availableGeometry().width() - 24;
    if (oneRow <= room) {
        commands->addWidget(Line2);
        commands->addLayout(clipGroup);
    } else {
        Line2->hide();
        auto* second = new QHBoxLayout;
        second->addLayout(clipGroup);
        second->addStretch(1);
        window->addLayout(second);
    }
    commands->addStretch(1);
    window->addWidget(Line5);
    window->addWidget(rchtext, 1);
}

void frmedit::connectHandlers() {
    connect(cmdclose, &QPushButton::clicked, this, &frmedit::cmdclose_Click);
    connect(cmdsave, &QPushButton::clicked, this, &frmedit::cmdsave_Click);
    connect(cmdselectprint, &QPushButton::clicked, this, &frmedit::cmdselectprint_Click);
    connect(cmdeditprint, &QPushButton::clicked, this, &frmedit::cmdeditprint_click);
    connect(cmdorikaeshi, &QPushButton::clicked, this, &frmedit::cmdorikaeshi_Click);
    connect(cmdbig, &QPushButton::clicked, this, &frmedit::cmdbig_Click);
    connect(cmdsmall, &QPushButton::clicked, this, &frmedit::cmdsmall_Click);
    connect(cmdfind, &QPushButton::clicked, this, &frmedit::cmdFind_Click);
    connect(cmdadd, &QPushButton::clicked, this, &frmedit::cmdadd_Click);
    connect(cmdkesu, &QPushButton::clicked, this, &frmedit::cmdkesu_Click);
    connect(cmdclpedit, &QPushButton::clicked, this, &frmedit::cmdclpedit_Click);
    connect(cmdprint, &QPushButton::clicked, this, &frmedit::cmdprint_Click);
}

// Keys for the buttons, the captions left as they are; none of them is an edit key of the box.
void frmedit::connectShortcuts() {
    const struct {
        QKeySequence keys;
        void (frmedit::*command)();
    } shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), &frmedit::cmdsave_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_F), &frmedit::cmdFind_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_P), &frmedit::cmdeditprint_click},
    };
    for (const auto& s : shortcuts) new QShortcut(s.keys, this, this, s.command);
    new QShortcut(QKeySequence(Qt::Key_F1), this, [this] { app_.windows.zelv().mnuhelp_Click(); });
}

bool frmedit::loadPlainText(const QString& path, QString* error) {
    TextFileFormat format;
    std::optional<QString> text = readPlainTextFile(path, error, &format);
    if (!text) return false;
    if (!putText(*text)) {
        if (error) error->clear();
        return false;
    }
    setFileFormat(format);
    return true;
}

void frmedit::setFileFormat(const std::optional<TextFileFormat>& format) {
    fileFormat_ = format;
    rchtext->setToolTip(encodingTip());
}

QString frmedit::encodingTip() const {
    if (!fileFormat_ || app_.state.editor.showsClipboard()) return QString();
    return kEncodingLabel + encoding::displayName(fileFormat_->encoding, fileFormat_->bom);
}

void frmedit::setRightMargin(int twips) {
    rightMarginTwips_ = std::max(twips, 0);
    rchtext->setWrapWidth(twipsToPx(rightMarginTwips_));
}

void frmedit::frmeditReload() {
    const SharedState& s = app_.state;
    show();
    setModeLook(TextArrival::Reloaded);
    putText(s.editor.showsClipboard() ? s.clipboardSnapshot : s.editBuffer);
    rchtext->setToolTip(encodingTip());
}

void frmedit::setModeLook(TextArrival arrival) {
    const EditorMode mode = app_.state.editor.mode;
    setWindowTitle(editorCaption(mode));
    view_.setBackground(editorBackground(mode, arrival));
}

bool frmedit::hasUnsavedChanges() const {
    // Tracked by the box itself, not compared with a buffer: the view's own line-end rule
    // (a lone CR becomes a break) would make untouched text look changed.
    return rchtext->isModified();
}

frmedit::ChangeAnswer frmedit::askAboutChanges() {
    if (!hasUnsavedChanges()) return ChangeAnswer::NoChanges;
    switch (app_.dialogs().message(kChangedQuestion, MsgButtons::YesNoCancel, MsgIcon::Information,
                                   kChangedTitle)) {
        case MsgResult::Yes:
            // Text the user wanted kept is never thrown away: a save that did not happen
            // keeps the editor with its text.
            return saveText() ? ChangeAnswer::Saved : ChangeAnswer::Stay;
        case MsgResult::No:
            return ChangeAnswer::NotSaved;
        default:
            return ChangeAnswer::Stay;
    }
}

void frmedit::cmdclose_Click() {
    // A text going in stops first; the close comes back when it has.
    if (filling_) {
        closeRequested_ = true;
        return;
    }
    // Closing discards this window: after that only the context is used, never this object.
    WindowContext& app = app_;
    SharedState& s = app.state;
    const QString caption = windowTitle();
    setWindowTitle(kClosingCaption);

    const ChangeAnswer answer = askAboutChanges();
    if (answer == ChangeAnswer::Stay) {
        setWindowTitle(caption);
        return;
    }
    // The file or page text keeps the format it was read in, whichever window shows it next.
    const std::optional<TextFileFormat> format = fileFormat_;
    const bool discarded = answer == ChangeAnswer::Saved;
    if (discarded) {
        app.windows.discardEdit();
        app.windows.discardFind();
    }

    if (!s.editor.returnsOnClose()) {
        if (!discarded) {
            app.windows.discardEdit();
            app.windows.discardFind();
        }
        return;
    }

    // A clipboard edit worked on from the editor (begun by its own button) goes back to the file
    // or page mode beneath it.
    s.editor.returnToBase();
    frmedit& editor = app.windows.edit();
    editor.setModeLook(TextArrival::Opened);
    editor.setFileFormat(format);
    editor.show();
    editor.putText(s.editBuffer);
}

void frmedit::cmdorikaeshi_Click() {
    WindowContext& app = app_;
    if (app.state.jobRunning) return;
    const double points = static_cast<int>(view_.fontSize());
    if (!app.state.editor.wrapped) {
        setRightMargin(kWrapMarginTwips);
        app.state.editor.wrapped = true;
        view_.setFontSize(points);
        view_.redraw();
        return;
    }
    // Going back reloads the mode's text: typed text is asked about first.
    if (askAboutChanges() == ChangeAnswer::Stay) return;
    setRightMargin(0);
    app.state.editor.wrapped = false;
    // The fresh window takes the old one's place on the screen.
    const bool wasVisible = isVisible();
    const QPoint place = pos();
    const QSize extent = this->size();
    const std::optional<TextFileFormat> format = fileFormat_;
    app.windows.discardEdit();
    frmedit& fresh = app.windows.edit();
    if (wasVisible) {
        fresh.resize(extent);
        fresh.move(place);
    }
    fresh.setFileFormat(format);
    fresh.frmeditReload();
    fresh.view().setFontSize(points);
    fresh.view().redraw();
}

void frmedit::cmdbig_Click() {
    const double size = view_.fontSize();
    if (size < kLargestFontSize) {
        view_.setFontSize(size + 1);
        view_.redraw();
    } else {
        app_.dialogs().inform(kNoLargerMessage);
    }
}

void frmedit::cmdsmall_Click() {
    const double size = view_.fontSize();
    if (size > kSmallestFontSize) {
        view_.setFontSize(size - 1);
        view_.redraw();
    } else {
        app_.dialogs().inform(kNoSmallerMessage);
    }
}
