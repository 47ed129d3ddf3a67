/*
 * Tests two rules of the program's shared state: an editor window exists from its first request
 * until it is discarded, and a document line is readable only below totalLines, whatever the store
 * still holds.
 */
#include "windows/registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "testapp.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"

namespace {

TEST(Windows, CreatedOnFirstUseAndFreshAfterDiscard) {
    TestApp t;
    Windows& w = t.app->windows;
    EXPECT_FALSE(w.hasEdit());
    frmedit& first = w.edit();
    EXPECT_TRUE(w.hasEdit());
    EXPECT_FALSE(first.isVisible());
    QPointer<frmedit> old(&first);
    w.discardEdit();
    EXPECT_FALSE(w.hasEdit());
    // Discarding forgets the window at once but deletes it later. No event loop runs here, so the
    // pending deletion is delivered by hand before the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(w.hasEdit() == false);
    w.edit();
    EXPECT_TRUE(w.hasEdit());
}

TEST(SharedState, LinesPastTheEndReadEmpty) {
    SharedState s;
    s.document.store.append("abc");
    // These two bytes are あ in Shift_JIS, so line() has to decode what the store keeps raw.
    s.document.store.append("\x82\xa0");
    s.document.totalLines = 2;
    EXPECT_EQ(s.document.line(0), QStringLiteral("abc"));
    EXPECT_EQ(s.document.line(1), QStringLiteral("あ"));
    EXPECT_EQ(s.document.line(2), QString());
    EXPECT_EQ(s.document.line(-1), QString());
    s.document.totalLines = 0;  // a file choice resets the count; the store keeps its entries
    EXPECT_EQ(s.document.line(0), QString());
}

}  // namespace
