/*
 * Builds a fixed-size box with a heading, three texts inside a drawn rectangle and an OK button.
 * The constructor makes the texts and lines through two local helpers that parent them to the box,
 * so Qt deletes them with it. The button and the Esc key share one handler, which hides the box
 * and hands over to the main window reached through app_.
 */
#include "windows/help/frmver.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "windows/context.h"
#include "windows/main/frmzelv.h"
#include "windows/twips.h"

namespace {

// Places in twips: the three texts sit in a box of four lines, the button below it.
constexpr int kWidth = 4320;
constexpr int kHeight = 2520;
constexpr int kBoxLeft = 240, kBoxTop = 480, kBoxRight = 4080, kBoxBottom = 1800;

const QString kMakerLine1 = QStringLiteral("Zelv 開発チーム");
const QString kMakerLine2 = QStringLiteral("テキストファイル印刷ユーティリティ");

}  // namespace

frmver::frmver(WindowContext& app) : app_(app) {
    setObjectName(QStringLiteral("frmver"));
    setWindowTitle(QStringLiteral("ZELV"));
    setFixedSize(twipsToPx(kWidth), twipsToPx(kHeight));

    // The width stops 120 twips short of the box's right edge whatever the left: a text at 480
    // gets 4080 - 480 - 120 = 3480.
    auto label = [this](const char* name, const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(twipsRect(left, top, kBoxRight - left - 120, 300));
        return l;
    };
    auto line = [this](const char* name, bool horizontal, QRect place) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
        f->setFrameShadow(QFrame::Sunken);
        f->setGeometry(place);
        return f;
    };
    Label1 = label("Label1", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), kBoxLeft, 120);
    lblversion = label("lblversion", QString(), 480, 600);
    // font() gives a read-only reference, so a copy is made bold and set back.
    QFont bold = lblversion->font();
    bold.setBold(true);
    lblversion->setFont(bold);
    Label3 = label("Label3", kMakerLine1, 480, 1000);
    Label4 = label("Label4", kMakerLine2, 480, 1360);

    const int left = twipsToPx(kBoxLeft), top = twipsToPx(kBoxTop);
    const int right = twipsToPx(kBoxRight), bottom = twipsToPx(kBoxBottom);
    // Each frame is 3 pixels thick and centred on its edge; the + 1 in the lengths takes in the
    // pixel at both ends.
    Line1 = line("Line1", true, QRect(left, top - 1, right - left + 1, 3));
    Line2 = line("Line2", true, QRect(left, bottom - 1, right - left + 1, 3));
    Line3 = line("Line3", false, QRect(left - 1, top, 3, bottom - top + 1));
    Line4 = line("Line4", false, QRect(right - 1, top, 3, bottom - top + 1));

    cmdok = new QPushButton(QStringLiteral("OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setGeometry(twipsRect((kWidth - 1095) / 2, 1950, 1095, 375));
    cmdok->setAutoDefault(true);
    cmdok->setDefault(true);
    connect(cmdok, &QPushButton::clicked, this, &frmver::cmdok_Click);
    // Esc answers like the box's only button.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &frmver::cmdok_Click);
}

frmver::~frmver() = default;

void frmver::cmdok_Click() {
    hide();
    // The main window may be hidden, so it is shown before it is raised and activated.
    frmzelv& main = app_.windows.zelv();
    main.show();
    main.raise();
    main.activateWindow();
}
