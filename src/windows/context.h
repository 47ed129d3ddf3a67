#pragma once

#include <QString>

#include "platform/printer.h"
#include "state/sharedstate.h"
#include "windows/registry.h"

class Dialogs;
class Printer;
class Clipboard;
class UserStore;
class ProgramInfo;
class EventPump;

// What the windows ask of the outside world. main.cpp passes the Qt implementations, a test its
// doubles.
struct Services {
    Dialogs& dialogs;
    Printer& printer;
    Clipboard& clipboard;
    UserStore& userStore;
    ProgramInfo& programInfo;
    EventPump& eventPump;
};

// What every window of one run shares: the services, the shared state and the single window
// instances, plus the few things the program above the windows does for them (the per-user
// store of recent files, places and the printer choice). There are no globals; a test makes a
// fresh run for a fresh context.
class WindowContext {
public:
    explicit WindowContext(Services services);
    virtual ~WindowContext();
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    Dialogs& dialogs() { return services.dialogs; }
    Printer& printer() { return services.printer; }
    Clipboard& clipboard() { return services.clipboard; }
    UserStore& userStore() { return services.userStore; }
    ProgramInfo& programInfo() { return services.programInfo; }
    EventPump& eventPump() { return services.eventPump; }

    // Ends the program at once (no exit sequence): hides every window and stops the event loop.
    // Callers return straight after it; state.ending tells long operations to stop.
    // Text typed in the editor is never dropped unasked: when the editor holds changes, the
    // editor's change question comes first; キャンセル, or はい with a save that does not complete,
    // keeps the program open and this returns false (the caller then leaves a window visible
    // and returns).
    bool endProgram();
    bool ended() const { return state.ending; }

    // Reads the recent files, the window places, the colour key and the printer choice from
    // the per-user store (Stateload).
    virtual void loadStoredState() = 0;
    // Records the path in the recent files and saves the places and the colour key (Statesave).
    virtual void saveStoredState(const QString& path) = 0;
    // Gives the printer the destination chosen in the menu and keeps the choice.
    virtual void choosePrinter(const QString& name) = 0;
    // Gives the printer the 印刷設定 choices and keeps them with the printer choice.
    virtual void choosePrintOptions(const JobOptions& options) = 0;

    Services services;
    SharedState state;
    Windows windows;
};
