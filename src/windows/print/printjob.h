#pragma once

class WindowContext;

// The main print job from its page loop on: prints every page of the loaded document as its
// own print document (paper and font set up at each page start, left margin, ".EJECT" breaks,
// page numbers when asked), yields once per page so the print-cancel dialog can act, applies
// the print-error rule to every printer failure and ends as the job ends: the dialog hidden
// and the main caption restored, or the program ended when it was started with a file.
// Expects the document loaded and linesPerPage worked out; frmzelv::cmdprint_Click calls it
// after its checks, the loading and the print question.
void printLoadedDocument(WindowContext& app, bool pageNumbers);

// Closes the windows and ends the program. When the user keeps the program open over unsaved
// editor text, the main window comes back instead.
void endProgramOrShowMain(WindowContext& app);
