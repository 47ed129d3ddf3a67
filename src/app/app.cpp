#include "app/app.h"

#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "windows/editor/frmedit.h"

App::App(Services s) : services(s), windows(*this) {}

App::~App() = default;

bool App::endProgram() {
    if (windows.hasEdit() && windows.edit().askAboutChanges() == frmedit::ChangeAnswer::Stay)
        return false;
    state.ending = true;
    windows.hideAll();
    services.eventPump.quit();
    return true;
}
