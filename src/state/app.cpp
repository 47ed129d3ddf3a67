/*
 * Builds the application object and ends the program: endProgram() settles unsaved edits first,
 * then sets the ending flag, hides the windows and tells the event pump to quit.
 */
#include "state/app.h"

#include "platform/dialogs.h"
#include "platform/eventpump.h"
#include "windows/editor/frmedit.h"

App::App(Services s) : services(s), windows(*this) {}

App::~App() = default;

bool App::endProgram() {
    if (windows.hasEdit() && windows.edit().hasUnsavedChanges()) {
        MsgResult r = services.dialogs.message(QStringLiteral("内容が変更になっています。保存しますか？？"),
                                               MsgButtons::OkCancel, MsgIcon::Information,
                                               QStringLiteral("保存確認"));
        // Only an OK whose save fails keeps the program running.
        if (r == MsgResult::Ok && !windows.edit().saveChanges()) return false;
    }
    state.ending = true;
    windows.hideAll();
    services.eventPump.quit();
    return true;
}
