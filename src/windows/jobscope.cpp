/*
 * Sets state.jobRunning and restores the earlier value on destruction; a nested scope finds it set
 * and leaves the commands alone.
 */
#include "windows/jobscope.h"

#include "windows/context.h"
#include "windows/main/frmzelv.h"

JobScope::JobScope(WindowContext& app) : app_(app), was_(app.state.jobRunning) {
    app_.state.jobRunning = true;
    if (!was_ && app_.windows.hasZelv()) app_.windows.zelv().setDocumentCommandsEnabled(false);
}

JobScope::~JobScope() {
    app_.state.jobRunning = was_;
    if (!was_ && app_.windows.hasZelv()) app_.windows.zelv().setDocumentCommandsEnabled(true);
}
