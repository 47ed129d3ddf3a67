#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (the session ending, a terminal closing, kill) call a function from the
// event loop instead of ending the process on the spot, so that the program can end as its own
// exit does: a print job stops between pages and removes its unfinished output.
class QtTerminationSignals : public QObject {
public:
    explicit QtTerminationSignals(std::function<void()> onSignal);
    ~QtTerminationSignals() override;

private:
    void readSignal();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};
