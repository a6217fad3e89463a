#pragma once

#include "dates/Locality.h"
#include "plist/Value.h"
#include "richtext/AttributedString.h"

#include <string>
#include <vector>

namespace services {
class Log;
}
namespace store {
class ReminderQueue;
}

namespace print {

// What an open alert contributes: when it was due and its rich text (empty when it has none).
struct AlertToPrint {
    plist::Date thisDate;
    plist::Data theReminderRTFData;
    std::string theReminder; // printed when the alert has no rich text
};

// The queue in queue order, styled: each entry's rich text, or its plain text when it has none. Rich
// text that cannot be read is left out with the log line "No data to unarchive".
richtext::AttributedString composeQueueRich(const store::ReminderQueue& queue, services::Log& log,
                                            const dates::Locality& locality = {});
// The queue in queue order as plain text.
std::string composeQueuePlain(const store::ReminderQueue& queue, const dates::Locality& locality = {});
// The open alerts, oldest first: each one's date line and its rich text; an alert without rich text
// gives its date line alone.
richtext::AttributedString composeAlerts(const std::vector<AlertToPrint>& alerts, services::Log& log,
                                         const dates::Locality& locality = {});

} // namespace print
