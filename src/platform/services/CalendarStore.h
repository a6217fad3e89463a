#pragma once

#include "plist/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

// One occurrence of a calendar event, as the import needs it.
struct CalendarEvent {
    std::string title;
    std::optional<std::string> notes;
    plist::Date startDate;
    // Absent when the calendar gave neither a creation nor a stamp date.
    std::optional<plist::Date> creationDate;
    // The event's own identifier; an occurrence of a recurring event adds its recurrence instant.
    std::string eventIdentifier;
    // The calendar it belongs to (CalendarInfo::identifier).
    std::string calendarIdentifier;
};

// A calendar the store has found.
struct CalendarInfo {
    std::string identifier;
    std::string title;
    // The account, file or address it comes from, as the user named it.
    std::string sourceName;
};

// The user's calendars: every source the store reads, merged. Answers arrive on the main thread; no
// call waits for a file or the network.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    // The calendars found by the last loading of every source.
    virtual std::vector<CalendarInfo> calendars() const = 0;
    // The occurrences starting at or after start and before end, of every calendar, from what the
    // sources last gave. With reload, every source is read anew first (an import the user asked for).
    virtual void fetchEvents(plist::Date start, plist::Date end, bool reload,
                             std::function<void(std::vector<CalendarEvent>)> done) = 0;
    // Called on the main thread whenever a source's calendars or events have changed.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace services
