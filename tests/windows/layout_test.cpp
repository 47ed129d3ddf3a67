// What a user sees of every window's controls, opened the way a user opens it: each control
// wholly inside its parent and its window, its whole caption shown, none lying over another,
// and a tooltip on every command where the window gives tooltips. Checked with the fonts the
// tests have and with the Japanese fonts and a colour theme a user has, and again at the
// smallest size a resizable window can be given (the screen fit goes no smaller).

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTranslator>

#include "testapp.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmhelp.h"
#include "windows/help/frmver.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/preview/frmpreview.h"
#include "windows/print/frmstop.h"

namespace {

using Check = std::function<void(QWidget&)>;

// Grey levels (of 255) between a stroke and its background.
constexpr int kClearlyApart = 100;

// A document of a few pages of Japanese and Latin text, in the box of the started main window
// with a usable paper, margin and adjustment.
frmzelv& startWithDocument(TestApp& t) {
    QString text;
    for (int i = 1; i <= 150; ++i)
        text += QStringLiteral("第%1行 日本語のテキストと Latin text\r\n").arg(i);
    const QString path = t.writeFile(QStringLiteral("document.txt"), TestApp::sjis(text));
    t.writeFile(
        QStringLiteral("zelv.txt"),
        TestApp::sjis(QStringLiteral("Zelv\r\n【ファイルの選択】\r\n本文\r\n【印刷】\r\n")));
    frmzelv& main = t.app->windows.zelv();
    main.Form_Load();
    main.cmbtype->setCurrentText(QStringLiteral("Ａ４縦"));
    main.txtleftmage->setText(QStringLiteral("10"));
    main.cmbpage->setCurrentText(QStringLiteral("0"));
    t.dialogs.chooseFile(path);
    main.cmdfileselect_Click();
    return main;
}

struct Window {
    const char* name;
    // Opens the window as a user does and runs the check on it while it is up.
    void (*open)(TestApp&, const Check&);
    // Whether the window gives its commands tooltips, and which of them it leaves without one.
    bool tooltips;
    std::vector<const char*> untipped;
    // Controls whose caption the window draws on two lines when one is too narrow.
    std::vector<const char*> wrapping;
    // Combo boxes listing the user's own texts (file paths), which may be longer than the box.
    std::vector<const char*> userLists;
    // Neighbours designed to overlap.
    std::vector<std::pair<const char*, const char*>> designedOverlaps;
};

const Window kWindows[] = {
    {"frmzelv",
     [](TestApp& t, const Check& check) { check(startWithDocument(t)); },
     true,
     {},
     {"cmdclip"},
     {"cmbrecentfiles"},
     // The command column: 495 twips high at 480 apart, each button's last row under the next.
     {{"cmdedit", "cmdpreview"}, {"cmdpreview", "cmdprint"}}},
    {"frmstartoption",
     [](TestApp& t, const Check& check) {
         t.programInfo.args = t.writeFile(QStringLiteral("start.txt"), "text\r\n");
         t.app->windows.zelv().Form_Load();
         check(t.app->windows.startoption());
     },
     false},
    {"frmpreview",
     [](TestApp& t, const Check& check) {
         startWithDocument(t).cmdpreview_Click();
         check(t.app->windows.preview());
     },
     true},
    {"frmedit",
     [](TestApp& t, const Check& check) {
         startWithDocument(t).cmdedit_Click();
         check(t.app->windows.edit());
     },
     true,
     {"cmdbig", "cmdsmall"}},
    {"frmFind",
     [](TestApp& t, const Check& check) {
         startWithDocument(t).cmdpreview_Click();
         t.app->windows.preview().cmdFind_Click();
         check(t.app->windows.find());
     },
     true},
    {"frmstop",
     [](TestApp& t, const Check& check) {
         frmzelv& main = startWithDocument(t);
         bool checked = false;
         // The job yields at every page start; from the second on, its label names a page.
         t.eventPump.onPump = [&](int) {
             if (checked || t.app->windows.stop().lblstop->text().isEmpty()) return;
             checked = true;
             check(t.app->windows.stop());
         };
         main.cmdprint_Click();
         EXPECT_TRUE(checked) << "the print job never showed its progress";
     },
     false},
    {"frmhelp",
     [](TestApp& t, const Check& check) {
         startWithDocument(t).mnuhelp_Click();
         check(t.app->windows.help());
     },
     false},
    {"frmver",
     [](TestApp& t, const Check& check) {
         startWithDocument(t).mnuver_Click();
         check(t.app->windows.ver());
     },
     false},
};

bool listed(const std::vector<const char*>& names, const QWidget* w) {
    for (const char* n : names)
        if (w->objectName() == QLatin1String(n)) return true;
    return false;
}

// The controls a user meets, parents before their children: the named, visible widgets of the
// window, down through containers; the parts a composite widget makes of itself (a combo box's
// field, a text view's scroll bars) are unnamed or named "qt_..." and left out.
void collectControls(const QWidget& window, QWidget* parent, std::vector<QWidget*>& out) {
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() || !w->isVisibleTo(&window) || w->objectName().isEmpty() ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        out.push_back(w);
        collectControls(window, w, out);
    }
}

