#include "state/windows.h"

#include <QWidget>

#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/help/frmhelp.h"
#include "windows/help/frmver.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/preview/frmpreview.h"
#include "print/frmstop.h"
#include "windows/screenfit.h"

namespace {

template <class W>
W& obtain(W*& slot, App& app) {
    if (slot) return *slot;
    slot = new W(app);
    keepOnScreen(*slot);
    return *slot;
}

template <class W>
void discard(W*& slot) {
    if (!slot) return;
    W* w = slot;
    slot = nullptr;
    w->hide();
    w->deleteLater();
}

}  // namespace

Windows::Windows(App& app) : app_(app) {}

Windows::~Windows() {
    // At the end of a run nothing of ours is on the stack any more: delete at once.
    delete ver_;
    delete help_;
    delete startoption_;
    delete stop_;
    delete find_;
    delete edit_;
    delete preview_;
    delete zelv_;
}

frmzelv& Windows::zelv() { return obtain(zelv_, app_); }
frmpreview& Windows::preview() { return obtain(preview_, app_); }
frmedit& Windows::edit() { return obtain(edit_, app_); }
frmFind& Windows::find() { return obtain(find_, app_); }
frmstop& Windows::stop() { return obtain(stop_, app_); }
frmstartoption& Windows::startoption() { return obtain(startoption_, app_); }
frmhelp& Windows::help() { return obtain(help_, app_); }
frmver& Windows::ver() { return obtain(ver_, app_); }

void Windows::discardZelv() { discard(zelv_); }
void Windows::discardPreview() { discard(preview_); }
void Windows::discardEdit() { discard(edit_); }
void Windows::discardFind() { discard(find_); }
void Windows::discardStop() { discard(stop_); }
void Windows::discardStartoption() { discard(startoption_); }
void Windows::discardHelp() { discard(help_); }
void Windows::discardVer() { discard(ver_); }

void Windows::hideAll() {
    QWidget* all[] = {ver_, help_, startoption_, stop_, find_, edit_, preview_, zelv_};
    for (QWidget* w : all)
        if (w) w->hide();
}
