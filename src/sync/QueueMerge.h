#pragma once

#include "plist/Value.h"

#include <cstddef>
#include <string>
#include <vector>

namespace services {
class Log;
}
namespace store {
class ReminderQueue;
}

namespace cloudsync {

struct MergeCount {
    std::size_t merged = 0;
    std::size_t existed = 0;
};

// Appends every entry of the data dictionary whose "reminderUUID" is not in the queue yet (one that
// repeats in the dictionary, once), at the end in the dictionary's order; entries already there stay as
// they are. With onlyThese, entries of other identities are passed over. A dictionary that fails the
// complete check merges nothing, so the arrays never go out of step.
MergeCount mergeDataWithDataDictionary(store::ReminderQueue& queue, const plist::Value& root,
                                       services::Log& log,
                                       const std::vector<std::string>* onlyThese = nullptr);

} // namespace cloudsync

namespace cloudsync {

// When the cloud copy and the local queue both changed since the last sync: the cloud copy, without
// the reminders deleted here since then (in base, not in local), with the reminders made here since
// then (in local, not in base) appended. Both must have passed the complete check. changed tells
// whether the result differs from the cloud copy.
plist::Dictionary combineChanges(const plist::Dictionary& cloud, const plist::Dictionary& local,
                                 const std::vector<std::string>& base, bool& changed);

std::vector<std::string> reminderUUIDs(const plist::Value& root);

// How many reminders are in both (by identity), differ, and were modified on both sides after since.
std::size_t editedOnBothSides(const plist::Dictionary& cloud, const plist::Dictionary& local,
                              plist::Date since);

} // namespace cloudsync
