#pragma once

#include "platform/services/Clock.h"
#include "platform/services/Scheduler.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace testing_support {

// Real time for tests that talk to a real server: timers and posted work run on the thread that calls
// runUntil(), as the event loop would run them; post() may come from any thread.
class LoopScheduler : public services::Scheduler, public services::Clock {
public:
    TimerId scheduleOnce(double seconds, std::function<void()> action) override;
    TimerId scheduleRepeating(double seconds, std::function<void()> action) override;
    // The wall clock is not set during a test: an interval until the instant will do.
    TimerId scheduleAt(plist::Date when, std::function<void()> action) override {
        return add(when.secondsSince2001 - now().secondsSince2001, false, std::move(action));
    }
    void cancel(TimerId id) override;
    void runOnMain(const std::function<void()>& work) override { work(); }
    void post(std::function<void()> work) override;
    // This loop never nests, so a deletion may run with the posted work.
    void deleteLater(std::function<void()> destroy) override { post(std::move(destroy)); }
    void setPaused(bool paused) override { paused_ = paused; }

    plist::Date now() const override;

    // Runs the loop until done() holds or the time is up; answers done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // The longest time the loop went without running anything while it had something due (how long
    // work on this thread kept the loop from its timers).
    double longestLateness() const { return longestLateness_; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Timer {
        TimePoint due;
        std::chrono::nanoseconds period; // zero for one-shot
        std::function<void()> action;
    };

    TimerId add(double seconds, bool repeating, std::function<void()> action);
    void runDueTimers();

    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    bool paused_ = false;
    double longestLateness_ = 0;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::function<void()>> work_;
};

} // namespace testing_support
