/*
 * Checks that a theme key passed to Formcolorset, or chosen from the colour menu, reaches the
 * controls of the main window and the preview, the check mark in the menu and the stored
 * formColor. The expected colours stand in a table of their own, and expectTheme compares one row
 * of it with both windows. The first tests read palettes; the last ones render the windows and
 * look at pixels, because a palette can be right while the widget does not paint with it. Controls
 * outside the theme are compared before and after a change.
 */
#include "windows/main/formcolorset.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "testapp.h"
#include "theme/theme.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"

namespace {

// Colours are plain 0xRRGGBB without alpha. The field lines is for the preview's ruled lines, and
// page for the background of its text box.
struct ThemeColours {
    const char* key;
    const char* checkedItem;
    QRgb background, text, lines, page;
};

// Tests below pick rows by index, 0 for the grey fallback, 1 for blue and 2 for orenge, so the
// order matters.
const ThemeColours kExpected[] = {
    {"nezu", "mnucolornezu", 0xC0C0C0, 0x000000, 0x000000, 0xFFFFFF},
    {"blue", "mnucolorblue", 0xC0FFFF, 0x000000, 0x000000, 0xFFFFFF},
    {"orenge", "mnucolorore", 0xFFE0C0, 0x000000, 0x000000, 0xFFFFFF},
    {"green", "mnucolorgreen", 0x004000, 0xFFFFFF, 0xC0FFC0, 0xC0FFC0},
};

// QColor::rgb() has the alpha byte set to 0xFF; the mask removes it so that the result equals the
// table's values.
QRgb colour(QWidget* w, QPalette::ColorRole role) {
    return w->palette().color(role).rgb() & 0xFFFFFF;
}

// Takes a plain function pointer, so a lambda passed in must not capture anything.
bool hasPixel(const QImage& img, bool (*test)(QColor)) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (test(QColor(img.pixel(x, y)))) return true;
    return false;
}

// White passes, but the light green 0xC0FFC0 does not, since its red is 192. The test thus finds
// white text without mistaking the green of page or lines for it.
bool light(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }

// The background of a rendered control is the colour most of its pixels have.
QRgb commonest(const QImage& img) {
    // The image must have at least one pixel, because the result is read through an iterator that
    // an empty map does not provide. On a tie the lower colour value wins, as the map is sorted
    // and max_element keeps the first.
    std::map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y) & 0xFFFFFF];
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

class FormcolorsetTest : public ::testing::Test {
protected:
    frmzelv& zelv() { return t.app->windows.zelv(); }
    frmpreview& preview() { return t.app->windows.preview(); }

    // Returns a list instead of one name, so that two marked items, or none, make the comparison
    // fail.
    std::vector<QString> checkedItems() {
        std::vector<QString> names;
        for (QAction* a : zelv().mnucolor->actions())
            if (a->isChecked()) names.push_back(a->objectName());
        return names;
    }

    // Every control a theme colours carries the theme's colours.
    void expectTheme(const ThemeColours& e) {
        frmzelv& z = zelv();
        EXPECT_EQ(colour(z.centralWidget(), QPalette::Window), e.background);
        // Without autoFillBackground a child widget does not paint its Window colour itself, and
        // the palette entry alone would not show.
        EXPECT_TRUE(z.centralWidget()->autoFillBackground());
        for (QLabel* l : {z.Label1, z.Label2, z.Label3, z.Label4, z.lbldatasize}) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_EQ(colour(l, QPalette::WindowText), e.text);
        }
        // The list type is spelled out because the pointers have different classes, from which a
        // bare braced list cannot deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{z.Frame1, z.chkpage, z.chksmall,
                                                          z.optizon, z.optmin, z.optgo}) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_EQ(colour(w, QPalette::Window), e.background);
            EXPECT_EQ(colour(w, QPalette::WindowText), e.text);
            EXPECT_TRUE(w->autoFillBackground());
        }
        frmpreview& v = preview();
        EXPECT_EQ(colour(&v, QPalette::Window), e.background);
        EXPECT_EQ(colour(v.txtpreview, QPalette::Base), e.page);
        for (QLabel* l : {v.Label1, v.Label2, v.Label3, v.lbldata50000, v.lbltotal, v.lblnowpage}) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_EQ(colour(l, QPalette::WindowText), e.text);
        }
        for (QFrame* f : {v.Line1, v.Line2, v.Line3, v.Line4, v.Line5, v.Line6, v.Line7}) {
            SCOPED_TRACE(f->objectName().toStdString());
            // QFrame draws with WindowText or with Dark depending on its shadow style, so both
            // roles must have the line colour.
            EXPECT_EQ(colour(f, QPalette::WindowText), e.lines);
            EXPECT_EQ(colour(f, QPalette::Dark), e.lines);
        }
        EXPECT_EQ(checkedItems(), std::vector<QString>{QString::fromLatin1(e.checkedItem)});
    }

    TestApp t;
};

