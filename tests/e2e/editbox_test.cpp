#include "e2efixture.h"

// The editor's box as a user edits with the keyboard alone: a cut and a paste through the
// desktop's clipboard, undo and redo, Delete over a line end, a word jump, Tab, Backspace; what is
// saved is exactly the text that results.
TEST_F(E2ETest, EditingKeysCutPasteUndoAndRedoAreSavedAsTheBoxShowsThem) {
    const QString file =
        writeFile(QStringLiteral("keys.txt"), sjis(QStringLiteral("一行目\r\n二行目 ABC\r\n")));
    startZelv();
    openInEditor(file);
    key("ctrl+Home");
    key("shift+End");
    key("ctrl+x");  // "\r\n二行目 ABC\r\n"
    key("ctrl+End");
    key("ctrl+v");        // "\r\n二行目 ABC\r\n一行目"
    key("ctrl+z");        // the paste taken back whole
    key("ctrl+shift+z");  // and put back
    key("ctrl+Home");
    key("Delete");      // "二行目 ABC\r\n一行目"
    key("ctrl+Right");  // after the word and its blank
    type(QStringLiteral("x"));
    key("Tab");  // a character of the text, not a move to the next button
    key("End");
    key("BackSpace");  // "二行目 x\tAB\r\n一行目"
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "Return");
    answer(title::kOverwrite, "Return");
    ASSERT_TRUE(waitWindowGone(title::kOverwrite));
    EXPECT_EQ(shown(readFile(file)), shown(sjis(QStringLiteral("二行目 x\tAB\r\n一行目"))));
}
