/*
 * Runs timers and posted work in real time on the thread that calls runUntil(). Each round sleeps
 * until work is posted or the next timer is due, runs the work, then the due timers, then tests
 * the condition. Only the posted work is guarded by the mutex; the timers have no lock, so they
 * must be scheduled and cancelled on the loop's thread.
 */
#include "LoopScheduler.h"

#include <algorithm>

namespace testing_support {

namespace {

constexpr double kUnixEpochSince2001 = 978307200.0;

// A negative interval, such as scheduleAt() computes for a past date, becomes zero and is due at
// once.
std::chrono::nanoseconds toDuration(double seconds) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::max(0.0, seconds) * 1e9));
}

} // namespace

services::Scheduler::TimerId LoopScheduler::add(double seconds, bool repeating,
                                                std::function<void()> action) {
    const TimerId id = nextId_++;
    // A repeating timer gets at least 1 ms, because a period of zero marks a one-shot.
    const auto period = repeating ? std::max(toDuration(seconds), std::chrono::nanoseconds(1000000))
                                  : std::chrono::nanoseconds(0);
    timers_.emplace(id,
                    Timer{std::chrono::steady_clock::now() + toDuration(seconds), period, std::move(action)});
    return id;
}

services::Scheduler::TimerId LoopScheduler::scheduleOnce(double seconds, std::function<void()> action) {
    return add(seconds, false, std::move(action));
}

services::Scheduler::TimerId LoopScheduler::scheduleRepeating(double seconds, std::function<void()> action) {
    return add(seconds, true, std::move(action));
}

void LoopScheduler::cancel(TimerId id) {
    timers_.erase(id);
}

void LoopScheduler::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    posted_.notify_one();
}

plist::Date LoopScheduler::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return plist::Date{std::chrono::duration<double>(since).count() - kUnixEpochSince2001};
}

void LoopScheduler::runDueTimers() {
    if (paused_)
        return;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
            return a.second.due < b.second.due;
        });
        if (next == timers_.end() || next->second.due > now)
            return;
        longestLateness_ =
            std::max(longestLateness_, std::chrono::duration<double>(now - next->second.due).count());
        // Copied out, since the entry may be erased below or by the action cancelling its own
        // timer.
        auto action = next->second.action;
        // Missed periods are not all made up. A timer of 1 s due at 10 but reached at 13.5 is next
        // due at 13.5, not 11: it runs once more at once, then at 14.5.
        if (next->second.period.count() > 0)
            next->second.due = std::max(next->second.due + next->second.period, now);
        else
            timers_.erase(next);
        action();
    }
}

bool LoopScheduler::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + toDuration(timeoutSeconds);
    for (;;) {
        std::vector<std::function<void()>> work;
        {
            std::unique_lock lock(mutex_);
            auto wakeAt = deadline;
            if (!paused_)
                for (const auto& [id, timer] : timers_)
                    wakeAt = std::min(wakeAt, timer.due);
            posted_.wait_until(lock, wakeAt, [this] { return !work_.empty(); });
            // Taken out under the lock but run without it, so that work may itself call post();
            // what it posts waits for the next round.
            work.swap(work_);
        }
        for (auto& w : work)
            w();
        runDueTimers();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
    }
}

} // namespace testing_support
