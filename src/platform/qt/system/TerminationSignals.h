#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// SIGTERM (the session ending, systemd stopping the user's services), SIGINT and SIGHUP reach Dorvane
// from its event loop, never inside a signal handler: the handler can end the loop as Quit does, so
// the settings still being written reach the disk. One instance at a time.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the signals could not be taken (the default actions stay).
    bool active() const { return notifier_ != nullptr; }

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
