#pragma once

#include "ManualClock.h"
#include "platform/services/Scheduler.h"

#include <map>
#include <mutex>
#include <vector>

namespace testing_support {

// Virtual time: advance() moves the clock and runs every timer that comes due on the way, in order of
// due time (timers due at the same moment in the order they were scheduled).
class ManualScheduler : public services::Scheduler {
public:
    explicit ManualScheduler(ManualClock& clock) : clock_(clock) {}

    TimerId scheduleOnce(double seconds, std::function<void()> action) override;
    TimerId scheduleRepeating(double seconds, std::function<void()> action) override;
    TimerId scheduleAt(plist::Date when, std::function<void()> action) override;
    void cancel(TimerId id) override;
    void runOnMain(const std::function<void()>& work) override { work(); }
    // Real workers in some tests post from their own threads.
    void post(std::function<void()> work) override {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
    }
    void deleteLater(std::function<void()> destroy) override { deferred_.push_back(std::move(destroy)); }
    void setPaused(bool paused) override { paused_ = paused; }

    void advance(double seconds);
    // The wall clock is set to `date` (the user, NTP): interval timers keep the time they had left, and
    // every wall-clock timer comes due at once.
    void setWallClock(plist::Date date);
    // Back in the main loop: runs the work handed over with post(), then the deferred deletions.
    void runPosted();
    // What a window's own loop does: the posted work only, deletions wait for the main loop.
    void runPostedInNestedLoop();

    bool paused() const { return paused_; }
    std::size_t pendingTimers() const { return timers_.size(); }
    std::size_t pendingPosts() {
        std::lock_guard lock(postedMutex_);
        return posted_.size();
    }

private:
    struct Timer {
        double due;
        double period; // 0 for one-shot
        std::function<void()> action;
        bool wallClock = false;
    };

    TimerId add(double seconds, double period, std::function<void()> action);

    ManualClock& clock_;
    std::map<TimerId, Timer> timers_;
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> deferred_;
    TimerId nextId_ = 1;
    bool paused_ = false;
};

} // namespace testing_support