TEST_F(FormcolorsetTest, EachKeyColoursItsControls) {
    // The themes are applied one after another to the same windows, so each must also replace what
    // the one before it left behind.
    for (const ThemeColours& e : kExpected) {
        SCOPED_TRACE(e.key);
        Formcolorset(*t.app, QString::fromLatin1(e.key));
        expectTheme(e);
        EXPECT_EQ(t.state().formColor, QString::fromLatin1(e.key));
    }
}

TEST_F(FormcolorsetTest, MenuItemsApplyTheirThemes) {
    const std::pair<const char*, const char*> items[] = {
        {"mnucolorgreen", "green"},
        {"mnucolornezu", "nezu"},
        {"mnucolorblue", "blue"},
        {"mnucolorore", "orenge"},
    };
    for (auto [item, key] : items) {
        SCOPED_TRACE(key);
        // The item is found by object name and triggered, which takes the same path as a choice by
        // the user.
        zelv().findChild<QAction*>(QLatin1String(item))->trigger();
        EXPECT_EQ(t.state().formColor, QString::fromLatin1(key));
        for (const ThemeColours& e : kExpected)
            if (qstrcmp(e.key, key) == 0) expectTheme(e);
    }
}

// The menu is made from the theme table: one checkable item per row, in the table's order.
TEST_F(FormcolorsetTest, TheMenuHoldsOneItemPerThemeRow) {
    const QList<QAction*> items = zelv().mnucolor->actions();
    // An ASSERT, because the loop below indexes items by the table's size.
    ASSERT_EQ(static_cast<size_t>(items.size()), themes().size());
    for (size_t i = 0; i < themes().size(); ++i) {
        const Theme& row = themes()[i];
        QAction* item = items[static_cast<qsizetype>(i)];
        EXPECT_EQ(item->objectName(), QLatin1String(row.itemName));
        EXPECT_EQ(item->text(), QString::fromUtf8(row.caption));
        EXPECT_TRUE(item->isCheckable());
        // Compares addresses: themeFor must return the row in the table itself, not an equal one.
        EXPECT_EQ(&themeFor(QLatin1String(row.key)), &row);
    }
}

TEST_F(FormcolorsetTest, ChoosingTheCheckedItemAgainKeepsItsMark) {
    Formcolorset(*t.app, QStringLiteral("blue"));
    zelv().findChild<QAction*>(QStringLiteral("mnucolorblue"))->trigger();  // a checkable item toggles itself off before the handler runs
    EXPECT_EQ(checkedItems(), std::vector<QString>{QStringLiteral("mnucolorblue")});
}

TEST_F(FormcolorsetTest, KeysMatchExactlyAndAnyOtherGivesGrey) {
    // These are near misses: wrong case, a trailing blank, and "orange" where the key is spelled
    // "orenge".
    for (const char* key : {"", "Blue", "GREEN", "nezu ", "orange", "red"}) {
        SCOPED_TRACE(key);
        // Green comes first because it differs from grey in background, text, lines and page; a
        // fallback that did nothing would be noticed.
        Formcolorset(*t.app, QStringLiteral("green"));
        Formcolorset(*t.app, QString::fromLatin1(key));
        expectTheme(kExpected[0]);
        // The key stored is the one of the theme in use, not the unknown text that was passed in.
        EXPECT_EQ(t.state().formColor, QStringLiteral("nezu"));
    }
}

TEST_F(FormcolorsetTest, GreenThenBlueTurnsTextBlackAndPageWhite) {
    // Green is the one theme with white text and a coloured page, so leaving it shows whether
    // those two are set back.
    Formcolorset(*t.app, QStringLiteral("green"));
    EXPECT_EQ(colour(zelv().Label1, QPalette::WindowText), 0xFFFFFFu);
    EXPECT_EQ(colour(preview().txtpreview, QPalette::Base), 0xC0FFC0u);
    Formcolorset(*t.app, QStringLiteral("blue"));
    expectTheme(kExpected[1]);
}

