#pragma once

#include "windows/context.h"

// One run of the program: the windows' context, with the per-user store behind the hooks the
// windows call. A test makes a fresh App for a fresh run.
class App final : public WindowContext {
public:
    using WindowContext::WindowContext;

    void loadStoredState() override;
    void saveStoredState(const QString& path) override;
    void choosePrinter(const QString& name) override;
    void choosePrintOptions(const JobOptions& options) override;
};
