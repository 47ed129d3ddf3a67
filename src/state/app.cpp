#include "state/app.h"

#include "platform/eventpump.h"

App::App(Services s) : services(s), windows(*this) {}

App::~App() = default;

void App::endProgram() {
    state.ending = true;
    windows.hideAll();
    services.eventPump.quit();
}
