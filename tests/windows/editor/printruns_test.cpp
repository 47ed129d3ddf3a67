#include <QComboBox>

#include "editorfixture.h"
#include "windows/editor/clipboardcollection.h"

namespace {

using PrintRuns = EditorFixture;

// Each print of the editor and the clipboard is one run at the printer, named after the text it
// prints: the file's name, or "クリップボード" for clipboard text; the run ends with the print.
TEST_F(PrintRuns, EachPrintIsOneRunNamedAfterItsText) {
    struct Case {
        const char* name;
        bool clipboardMode;
        void (*print)(PrintRuns&);
        const char* title;
    } cases[] = {
        {"selection", false,
         [](PrintRuns& f) {
             f.editor().view().setCaret(0);
             f.editor().view().setSelectionLength(6);
             f.t.dialogs.answer(MsgResult::Ok);      // print the selection
             f.t.dialogs.answer(MsgResult::Cancel);  // and do not write it to a file
             f.editor().cmdselectprint_Click();
         },
         "報告 3.txt"},
        {"whole text", false, [](PrintRuns& f) { f.editor().cmdeditprint_click(); }, "報告 3.txt"},
        {"whole text of the clipboard collection", true,
         [](PrintRuns& f) { f.editor().cmdeditprint_click(); }, "クリップボード"},
        {"clipboard", false,
         [](PrintRuns& f) {
             f.t.clipboard.content = QStringLiteral("切り抜き");
             Clipprint(*f.t.app);
         },
         "クリップボード"},
    };
    setMainPath(QStringLiteral("/home/u/報告 3.txt"));
    openPage();
    mainWindow().cmbtype->setEditText(QStringLiteral("Ａ４縦"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.printer.runs.clear();
        t.printer.documents.clear();
        state().editor.mode = c.clipboardMode ? EditorMode::Clipboard : state().editor.base;
        c.print(*this);
        ASSERT_EQ(t.printer.runs.size(), 1u);
        const RecordingPrinter::Run& run = t.printer.runs[0];
        EXPECT_EQ(run.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.firstDocument, 0u);
        EXPECT_EQ(run.endDocument, 1u);
        EXPECT_EQ(t.printer.documents.size(), 1u);
    }
}

}  // namespace