TEST_F(FormcolorsetTest, PreviewIsCreatedHiddenAndKeepsTheThemeWhenShown) {
    // Checked before preview() is used in this test, so that the window seen afterwards is the one
    // Formcolorset made.
    ASSERT_FALSE(t.app->windows.hasPreview());
    Formcolorset(*t.app, QStringLiteral("orenge"));
    ASSERT_TRUE(t.app->windows.hasPreview());
    EXPECT_FALSE(preview().isVisible());
    // Showing the window must not put the toolkit's colours back over the theme.
    preview().show();
    expectTheme(kExpected[2]);
    preview().hide();
}

// Buttons, combo boxes and text boxes keep the toolkit's colours, and so do the preview's text
// colour and the option indicators.
TEST_F(FormcolorsetTest, ControlsOutsideTheTableKeepTheirColours) {
    // Both windows are fetched before the first snapshot, so that the two snapshots differ by
    // nothing but the theme change.
    frmzelv& z = zelv();
    frmpreview& v = preview();
    // Collects seven widgets times six roles plus four single colours, 46 in a fixed order, so
    // that two snapshots compare entry by entry.
    auto snapshot = [&] {
        std::vector<QRgb> c;
        for (QWidget* w :
             std::initializer_list<QWidget*>{z.cmdprint, z.cmdend, z.cmbrecentfiles, z.cmbtype,
                                             z.txtleftmage, v.cmdnext, v.cmdclose})
            for (auto r : {QPalette::Window, QPalette::WindowText, QPalette::Button,
                           QPalette::ButtonText, QPalette::Base, QPalette::Text})
                c.push_back(colour(w, r));
        c.push_back(colour(v.txtpreview, QPalette::Text));
        // optgo is a themed control, but just its background and caption change; Base and Text
        // must stay as they were.
        c.push_back(colour(z.optgo, QPalette::Base));
        c.push_back(colour(z.optgo, QPalette::Text));
        c.push_back(colour(z.chkpage, QPalette::Text));
        return c;
    };
    const std::vector<QRgb> before = snapshot();
    Formcolorset(*t.app, QStringLiteral("green"));
    EXPECT_EQ(snapshot(), before);
}

// What the user sees: the rendered main window has the theme's background and its captions
// are drawn in the theme's text colour.
TEST_F(FormcolorsetTest, GreenRendersWhiteCaptionsOnDarkGreen) {
    Formcolorset(*t.app, QStringLiteral("green"));
    zelv().show();
    const QImage client = zelv().centralWidget()->grab().toImage();
    // A point near the bottom left corner, where the bare background of the window shows.
    EXPECT_EQ(client.pixel(2, client.height() - 2) & 0xFFFFFF, 0x004000u);
    for (QWidget* w : std::initializer_list<QWidget*>{zelv().Label1, zelv().chkpage, zelv().optgo,
                                                      zelv().Frame1}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QImage img = w->grab().toImage();
        // Background first, then text: the commonest colour must be dark green, and some pixel
        // must be white enough for the caption.
        EXPECT_EQ(commonest(img), 0x004000u);
        EXPECT_TRUE(hasPixel(img, light));
    }
    // The frame's own title, above its option buttons.
    const QImage frame = zelv().Frame1->grab().toImage();
    // The picture is cut off at the first option button, because the white captions of the buttons
    // would otherwise pass for the title.
    EXPECT_TRUE(hasPixel(frame.copy(0, 0, frame.width(), zelv().optizon->y()), light));
    zelv().hide();
}

TEST_F(FormcolorsetTest, GreenRendersTheLightGreenPageAndLinesOfThePreview) {
    Formcolorset(*t.app, QStringLiteral("green"));
    frmpreview& v = preview();
    // A fixed size gives the layout room, so the lines and the text box have pixels to look at.
    v.resize(700, 500);
    v.show();
    EXPECT_EQ(v.grab().toImage().pixel(1, 1) & 0xFFFFFF, 0x004000u);  // the window margin
    // Grabs the viewport, the area the page colour fills, so that the text box's border does not
    // count.
    EXPECT_EQ(commonest(v.txtpreview->viewport()->grab().toImage()), 0xC0FFC0u);
    for (QFrame* f : {v.Line1, v.Line7}) {
        SCOPED_TRACE(f->objectName().toStdString());
        // A line of no size would yield an empty image, so the test stops here with a clear
        // reason.
        ASSERT_FALSE(f->size().isEmpty());
        const QImage img = f->grab().toImage();
        EXPECT_TRUE(hasPixel(img, [](QColor c) { return (c.rgb() & 0xFFFFFF) == 0xC0FFC0u; }));
    }
    EXPECT_TRUE(hasPixel(v.Label1->grab().toImage(), light));
    v.hide();
}

}  // namespace
