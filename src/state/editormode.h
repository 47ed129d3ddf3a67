#pragma once

#include <QColor>
#include <QString>

// The text the editor holds.
enum class EditorMode {
    WholeFile,  // the file named in the main window (its 編集, the preview's 全ページ編集)
    Page,       // the preview's current page (現ページの編集)
    Clipboard,  // the clipboard collection (a clipboard 編集 button)
};

// The window the user works from: the find dialog searches it, and a clipboard edit begun while
// the editor is that window goes back to the editor's file or page text when it is closed.
enum class WorkingWindow { Preview, Editor };

// How the text came into the edit box: clipboard text is grey when a clipboard edit opens and
// cyan when a reload puts it back; file and page text are white either way.
enum class TextArrival { Opened, Reloaded };

// The editor's caption in a mode: "編集・部分印刷", "現ページ編集" or "クリップボード編集".
QString editorCaption(EditorMode mode);
// The edit box's background for a mode's text.
QColor editorBackground(EditorMode mode, TextArrival arrival);

// Which text the editor holds and how the windows around it treat it.
struct EditorState {
    EditorMode mode = EditorMode::WholeFile;
    // The file or page mode (never Clipboard) beneath a clipboard edit, which closing may return
    // to; outside a clipboard edit the mode itself.
    EditorMode base = EditorMode::WholeFile;
    WorkingWindow working = WorkingWindow::Editor;
    // The wrapped display (折返表示) is on; every opening of a mode turns it off.
    bool wrapped = false;

    bool showsClipboard() const { return mode == EditorMode::Clipboard; }

    // A mode opened from a window, with the wrapped display off. A clipboard edit keeps the file
    // or page mode beneath it.
    void open(EditorMode opened, WorkingWindow from);
    // The main window's preview took over: no page or clipboard edit is left and find searches
    // the preview; the wrapped display stays as it is.
    void showPreview();
    // Whether closing the editor takes it back to its file or page text instead of closing it:
    // only for a clipboard edit while the editor is the working window.
    bool returnsOnClose() const {
        return mode == EditorMode::Clipboard && working == WorkingWindow::Editor;
    }
    // That return: the file or page mode again, with the wrapped display off; a page is worked
    // on from the preview, the whole file from the editor.
    void returnToBase();
};
