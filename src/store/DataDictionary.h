#pragma once

#include "plist/Value.h"

#include <optional>
#include <string>

namespace services {
class Log;
}

namespace store {

class ReminderQueue;

// The whole queue as one dictionary of sixteen arrays, keys in the fixed order, due dates as plain
// dates. Throws when the queue cannot be described (its arrays out of step).
plist::Dictionary buildDataDictionary(const ReminderQueue& queue, services::Log& log);

// The same, with the fault logged and nothing returned.
std::optional<plist::Dictionary> getDataDictionary(const ReminderQueue& queue, services::Log& log);

// The complete check of a decoded data dictionary: the text of the first problem found, or nothing.
// Every element that is read must be of the kind its array holds (the message names the array and the
// position, "reminderOffsets[0]"). Passing it guarantees that replacing the queue from the dictionary
// cannot fail halfway, and that it brings in no entry the due check or the menu cannot read.
std::optional<std::string> findDataDictionaryProblem(const plist::Value& root);

// Replaces the whole queue from a data dictionary when it passes the check; otherwise the queue stays
// exactly as it was and the log says why. True when the queue was replaced. recentReminders is kept.
bool setDataWithDataDictionary(ReminderQueue& queue, const plist::Value& root, services::Log& log);

} // namespace store
