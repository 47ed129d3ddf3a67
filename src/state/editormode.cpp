/*
 * Tracks which text the editor holds and derives its caption and background from that. A clipboard
 * edit is laid over a file or page mode kept in base, which returnToBase() puts back.
 */
#include "state/editormode.h"

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kOpenedClipboard(0xE0, 0xE0, 0xE0);
const QColor kReloadedClipboard(0xC0, 0xFF, 0xFF);

}  // namespace

QString editorCaption(EditorMode mode) {
    switch (mode) {
        case EditorMode::Page:
            return QStringLiteral("現ページ編集");
        case EditorMode::Clipboard:
            return QStringLiteral("クリップボード編集");
        case EditorMode::WholeFile:
            break;
    }
    return QStringLiteral("編集・部分印刷");
}

QColor editorBackground(EditorMode mode, TextArrival arrival) {
    if (mode != EditorMode::Clipboard) return kWhite;
    return arrival == TextArrival::Opened ? kOpenedClipboard : kReloadedClipboard;
}

void EditorState::open(EditorMode opened, WorkingWindow from) {
    mode = opened;
    // A clipboard edit opened over another leaves base alone, so it never becomes Clipboard.
    if (opened != EditorMode::Clipboard) base = opened;
    working = from;
    wrapped = false;
}

void EditorState::showPreview() {
    // base is reset too, so a later clipboard edit cannot return to an old page.
    mode = base = EditorMode::WholeFile;
    working = WorkingWindow::Preview;
}

void EditorState::returnToBase() {
    mode = base;
    working = base == EditorMode::Page ? WorkingWindow::Preview : WorkingWindow::Editor;
    wrapped = false;
}
