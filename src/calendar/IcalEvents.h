#pragma once

#include "platform/services/CalendarStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calendar {

// What one iCalendar text gives for a window of time.
struct IcalEvents {
    std::vector<services::CalendarEvent> events; // ordered by start
    std::string calendarName;                    // X-WR-CALNAME, when it has one
    std::string error;                           // empty when the text could be read
    // How often the feed asks to be read (REFRESH-INTERVAL or X-PUBLISHED-TTL), in seconds.
    std::optional<double> refreshSeconds = {};
};

// The occurrences starting at or after start and before end of the events of an iCalendar text
// (RFC 5545): recurrences expanded (RRULE, RDATE, EXDATE, RECURRENCE-ID overrides), cancelled ones
// left out, all-day events at midnight in localZone ("" for the user's zone), times in the zone their
// TZID names (a VTIMEZONE of the text, else the system's zone database). A wall time that a clock change
// skips is read with the offset before the change; one it repeats is its first occurrence. Each
// occurrence's eventIdentifier is the event's UID, and for an occurrence of a recurring event "/" and
// its recurrence instant in UTC. Events are parsed one at a time (with their overrides), so memory stays
// near the text's own size. Malformed or oversized input gives an error and no events; it never throws.
IcalEvents icalEventsBetween(std::string_view text, plist::Date start, plist::Date end,
                             const std::string& calendarIdentifier, const std::string& localZone = "");

// Input larger than this is refused unread.
inline constexpr std::size_t kMaxIcalBytes = 64u << 20;

} // namespace calendar
