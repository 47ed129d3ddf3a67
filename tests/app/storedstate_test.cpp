/*
 * Checks that Stateload and Statesave carry the recent files, the window places and the colour
 * between the user store and the running program. A test seeds the store with text values, loads
 * or saves, then compares the store, the windows or the state. Places are stored in twips, 15 to a
 * pixel, with top and left under separate keys. Accessors such as windows.edit() create a window
 * that does not exist yet, so a test that expects none asks hasEdit() or existing() first.
 */
#include "app/storedstate.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include "testapp.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmver.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "windows/print/frmstop.h"

namespace {

const QStringList kPositionKeys{"editTop", "editLeft", "findTop",   "findLeft", "preTop",
                                "preLeft", "startTop", "startLeft", "stopTop",  "stopLeft",
                                "zelvTop", "zelvLeft", "verTop",    "verLeft"};

// Within one test the store and the windows carry over from step to step, so a loop over cases has
// to overwrite what the case before left.
class StoredState : public ::testing::Test {
protected:
    // The recent-files places 1 to 20 as stored ("" for an empty place).
    QStringList recent() const {
        // Reads all twenty places, so a gap or a stray entry at the end shows in the comparison;
        // expected lists therefore go through padded().
        QStringList out;
        for (int n = 1; n <= 20; ++n)
            out << t.userStore.zelv(QStringLiteral("RecentFile%1").arg(n));
        return out;
    }
    // Writes all twenty places, the unused ones as empty text, so that nothing of a longer list
    // survives. With two paths, places 1 and 2 get them and 3 to 20 become empty.
    void storeRecent(const QStringList& paths) {
        for (int n = 1; n <= 20; ++n)
            t.userStore.setZelv(QStringLiteral("RecentFile%1").arg(n),
                                n <= paths.size() ? paths[n - 1] : QString());
    }
    static QStringList padded(QStringList list) {
        while (list.size() < 20) list << QString();
        return list;
    }
    QStringList listed() {
        QComboBox* box = t.app->windows.zelv().cmbrecentfiles;
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    TestApp t;
};

TEST_F(StoredState, FirstRunReadsNothingAndFirstRecordWritesTheShownWindows) {
    Stateload(*t.app);
    EXPECT_FALSE(t.app->windows.hasEdit()) << "nothing read, no window created";
    t.app->windows.zelv().show();
    t.app->windows.zelv().move(100, 40);
    t.state().formColor = QStringLiteral("green");
    // Leaves 23 values in the store: twenty recent places, the empty ones included, two
    // coordinates and the colour.
    Statesave(*t.app, QStringLiteral("/a.txt"));
    EXPECT_EQ(recent(), padded({"/a.txt"}));
    // move(100, 40) means x 100 and y 40: the top is 40 * 15 = 600, the left 100 * 15 = 1500.
    EXPECT_EQ(t.userStore.zelv("zelvTop"), QStringLiteral("600"));
    EXPECT_EQ(t.userStore.zelv("zelvLeft"), QStringLiteral("1500"));
    EXPECT_EQ(t.userStore.zelv("FormColor"), QStringLiteral("green"));
    // A window never shown has no place to keep, and saving creates none.
    EXPECT_EQ(t.userStore.values.size(), 20u + 2u + 1u);
    // existing() only looks a window up, whereas windows.edit() would create the very window whose
    // absence is tested.
    for (WindowId id : {WindowId::Edit, WindowId::Find, WindowId::Preview, WindowId::Stop,
                        WindowId::Startoption, WindowId::Ver})
        EXPECT_EQ(t.app->windows.existing(id), nullptr);
}

TEST_F(StoredState, ADiscardedWindowKeepsTheStoredPlaceWhereItWasLeft) {
    storeRecent({"/a"});
    // The main window's top has to be stored: without it Stateload restores no other place.
    t.userStore.setZelv("zelvTop", "1500");
    t.userStore.setZelv("editTop", "1500");
    t.userStore.setZelv("editLeft", "3000");
    Stateload(*t.app);
    Statesave(*t.app, QString());
    EXPECT_EQ(t.userStore.zelv("editTop"), QStringLiteral("1500")) << "never shown: kept as read";
    t.app->windows.edit().show();
    // 3000 / 15 = 200 across and 1500 / 15 = 100 down.
    EXPECT_EQ(t.app->windows.edit().pos(), QPoint(200, 100)) << "opens where it was stored";
    t.app->windows.edit().move(30, 20);
    // The window is gone before the save, so its last place must outlive it: 20 * 15 = 300 for the
    // top, 30 * 15 = 450 for the left.
    t.app->windows.discardEdit();
    Statesave(*t.app, QString());
    EXPECT_EQ(t.userStore.zelv("editTop"), QStringLiteral("300"));
    EXPECT_EQ(t.userStore.zelv("editLeft"), QStringLiteral("450"));
    EXPECT_FALSE(t.app->windows.hasEdit());
}

TEST_F(StoredState, RecordingKeepsOrderWithoutDuplicates) {
    QStringList twenty;
    for (int n = 1; n <= 20; ++n) twenty << QStringLiteral("/f%1").arg(n);
    // On a full list a new path and a known one differ: /new pushes /f1 to /f19 down and /f20 out,
    // while /f5 only closes the gap it leaves, so /f20 keeps the twentieth place.
    const struct {
        const char* name;
        QStringList before;
        QString path;
        QStringList after;
    } cases[] = {
        {"third moves to the front", {"/a", "/b", "/c", "/d"}, "/c", {"/c", "/a", "/b", "/d"}},
        {"first stays first", {"/a", "/b"}, "/a", {"/a", "/b"}},
        {"new path on a full list drops the twentieth", twenty, "/new",
         QStringList{"/new"} + twenty.mid(0, 19)},
        {"a path already on a full list keeps all twenty", twenty, "/f20",
         QStringList{"/f20"} + twenty.mid(0, 19)},
        {"the fifth of a full list moves up, the twentieth stays", twenty, "/f5",
         QStringList{"/f5", "/f1", "/f2", "/f3", "/f4"} + twenty.mid(5)},
        {"letter case makes two entries", {"/A.txt"}, "/a.txt", {"/a.txt", "/A.txt"}},
        {"gaps and duplicates in the store are closed up",
         {"/a", "", "/a", "/b"},
         "/c",
         {"/c", "/a", "/b"}},
        {"empty path leaves the list", {"/a", "/b"}, "", {"/a", "/b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeRecent(c.before);
        Statesave(*t.app, c.path);
        EXPECT_EQ(recent(), padded(c.after));
    }
}

TEST_F(StoredState, PlacesPastTheListAreRemoved) {
    storeRecent({"/a", "/b"});
    for (int n = 21; n <= 10000; ++n)
        t.userStore.setZelv(QStringLiteral("RecentFile%1").arg(n), "/old");
    // 0 and 05 are not places of the list either, and recent() would not show them; they have to
    // go like 21 to 10000.
    t.userStore.setZelv(QStringLiteral("RecentFile0"), "/old");
    t.userStore.setZelv(QStringLiteral("RecentFile05"), "/old");
    t.userStore.setZelv(QStringLiteral("FormColor"), "3");
    Statesave(*t.app, QStringLiteral("/c"));
    EXPECT_EQ(recent(), padded({"/c", "/a", "/b"}));
    // Looks at the keys themselves, since recent() asks only for places 1 to 20. Both lists are
    // sorted, so the order in which the store returns its keys does not matter.
    QStringList left = t.userStore.keys("Zelv", "Recent Files");
    left.sort();
    QStringList expected{"FormColor"};
    for (int n = 1; n <= 20; ++n) expected << QStringLiteral("RecentFile%1").arg(n);
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(StoredState, EmptyPathStillSavesPositionsAndColour) {
    storeRecent({"/a"});
    t.state().formColor = QStringLiteral("blue");
    t.app->windows.edit().show();
    t.app->windows.edit().move(30, 20);
    Statesave(*t.app, QString());
    EXPECT_EQ(recent(), padded({"/a"}));
    EXPECT_EQ(t.userStore.zelv("editTop"), QStringLiteral("300"));
    EXPECT_EQ(t.userStore.zelv("editLeft"), QStringLiteral("450"));
    EXPECT_EQ(t.userStore.zelv("FormColor"), QStringLiteral("blue"));
}

TEST_F(StoredState, LoadFillsTheListInOrderAndKeepsTheText) {
    storeRecent({"/a", "", "/b", "/c"});
    t.userStore.setZelv("zelvTop", "1500");
    t.userStore.setZelv("zelvLeft", "3000");
    t.userStore.setZelv("preTop", "750");
    t.userStore.setZelv("preLeft", "150");
    t.userStore.setZelv("FormColor", "orenge");
    Stateload(*t.app);
    EXPECT_EQ(listed(), (QStringList{"/a", "/b", "/c"}));
    // An empty combo box makes the first item added its current one, which would put /a into the
    // edit field; the load must leave that field empty.
    EXPECT_EQ(t.app->windows.zelv().cmbrecentfiles->currentText(), QString());
    EXPECT_EQ(t.app->windows.zelv().pos(), QPoint(200, 100));
    // Has to stand before the preview() call below, which creates the window. The stored 750 and
    // 150 twips then put it at y 50 and x 10.
    EXPECT_FALSE(t.app->windows.hasPreview()) << "reading a place creates no window";
    EXPECT_EQ(t.app->windows.preview().pos(), QPoint(10, 50));
    EXPECT_FALSE(t.app->windows.preview().isVisible());
    EXPECT_FALSE(t.app->windows.hasVer());
    EXPECT_EQ(t.state().formColor, QStringLiteral("orenge"));
    // A load must not write to the store; the test's own seeding through setZelv is not counted.
    EXPECT_EQ(t.userStore.writes, 0);
}

// zelvTop decides whether places and colour are read at all. Here it is missing, so editTop and
// FormColor are ignored although both are stored.
TEST_F(StoredState, WithoutMainTopOnlyTheListIsRestored) {
    storeRecent({"/a"});
    t.userStore.setZelv("editTop", "1500");
    t.userStore.setZelv("FormColor", "green");
    Stateload(*t.app);
    EXPECT_EQ(listed(), QStringList{"/a"});
    EXPECT_FALSE(t.app->windows.hasEdit());
    EXPECT_TRUE(t.state().formColor.isEmpty());
}

TEST_F(StoredState, StoredPositionsThatCannotBeUsed) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    storeRecent({"/a"});
    t.userStore.setZelv("zelvTop", "1500");
    t.userStore.setZelv("zelvLeft", "1500");
    t.userStore.setZelv("editTop", "abc");  // edited by hand
    t.userStore.setZelv("editLeft", "");
    t.userStore.setZelv("findTop", "-150000");  // a monitor that is gone
    t.userStore.setZelv("findLeft", "9e9");
    t.userStore.setZelv("preTop", "x");
    t.userStore.setZelv("preLeft", "300");
    // Both windows get a place before the load, so a coordinate that cannot be read shows as one
    // left alone.
    t.app->windows.edit().move(7, 9);
    t.app->windows.preview().move(5, 6);
    Stateload(*t.app);
    EXPECT_EQ(t.app->windows.edit().pos(), QPoint(7, 9)) << "designed position kept";
    // 300 / 15 = 20 replaces x, while the unreadable top leaves y at 6.
    EXPECT_EQ(t.app->windows.preview().pos(), QPoint(20, 6)) << "only the readable coordinate";
    // -150000 twips would be y -10000, and 9e9 is beyond a 32-bit int even before the division;
    // the window must still open inside the primary screen's available area.
    const QPoint find = t.app->windows.find().pos();
    EXPECT_TRUE(screen.contains(find)) << find.x() << "," << find.y();
    EXPECT_EQ(t.app->windows.zelv().pos(), QPoint(100, 100));
}

// The text is plain digits with a minus sign where needed; six digits still come without exponent,
// decimals or group separators.
TEST(StoredPositionText, SinglePrecisionDecimal) {
    EXPECT_EQ(positionText(1500), QStringLiteral("1500"));
    EXPECT_EQ(positionText(0), QStringLiteral("0"));
    EXPECT_EQ(positionText(-300), QStringLiteral("-300"));
    EXPECT_EQ(positionText(123450), QStringLiteral("123450"));
}

}  // namespace
