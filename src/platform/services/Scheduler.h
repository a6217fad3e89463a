#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <functional>

namespace services {

// Timers and work on the main thread. Every callback runs on the main thread.
class Scheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~Scheduler() = default;

    virtual TimerId scheduleOnce(double seconds, std::function<void()> action) = 0;
    virtual TimerId scheduleRepeating(double seconds, std::function<void()> action) = 0;
    // Runs action once when the wall clock reaches `when`, and also as soon as the wall clock is set
    // (a jump either way), so that whoever sleeps until an instant looks at the time again. Time spent
    // asleep counts, as the wall clock goes on.
    virtual TimerId scheduleAt(plist::Date when, std::function<void()> action) = 0;
    // Cancelling an unknown or finished timer does nothing.
    virtual void cancel(TimerId id) = 0;

    // Runs work on the main thread and returns after it: directly when called there.
    virtual void runOnMain(const std::function<void()>& work) = 0;
    // Hands work to the main thread without waiting (results of worker threads).
    virtual void post(std::function<void()> work) = 0;
    // Runs destroy once control is back in the event loop that is running now: never inside a window's
    // loop started after this call, which post() would run in. For objects that leave their lists
    // from inside their own actions.
    virtual void deleteLater(std::function<void()> destroy) = 0;

    // While paused, due timers wait; they run once the pause ends (a question panel is up).
    virtual void setPaused(bool paused) = 0;
};

} // namespace services
