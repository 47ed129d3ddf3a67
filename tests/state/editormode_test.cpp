/*
 * Runs short sequences of openings, find button effects and closings on an EditorState and checks
 * its modes after each. A whole file or a page that is opened becomes the base, and a clipboard
 * edit lies over it without changing it. Mode and working window together decide whether closing
 * returns to that base: among these cases only a clipboard edit worked from the editor does.
 */
#include "state/editormode.h"

#include <gtest/gtest.h>

namespace {

using M = EditorMode;
using W = WorkingWindow;

struct Case {
    const char* name;
    void (*steps)(EditorState&);
    M mode, base;
    W working;
    bool wrapped, returnsOnClose;
};

// The editor's modes as its openers, the find buttons and the close leave them.
TEST(EditorState, OpenersFindAndCloseLeaveTheModes) {
    const Case cases[] = {
        {"a clipboard edit from the editor over a page returns to the page, worked from the "
         "preview",
         [](EditorState& e) {
             e.open(M::Page, W::Preview);
             e.open(M::Clipboard, W::Editor);
             e.returnToBase();
         },
         M::Page, M::Page, W::Preview, false, false},
        {"over the whole file it returns to the file, worked from the editor",
         [](EditorState& e) {
             e.open(M::WholeFile, W::Preview);
             e.wrapped = true;
             e.open(M::Clipboard, W::Editor);
             e.wrapped = true;
             // The working window follows from the base and is not restored: the file was opened
             // from the preview, yet the editor is expected. Since wrapped was set again just
             // before, its false comes from this call.
             e.returnToBase();
         },
         M::WholeFile, M::WholeFile, W::Editor, false, false},
        {"a clipboard edit from the preview closes the editor",
         [](EditorState& e) {
             e.open(M::Page, W::Preview);
             e.open(M::Clipboard, W::Preview);
         },
         M::Clipboard, M::Page, W::Preview, false, false},
        {"the editor's find makes the editor the working window, so closing returns",
         [](EditorState& e) {
             e.open(M::Page, W::Preview);
             e.open(M::Clipboard, W::Preview);
             // The find button is played by setting the working window directly. This alone turns
             // returnsOnClose() to true.
             e.working = W::Editor;
         },
         M::Clipboard, M::Page, W::Editor, false, true},
        {"the preview's find makes closing close the editor",
         [](EditorState& e) {
             // Nothing was opened before, so the expected base WholeFile is the one a new
             // EditorState starts with.
             e.open(M::Clipboard, W::Editor);
             e.working = W::Preview;
         },
         M::Clipboard, M::WholeFile, W::Preview, false, false},
        {"the main window's preview drops the page beneath a clipboard edit, keeping the wrap",
         [](EditorState& e) {
             e.open(M::Page, W::Preview);
             e.open(M::Clipboard, W::Editor);
             e.wrapped = true;
             e.showPreview();
         },
         M::WholeFile, M::WholeFile, W::Preview, true, false},
        {"every opening turns the wrapped display off",
         [](EditorState& e) {
             e.wrapped = true;
             e.open(M::Clipboard, W::Preview);
         },
         M::Clipboard, M::WholeFile, W::Preview, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorState e;
        c.steps(e);
        EXPECT_EQ(e.mode, c.mode);
        EXPECT_EQ(e.base, c.base);
        EXPECT_EQ(e.working, c.working);
        EXPECT_EQ(e.wrapped, c.wrapped);
        EXPECT_EQ(e.returnsOnClose(), c.returnsOnClose);
    }
}

}  // namespace