// The part of the window its controls may use: below the menu bar of a main window.
QRect clientArea(QWidget& window) {
    QRect area = window.rect();
    if (auto* main = qobject_cast<QMainWindow*>(&window))
        if (main->menuBar()->isVisibleTo(&window))
            area.setTop(main->menuBar()->geometry().bottom() + 1);
    return area;
}

// Where a control shows its caption: the room the style gives it and the place the whole caption
// takes there. Nothing for a control without a caption.
struct Caption {
    QString text;
    QRect room;
    QRect shown;
};

// Where a push button shows its caption: the room its style gives the caption, inside the
// style's margin around it, and the place the whole caption takes there (on two lines for a
// wrapping one).
std::optional<Caption> buttonCaption(QPushButton* b, bool wraps) {
    if (b->text().isEmpty()) return std::nullopt;
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    if (b->autoDefault() || b->isDefault()) o.features |= QStyleOptionButton::AutoDefaultButton;
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &o, b) / 2;
    const QRect room = b->style()
                           ->subElementRect(QStyle::SE_PushButtonContents, &o, b)
                           .adjusted(margin, margin, -margin, -margin);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | (wraps ? Qt::TextWordWrap : 0);
    return Caption{b->text(), room, b->fontMetrics().boundingRect(room, flags, b->text())};
}

// Where a group box shows its title.
std::optional<Caption> groupTitle(QGroupBox* g) {
    if (g->title().isEmpty()) return std::nullopt;
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = g->title();
    o.textAlignment = g->alignment();
    o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return Caption{
        g->title(), g->rect(),
        g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g)};
}

// The pixels a control paints clearly apart from its background (the most common colour),
// drawn `grow` larger: the strokes of its caption and indicator, without the faint edge of
// smoothing that may reach past a glyph's advance.
int paintedPixels(QWidget* w, QSize grow) {
    const QSize size = w->size();
    w->resize(size + grow);
    const QImage image = w->grab().toImage();
    w->resize(size);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background)) background = it.key();
    int painted = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (std::abs(qGray(it.key()) - qGray(background)) > kClearlyApart) painted += it.value();
    return painted;
}

// A label, check box or option button paints nothing but its caption (and its indicator), which
// the toolkit aligns without scaling it: drawn with room to spare all around, it shows no more
// than as it is, unless its caption is cut off. The drawing is checked, not the font's line
// height: fonts leave different room above and below their glyphs, and a line box taller than
// the control cuts nothing while the glyphs are inside.
bool paintsCaption(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return !static_cast<const QAbstractButton*>(w)->text().isEmpty();
    return false;
}

// Where a combo box shows its current item.
QRect comboField(QComboBox* box) {
    if (box->isEditable()) return box->lineEdit()->contentsRect();
    QStyleOptionComboBox o;
    o.initFrom(box);
    o.editable = false;
    o.frame = box->hasFrame();
    o.subControls = QStyle::SC_All;
    return box->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box);
}

bool isLine(const QWidget* w) {
    auto* f = qobject_cast<const QFrame*>(w);
    return f && (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine);
}

