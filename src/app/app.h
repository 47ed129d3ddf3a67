#pragma once

#include "app/windows.h"
#include "state/sharedstate.h"

class Dialogs;
class Printer;
class Clipboard;
class UserStore;
class ProgramInfo;
class EventPump;

// What the logic asks of the outside world. main.cpp passes the Qt implementations, a test its
// doubles.
struct Services {
    Dialogs& dialogs;
    Printer& printer;
    Clipboard& clipboard;
    UserStore& userStore;
    ProgramInfo& programInfo;
    EventPump& eventPump;
};

// One run of the program: the services, the shared state and the single window instances.
// There are no globals; a test makes a fresh App for a fresh run.
class App {
public:
    explicit App(Services services);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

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

    Services services;
    SharedState state;
    Windows windows;
};
