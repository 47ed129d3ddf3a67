/*
 * Ties the windows to their context and ends the program on request.
 */
#include "windows/context.h"

#include "platform/eventpump.h"
#include "windows/editor/frmedit.h"

WindowContext::WindowContext(Services s) : services(s), windows(*this) {}

WindowContext::~WindowContext() = default;

bool WindowContext::endProgram() {
    // hasEdit() is tested first, since edit() would create a missing editor.
    if (windows.hasEdit() && windows.edit().askAboutChanges() == frmedit::ChangeAnswer::Stay)
        return false;
    state.ending = true;
    windows.hideAll();
    services.eventPump.quit();
    return true;
}
