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
    // The source that calendar was read from (an account, a file, an address, a desktop service).
    std::string sourceIdentifier = {};
};

// What one source last gave for the window asked.
struct SourceEvents {
    std::string identifier;
    std::string name;                  // as the user knows it
    std::vector<CalendarEvent> events; // by start
    // The source answered in full: an event that is not among these is gone from it. Never after a
    // failed, partial or capped reading.
    bool complete = false;
    std::string error;       // why its last reading failed, in words; "" when it read well
    std::size_t dropped = 0; // occurrences left out past the cap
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
    // The occurrences starting at or after start and before end, source by source, from what each
    // last gave. With reload, every source is read anew first (an import the user asked for) and the
    // answer waits for all of them; without, it comes at once from what they last gave.
    virtual void fetchEvents(plist::Date start, plist::Date end, bool reload,
                             std::function<void(std::vector<SourceEvents>)> done) = 0;
    // Called on the main thread whenever a source's calendars or events have changed; each source's
    // answer is told as it arrives, whatever the others are doing.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace services
