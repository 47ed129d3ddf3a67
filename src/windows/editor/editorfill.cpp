#include <chrono>

#include <QMetaObject>
#include <QPushButton>

#include "platform/eventpump.h"
#include "windows/context.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"
#include "windows/jobscope.h"

namespace {

// While a text goes in, events run at most this often: the window answers at once, and the
// text does not wait for repaints.
constexpr std::chrono::milliseconds kYieldInterval{20};

}  // namespace

bool frmedit::putText(const QString& text) {
    if (!TextView::fillsInPieces(text)) {
        view_.setText(text);
        return true;
    }
    // Never nested: every command that would put a text here is refused while one goes in.
    if (filling_) return false;
    filling_ = true;
    closeRequested_ = false;
    // No load, print or other text meanwhile, and nothing that would save, print or search a
    // text not yet whole; closing stops the filling, zooming may go on.
    const JobScope job(app_);
    QPushButton* const busy[] = {cmdsave, cmdselectprint, cmdeditprint, cmdorikaeshi,
                                 cmdfind, cmdadd,         cmdclpedit,   cmdprint};
    for (QPushButton* b : busy) b->setEnabled(false);
    const bool readOnly = rchtext->isReadOnly();
    rchtext->setReadOnly(true);

    // Events run at the first turn too: the box takes a large text in milliseconds, and a close
    // or the program's end asked for before it began is heard before the text is whole.
    std::chrono::steady_clock::time_point last{};
    const bool whole = view_.setText(text, [&] {
        if (const auto now = std::chrono::steady_clock::now(); now - last >= kYieldInterval) {
            app_.eventPump().processEvents();
            last = std::chrono::steady_clock::now();
        }
        return !closeRequested_ && !app_.state.ending;
    });

    rchtext->setReadOnly(readOnly);
    for (QPushButton* b : busy) b->setEnabled(true);
    filling_ = false;
    // The close asked for meanwhile, now that nothing of this window is on the stack but the
    // caller's return.
    if (closeRequested_)
        QMetaObject::invokeMethod(this, &frmedit::cmdclose_Click, Qt::QueuedConnection);
    return whole;
}