bool designedOverlap(const Window& spec, const QWidget* a, const QWidget* b) {
    for (const auto& [first, second] : spec.designedOverlaps)
        if ((a->objectName() == QLatin1String(first) && b->objectName() == QLatin1String(second)) ||
            (a->objectName() == QLatin1String(second) && b->objectName() == QLatin1String(first)))
            return true;
    return false;
}

std::string describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

void expectLaidOutForTheUser(QWidget& window, const Window& spec) {
    ASSERT_TRUE(window.isVisible()) << spec.name << " did not open";
    std::vector<QWidget*> controls;
    collectControls(window, &window, controls);
    ASSERT_FALSE(controls.empty());
    const QRect client = clientArea(window);
    for (QWidget* w : controls) {
        const std::string name = w->objectName().toStdString();
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << name << " " << describe(w->geometry()) << " reaches out of its parent "
            << describe(w->parentWidget()->rect());
        // Inside a frame, below its title and its top line: nothing is drawn over the border.
        if (auto* frame = qobject_cast<QGroupBox*>(w->parentWidget())) {
            QStyleOptionGroupBox o;
            o.initFrom(frame);
            o.text = frame->title();
            o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect contents = frame->style()->subControlRect(
                QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxContents, frame);
            EXPECT_GE(w->geometry().top(), contents.top())
                << name << " " << describe(w->geometry()) << " lies over the top of "
                << frame->objectName().toStdString() << ", whose inside is " << describe(contents);
            EXPECT_LE(w->geometry().bottom(), contents.bottom())
                << name << " " << describe(w->geometry()) << " lies over the bottom of "
                << frame->objectName().toStdString() << ", whose inside is " << describe(contents);
        }
        const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(client.contains(inWindow)) << name << " " << describe(inWindow)
                                               << " reaches out of the window " << describe(client);

        std::optional<Caption> c;
        if (auto* b = qobject_cast<QPushButton*>(w)) c = buttonCaption(b, listed(spec.wrapping, w));
        if (auto* g = qobject_cast<QGroupBox*>(w)) c = groupTitle(g);
        if (c) {
            EXPECT_TRUE(c->room.contains(c->shown))
                << name << ": the caption \"" << c->text.toStdString() << "\" needs "
                << describe(c->shown) << " but has " << describe(c->room);
        }
        if (paintsCaption(w)) {
            EXPECT_EQ(paintedPixels(w, QSize(0, 0)), paintedPixels(w, QSize(40, 40)))
                << name << " " << describe(w->geometry()) << " cuts off its caption";
        }

        if (auto* box = qobject_cast<QComboBox*>(w); box && !listed(spec.userLists, w)) {
            const QRect field = comboField(box);
            for (int i = 0; i < box->count(); ++i)
                EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width())
                    << name << ": the item \"" << box->itemText(i).toStdString()
                    << "\" is wider than the box shows";
        }

        const bool command = qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w);
        if (spec.tooltips && command && !listed(spec.untipped, w)) {
            EXPECT_FALSE(w->toolTip().trimmed().isEmpty()) << name << " has no tooltip";
        }
    }
    for (QWidget* a : controls)
        for (QWidget* b : controls) {
            if (a >= b || a->parentWidget() != b->parentWidget()) continue;
            // The lines of a drawn box meet at its corners.
            if (isLine(a) && isLine(b)) continue;
            if (designedOverlap(spec, a, b)) continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->objectName().toStdString() << " " << describe(a->geometry()) << " and "
                << b->objectName().toStdString() << " " << describe(b->geometry()) << " overlap";
        }
}

// The fonts and theme a window is shown in.
struct Look {
    const char* name;
    // The Japanese fonts the program sets up at start (the tests otherwise run on the
    // toolkit's default font, with the system's fallback for Japanese).
    bool japanese;
    // The colour theme's item chosen from the menu, or none for the stored one.
    const char* themeItem;
};

const Look kLooks[] = {
    {"TestFonts", false, nullptr},
    {"JapaneseFontsDarkGreen", true, "mnucolorgreen"},
};

// Failures name the window and the look rather than their bytes.
void PrintTo(const Window& w, std::ostream* out) { *out << w.name; }
void PrintTo(const Look& l, std::ostream* out) { *out << l.name; }

