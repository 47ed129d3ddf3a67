#pragma once

class App;

// The program's end when the system asks for it (SIGTERM, SIGHUP): as "終了" ends it, the
// recent files, positions and settings saved and a running job stopped at its next page, but
// without a question, which nobody is there to answer.
void endProgramOnSignal(App& app);
