#pragma once

#include "calendar/CalendarFetch.h"

#include <atomic>
#include <functional>
#include <string>

namespace tasks {
class TaskRunner;
}

namespace calendar {

// Calendars a service of the desktop keeps for the user, beside the sources added in the preferences.
// Read on the calendar sources' worker thread, as they are.
class CalendarService {
public:
    virtual ~CalendarService() = default;
    // Its name in the log.
    virtual std::string name() const = 0;
    // Every calendar with its events overlapping [from, to), or the error that kept it from reading.
    virtual Fetched fetch(plist::Date from, plist::Date to, const std::atomic<bool>& abort) = 0;
    // Where the service's own background work (hearing of changes) runs; given before watch(), by the
    // sources, whose runner it is.
    virtual void useRunner(tasks::TaskRunner& runner) { (void)runner; }
    // A service that hears of its own changes calls changed, from any thread and already settled, when
    // its calendars may read differently; never again once stop() has returned.
    virtual void watch(std::function<void()> changed) { (void)changed; }
    // Whether reading may start the service when it is not running; without, a service that is not
    // running is not read (and not started) until it runs.
    virtual void setMayStart(bool mayStart) { (void)mayStart; }
    // Gives up whatever is in flight, so that a fetch under way returns soon; called before quitting.
    virtual void stop() {}
};

} // namespace calendar