class Layout : public ::testing::TestWithParam<std::tuple<Window, Look>> {
protected:
    void SetUp() override {
        if (!look().japanese) return;
        savedFont_ = QApplication::font();
        setUpJapanese(*qApp);
    }
    void TearDown() override {
        if (!look().japanese) return;
        // The next test starts on the fonts the tests have.
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
        for (const char* name : {"ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック"})
            QFont::removeSubstitutions(QString::fromUtf8(name));
        QApplication::setFont(savedFont_);
    }
    const Window& window() const { return std::get<0>(GetParam()); }
    const Look& look() const { return std::get<1>(GetParam()); }

    QFont savedFont_;
};

TEST_P(Layout, EveryControlInsideItsWindowWithItsWholeCaption) {
    TestApp t;
    const Look& l = look();
    const Window& spec = window();
    spec.open(t, [&](QWidget& w) {
        if (l.themeItem)
            t.app->windows.zelv().findChild<QAction*>(QLatin1String(l.themeItem))->trigger();
        {
            SCOPED_TRACE("as opened");
            expectLaidOutForTheUser(w, spec);
        }
        // A window the user may resize is never made smaller than this, even on a small screen.
        const QSize smallest = w.minimumSizeHint().expandedTo(w.minimumSize());
        if (w.maximumSize() != w.minimumSize() && smallest != w.size()) {
            SCOPED_TRACE("at its smallest");
            w.resize(smallest);
            QCoreApplication::processEvents();
            expectLaidOutForTheUser(w, spec);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(AllWindows, Layout,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::ValuesIn(kLooks)),
                         [](const ::testing::TestParamInfo<std::tuple<Window, Look>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// What a screen reader says for each control a user can reach with Tab: a name of its own (its
// caption, or its label as buddy), never only what it holds. On Linux a combo box's name is its
// text, and its label comes to the reader as the "labelled by" relation.
QString spokenName(QWidget* w) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(w);
    if (!control) return QString();
    const QString name = control->text(QAccessible::Name);
    if (!name.isEmpty() && name != control->text(QAccessible::Value)) return name;
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
        const QString text = label->text(QAccessible::Name);
        if (!text.isEmpty()) return text;
    }
    return QString();
}

TEST(Accessibility, EveryControlATabReachesIsNamedByItsCaptionOrLabel) {
    for (const Window& spec : kWindows) {
        SCOPED_TRACE(spec.name);
        TestApp t;
        spec.open(t, [&](QWidget& window) {
            window.show();
            QCoreApplication::processEvents();
            for (QWidget* w : window.findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&window) || !(w->focusPolicy() & Qt::TabFocus) ||
                    qobject_cast<QMenuBar*>(w))
                    continue;
                // An editable combo box hands the focus to its field, which the reader names.
                QWidget* control = w;
                if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit())
                    control = box->lineEdit();
                EXPECT_FALSE(spokenName(control).isEmpty())
                    << w->objectName().toStdString() << " (" << w->metaObject()->className()
                    << ") has no name of its own";
            }
        });
    }
}

// The labels of the main window's fields are their buddies: a reader names the field by them.
TEST(Accessibility, TheMainWindowsFieldsAreNamedByTheirLabels) {
    TestApp t;
    frmzelv& main = startWithDocument(t);
    main.show();
    const struct {
        QWidget* field;
        QString name;
    } cases[] = {
        {main.cmbtype, QStringLiteral("用紙と向き")},
        {main.cmbtype->lineEdit(), QStringLiteral("用紙と向き")},
        {main.cmbpage->lineEdit(), QStringLiteral("行数調整")},
        {main.txtleftmage, QStringLiteral("左余白(mm)")},
        {main.cmbpage, QStringLiteral("行数調整")},
        {main.cmbrecentfiles->lineEdit(), QStringLiteral("テキストファイル")},
        {main.cmdfileselect, QStringLiteral("ﾃｷｽﾄ選択")},
        {main.optizon, QStringLiteral("機種依存")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        EXPECT_EQ(spokenName(c.field), c.name);
    }
}

}  // namespace
