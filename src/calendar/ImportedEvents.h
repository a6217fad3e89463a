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

// "<identifier>-<creation date>-<start date>-<title>".
std::string importedUID(const services::CalendarEvent& event);
// The beginning every UID of this event shares whatever its time and title: "<identifier>-<creation>-".
std::string importedUIDStem(const services::CalendarEvent& event);

// "Calendar: <title>", and a blank line and the notes when it has notes.
std::string reminderText(const services::CalendarEvent& event);

struct ImportCounts {
    long imported = 0;
    long updated = 0;
};
std::string importSummary(ImportCounts counts);

} // namespace calendar
