#pragma once

class WindowContext;

// Marks a load or a print job as running for its scope: state.jobRunning is set and the main
// window's document commands are disabled, so no second load or print starts while this one
// lets events run. Commands check state.jobRunning on entry as well (a handler may be reached
// other ways than its button).
class JobScope {
public:
    explicit JobScope(WindowContext& app);
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    WindowContext& app_;
    bool was_;
};
