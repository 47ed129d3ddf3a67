/*
 * Carries SIGTERM and SIGHUP from the handler to the event loop: a byte written to one end of a
 * socket pair wakes the notifier on the other, which runs readSignal.
 */
#include "platform/qt/qtterminationsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

// The handler may only write to a descriptor: the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void onTermination(int) {
    // write may change errno, which the interrupted code may still need.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGHUP};

}  // namespace

QtTerminationSignals::QtTerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QtTerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

QtTerminationSignals::~QtTerminationSignals() {
    // The default actions return before the pair closes, so later signals don't write to a closed
    // descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
    delete notifier_;
    for (int& fd : signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void QtTerminationSignals::readSignal() {
    char buffer[16];
    // Draining the non-blocking socket lets several pending signals end in one call of onSignal_.
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (onSignal_) onSignal_();
}
