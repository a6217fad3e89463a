/*
 * Carries termination signals out of the signal handler and into the event loop. The handler
 * writes the signal's number as one byte to a socket pair; the notifier wakes on the other end,
 * and readSignals passes each number to onSignal_. The descriptors are global because a plain
 * signal handler gets no object.
 */
#include "platform/qt/system/TerminationSignals.h"

#include "platform/qt/system/EntryGuard.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeFds[2] = {-1, -1}; // [0]: written by the handler; [1]: read on the event loop

// Only async-signal-safe calls here: one byte naming the signal.
void onTerminationSignal(int signal) {
    // The handler may interrupt code that is about to read errno, so write() must not leave its
    // own value there.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    (void)!::write(pipeFds[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (pipeFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0)
        return;
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK); // a full pipe drops a signal rather than block its handler
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Handlers go in last, when the pair they write to is ready.
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // An instance that never became active must leave the running one's handlers and descriptors
    // alone.
    if (!notifier_)
        return;
    // Default actions return before the descriptors close, so the handler cannot write to a closed
    // or reused number.
    for (int signal : kSignals)
        ::signal(signal, SIG_DFL);
    notifier_.reset();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TerminationSignals::readSignals() {
    unsigned char byte = 0;
    // Reads until the pair is empty, as one wake-up may stand for several signals; the
    // non-blocking read then fails and ends the loop.
    while (::read(pipeFds[1], &byte, 1) == 1) {
        const int signal = byte;
        guarded("a termination signal", [this, signal] {
            if (onSignal_)
                onSignal_(signal);
        });
    }
}

} // namespace platform
