#pragma once

#include "platform/services/Log.h"
#include "platform/services/Scheduler.h"

#include <QObject>
#include <map>

class QTimer;

namespace platform {

// Timers and hand-overs on the thread this object was created on (the main thread). A timer that comes
// due while paused waits and runs once, after the last pause ends, in the order the timers came due.
// An exception escaping a timer or posted work is logged, never thrown into the event loop.
class SchedulerQt : public QObject, public services::Scheduler {
    Q_OBJECT
public:
    explicit SchedulerQt(services::Log& log, QObject* parent = nullptr);
    ~SchedulerQt() override;

    TimerId scheduleOnce(double seconds, std::function<void()> action) override;
    TimerId scheduleRepeating(double seconds, std::function<void()> action) override;
    // A CLOCK_REALTIME timerfd, cancelled by the kernel when the clock is set (an interval timer where
    // there is none).
    TimerId scheduleAt(plist::Date when, std::function<void()> action) override;
    void cancel(TimerId id) override;

    // From another thread this blocks until the main thread has run the work; an exception it throws
    // is rethrown here, and std::runtime_error comes when this scheduler is destroyed first. The main
    // thread must not be waiting for the calling thread meanwhile, or both wait for ever.
    void runOnMain(const std::function<void()>& work) override;
    void post(std::function<void()> work) override;
    // QObject::deleteLater's rule: run when control returns to the loop running now.
    void deleteLater(std::function<void()> destroy) override;

    // Pauses nest: each true needs its false. An unmatched false is ignored.
    void setPaused(bool paused) override;
    bool paused() const { return pauseDepth_ > 0; }

private:
    struct Timer {
        QObject* source; // the QTimer, or the timerfd's notifier
        std::function<void()> action;
        bool repeating;
        std::uint64_t cameDue = 0; // order it came due in while paused; 0 when not waiting
        int fd = -1;               // the timerfd of a wall-clock timer
    };

    TimerId add(double seconds, bool repeating, std::function<void()> action);
    void fired(TimerId id);
    void wallClockReadable(TimerId id);
    void run(TimerId id);
    void runWaiting();
    void guarded(const std::function<void()>& work, const char* what);
    bool onOwnThread() const;

    services::Log& log_;
    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    std::uint64_t dueCounter_ = 0;
    int pauseDepth_ = 0;
};

} // namespace platform
