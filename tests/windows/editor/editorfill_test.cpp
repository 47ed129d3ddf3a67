#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include "editorfixture.h"
#include "platform/cp932.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"
#include "windows/main/frmzelv.h"

namespace {

// A code page 932 file of short Japanese lines, `lines` of them (some 40 bytes each).
QByteArray japaneseLines(int lines) {
    const QByteArray line = cp932::encode(QStringLiteral("日本語の行\tと ASCII の行 %1\r\n"));
    QByteArray bytes;
    bytes.reserve(lines * (line.size() + 8));
    for (int i = 0; i < lines; ++i) bytes += QByteArray(line).replace("%1", QByteArray::number(i));
    return bytes;
}

class EditorFill : public EditorFixture {};

// A large file goes in piece by piece with events running between: meanwhile the box takes no
// typing, the commands that would change, save, print or search the text are refused and no
// other load starts; afterwards the whole text is there, unchanged, and every command is back.
TEST_F(EditorFill, ALargeFileGoesInWithEventsRunningAndTheCommandsRefused) {
    const QByteArray bytes = japaneseLines(80000);  // some 2.5 MB
    const QString path = t.writeFile(QStringLiteral("big.txt"), bytes);
    setMainPath(path);
    t.dialogs.answers = {MsgResult::Ok};  // the 2 MB question
    int pumps = 0;
    t.eventPump.onPump = [&](int) {
        ++pumps;
        EXPECT_TRUE(state().jobRunning);
        EXPECT_FALSE(mainWindow().cmdedit->isEnabled());
        EXPECT_TRUE(editor().rchtext->isReadOnly());
        for (QPushButton* b : {editor().cmdsave, editor().cmdorikaeshi, editor().cmdfind,
                               editor().cmdclpedit, editor().cmdeditprint})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(editor().cmdclose->isEnabled());
        // A second open meanwhile is refused without a word.
        const std::size_t boxes = t.dialogs.shown.size();
        mainWindow().cmdedit_Click();
        EXPECT_EQ(t.dialogs.shown.size(), boxes);
    };
    mainWindow().cmdedit_Click();
    EXPECT_EQ(t.dialogs.shown.size(), 1u);  // the 2 MB question only
    EXPECT_GT(pumps, 0);
    ASSERT_TRUE(editor().isVisible());
    EXPECT_EQ(text(), cp932::decode(bytes));
    EXPECT_EQ(state().editBuffer, text());
    EXPECT_FALSE(editor().hasUnsavedChanges());
    EXPECT_FALSE(state().jobRunning);
    EXPECT_FALSE(editor().rchtext->isReadOnly());
    EXPECT_TRUE(editor().cmdsave->isEnabled());
    EXPECT_TRUE(mainWindow().cmdedit->isEnabled());
    EXPECT_EQ(mainWindow().windowTitle(), mainWindow().captionBeforeProgress);
}

// Closing the editor while a text goes in stops the filling, and the editor then closes as
// its 閉じる does: nothing is asked, nothing is written, no message.
TEST_F(EditorFill, ClosingTheEditorDuringTheFillStopsItAndClosesTheEditor) {
    const QByteArray bytes = japaneseLines(80000);
    const QString path = t.writeFile(QStringLiteral("big.txt"), bytes);
    setMainPath(path);
    // The editor is open already (another text); the big file replaces it.
    state().clipboardSnapshot.clear();
    editor().show();
    t.dialogs.answers = {MsgResult::Ok};
    t.eventPump.onPump = [&](int pumps) {
        if (pumps == 1) editor().cmdclose->click();
    };
    mainWindow().cmdedit_Click();
    EXPECT_EQ(t.dialogs.shown.size(), 1u);  // the 2 MB question only
    QCoreApplication::processEvents();      // the close that was asked for
    flushDeletes();
    EXPECT_FALSE(t.app->windows.hasEdit());
    EXPECT_FALSE(state().jobRunning);
    EXPECT_TRUE(mainWindow().cmdedit->isEnabled());
    EXPECT_EQ(mainWindow().windowTitle(), mainWindow().captionBeforeProgress);
}

// Ending the program during the fill stops it at the next yield.
TEST_F(EditorFill, TheProgramsEndStopsTheFill) {
    const QString path = t.writeFile(QStringLiteral("big.txt"), japaneseLines(80000));
    setMainPath(path);
    t.dialogs.answers = {MsgResult::Ok};
    int pumps = 0;
    t.eventPump.onPump = [&](int) {
        ++pumps;
        state().ending = true;
    };
    mainWindow().cmdedit_Click();
    EXPECT_EQ(pumps, 1);
    EXPECT_TRUE(t.dialogs.shown.size() == 1u);
    EXPECT_FALSE(state().jobRunning);
}

}  // namespace
