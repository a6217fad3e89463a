/*
 * Keeps timers in a map and runs them only when the test moves the shared clock with advance().
 * Posted work and deferred deletions are separate queues, untouched by advance() and emptied only
 * by runPosted() or, for the work alone, its nested variant.
 */
#include "ManualScheduler.h"

#include <limits>

namespace testing_support {

services::Scheduler::TimerId ManualScheduler::add(double seconds, double period,
                                                  std::function<void()> action) {
    TimerId id = nextId_++;
    timers_.emplace(id, Timer{clock_.now().secondsSince2001 + seconds, period, std::move(action)});
    return id;
}

services::Scheduler::TimerId ManualScheduler::scheduleOnce(double seconds, std::function<void()> action) {
    return add(seconds, 0, std::move(action));
}

services::Scheduler::TimerId ManualScheduler::scheduleRepeating(double seconds,
                                                                std::function<void()> action) {
    return add(seconds, seconds, std::move(action));
}

services::Scheduler::TimerId ManualScheduler::scheduleAt(plist::Date when, std::function<void()> action) {
    TimerId id = nextId_++;
    timers_.emplace(id, Timer{when.secondsSince2001, 0, std::move(action), true});
    return id;
}

void ManualScheduler::setWallClock(plist::Date date) {
    // With the clock at 100 and an interval timer due at 130, setting 500 shifts it to 530, so 30
    // s remain. Nothing runs here; the next advance(), even by 0, runs what is due.
    const double shift = date.secondsSince2001 - clock_.now().secondsSince2001;
    for (auto& [id, timer] : timers_)
        timer.due = timer.wallClock ? date.secondsSince2001 : timer.due + shift;
    clock_.set(date);
}

void ManualScheduler::cancel(TimerId id) {
    timers_.erase(id);
}

void ManualScheduler::advance(double seconds) {
    const double end = clock_.now().secondsSince2001 + seconds;
    for (;;) {
        // Ids start at 1, so 0 means that no timer was found.
        TimerId next = 0;
        double due = std::numeric_limits<double>::infinity();
        if (!paused_)
            for (const auto& [id, timer] : timers_)
                if (timer.due < due) { // the map is ordered by id, so ties go to the oldest
                    due = timer.due;
                    next = id;
                }
        if (next == 0 || due > end)
            break;
        // The action must see its own due time as now: from 0, advance(10) runs a 3 s repeating
        // timer at 3, 6 and 9, and the clock ends at 10.
        clock_.set(plist::Date{due});
        auto it = timers_.find(next);
        // The copy and the rescheduling come before the call, so the action may cancel its own
        // timer.
        auto action = it->second.action;
        if (it->second.period > 0)
            it->second.due += it->second.period;
        else
            timers_.erase(it);
        action();
    }
    clock_.set(plist::Date{end});
}

void ManualScheduler::runPostedInNestedLoop() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postedMutex_);
        // Work posted by this batch stays queued for the next call.
        work.swap(posted_);
    }
    for (auto& w : work)
        w();
}

void ManualScheduler::runPosted() {
    runPostedInNestedLoop();
    // Taken after the posted work, so deletions it requested are included; one requested by a
    // deletion waits for the next runPosted().
    auto destroy = std::move(deferred_);
    deferred_.clear();
    for (auto& d : destroy)
        d();
}

} // namespace testing_support
