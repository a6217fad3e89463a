#pragma once

#include "calendar/CalendarFetch.h"

#include <atomic>
#include <string>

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
};

} // namespace calendar
