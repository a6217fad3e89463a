#pragma once

#include "platform/services/CalendarStore.h"
#include "plist/Value.h"

#include <optional>
#include <string>

// How a calendar event is written into the queue: its tie to the event (the imported UID), its text and
// the summary of an import run. UIDs are compared with those stored by earlier versions and other
// machines, so their texts never change.

namespace calendar {

// The instant in UTC as "YYYY-MM-DD HH:MM:SS +0000", whole seconds (fractions dropped).
std::string dateDescription(plist::Date date);
// The text of a part that has no value.
inline constexpr const char* kAbsentText = "(null)";

// The UID earlier versions stored: "<identifier>-<creation date>-<start date>-<title>". Its creation
// date was often the feed's DTSTAMP, which generated feeds set to the time of each request, so it is only
// read now, to carry such entries over to their event's identity.
std::string importedUID(const services::CalendarEvent& event);
// The event identifier inside a UID of that form, or nothing when the UID has another form.
std::optional<std::string> legacyEventIdentifier(const std::string& uid);

// An occurrence's identity, what stays while its event is changed: the source, its calendar and the
// event's UID with its recurrence instant (never a stamp, a title or, for a single event, its time):
// "calendar|<source>|<calendar>|<event identifier>".
std::string occurrenceIdentity(const services::CalendarEvent& event);
// "calendar|<source>|", the start every identity of that source's occurrences shares.
std::string sourceIdentityPrefix(const std::string& sourceIdentifier);

// "Calendar: <title>", and a blank line and the notes when it has notes.
std::string reminderText(const services::CalendarEvent& event);

struct ImportCounts {
    long imported = 0;
    long updated = 0;
    long removed = 0;
};
std::string importSummary(ImportCounts counts);

} // namespace calendar
