#pragma once

#include "platform/services/CalendarStore.h"

#include <string>
#include <string_view>
#include <vector>

namespace calendar {

// What one iCalendar text gives for a window of time.
struct IcalEvents {
    std::vector<services::CalendarEvent> events; // ordered by start
    std::string calendarName;                    // X-WR-CALNAME, when it has one
    std::string error;                           // empty when the text could be read
};

// The occurrences starting at or after start and before end of the events of an iCalendar text
// (RFC 5545): recurrences expanded (RRULE, RDATE, EXDATE, RECURRENCE-ID overrides), cancelled ones
// left out, all-day events at midnight in localZone ("" for the user's zone), times in the event's own
// zone (its VTIMEZONE, else the system's zone database). Malformed or oversized input gives an error and
// no events; it never throws.
IcalEvents icalEventsBetween(std::string_view text, plist::Date start, plist::Date end,
                             const std::string& calendarIdentifier, const std::string& localZone = "");

// Input larger than this is refused unread.
inline constexpr std::size_t kMaxIcalBytes = 64u << 20;

} // namespace calendar
