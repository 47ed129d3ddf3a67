#pragma once

class WindowContext;

// One search step on the working window's view (EditorState::working): the next occurrence of the
// find text is selected, or a message says it is not found. In the preview the search goes on page
// by page to the last page.
void Stringfind(WindowContext& app);
