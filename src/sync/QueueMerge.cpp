/*
 * Joins two sets of reminders stored as parallel arrays, one per field, in which the same index in
 * each array makes up one reminder and the UUID is its identity. One path appends a checked
 * dictionary's unknown entries to the live queue. The other builds a new dictionary from cloud,
 * local and the UUIDs of the last sync, and can count the entries edited on both sides. Both
 * dictionary comparisons take their identities from reminderUUIDs and use positions in its result
 * as indexes into the field arrays.
 */
#include "sync/QueueMerge.h"

#include "platform/services/Log.h"
#include "store/DataDictionary.h"
#include "store/ReminderQueue.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace cloudsync {

MergeCount mergeDataWithDataDictionary(store::ReminderQueue& queue, const plist::Value& root,
                                       services::Log& log, const std::vector<std::string>* onlyThese) {
    log.line("RootViewController: mergeDataWithDataDictionary");
    MergeCount count;
    // The reads below use at() and asArray() without testing, so a dictionary that fails the check
    // must leave here, with both counts still zero.
    if (auto problem = store::findDataDictionaryProblem(root)) {
        log.line(*problem + "; nothing merged");
        return count;
    }
    const plist::Dictionary& dict = root.asDictionary();
    const std::size_t n = dict.at("reminderQueue").asArray().size();
    const plist::Array& uuids = dict.at("reminderUUID").asArray();
    std::unordered_set<std::string> present;
    for (const plist::Value& u : queue.reminderUUID.values())
        if (u.isString())
            present.insert(u.asString());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string uuid = uuids[i].asString();
        // Entries filtered out here are in neither count.
        if (onlyThese && std::find(onlyThese->begin(), onlyThese->end(), uuid) == onlyThese->end())
            continue;
        // The insert both tests and records the UUID, so a repeat within the dictionary counts as
        // existing. With A in the queue and A, B, B in the dictionary, merged is 1 and existed is
        // 2.
        if (!present.insert(uuid).second) {
            ++count.existed;
            continue;
        }
        store::ReminderEntry entry;
        for (store::Field f : store::kAllFields)
            entry.field(f) = dict.at(store::fieldName(f)).asArray()[i];
        queue.append(entry);
        ++count.merged;
    }
    log.line("nbrItemsMerged = " + std::to_string(count.merged) +
             ", nbrItemsExisted = " + std::to_string(count.existed));
    return count;
}

} // namespace cloudsync

namespace cloudsync {

// A missing or wrongly typed array gives an empty list, and a tail without a partner in the other
// array is ignored. Entries that are not strings are skipped, so positions match the array indexes
// only while all UUIDs are strings.
std::vector<std::string> reminderUUIDs(const plist::Value& root) {
    std::vector<std::string> out;
    if (!root.isDictionary())
        return out;
    const plist::Value* uuids = root.asDictionary().find("reminderUUID");
    const plist::Value* due = root.asDictionary().find("reminderQueue");
    if (!uuids || !uuids->isArray() || !due || !due->isArray())
        return out;
    const std::size_t n = std::min(uuids->asArray().size(), due->asArray().size());
    for (std::size_t i = 0; i < n; ++i)
        if (uuids->asArray()[i].isString())
            out.push_back(uuids->asArray()[i].asString());
    return out;
}

// With base A, B, C, cloud A, B, C, D and local A, C, E, the result is A, C, D, E: B was deleted
// here, E was made here. Entries on both sides keep the cloud's fields. One in base and local but
// not in the cloud was deleted elsewhere and stays out.
plist::Dictionary combineChanges(const plist::Dictionary& cloud, const plist::Dictionary& local,
                                 const std::vector<std::string>& base, bool& changed) {
    const std::unordered_set<std::string> baseSet(base.begin(), base.end());
    const std::vector<std::string> cloudIds = reminderUUIDs(plist::Value(cloud));
    const std::vector<std::string> localIds = reminderUUIDs(plist::Value(local));
    const std::unordered_set<std::string> cloudSet(cloudIds.begin(), cloudIds.end());
    const std::unordered_set<std::string> localSet(localIds.begin(), localIds.end());
    std::vector<std::size_t> keep, add;
    for (std::size_t i = 0; i < cloudIds.size(); ++i)
        if (!(baseSet.count(cloudIds[i]) && !localSet.count(cloudIds[i])))
            keep.push_back(i);
    std::unordered_set<std::string> added;
    for (std::size_t j = 0; j < localIds.size(); ++j)
        if (!baseSet.count(localIds[j]) && !cloudSet.count(localIds[j]) && added.insert(localIds[j]).second)
            add.push_back(j);
    // keep can only lose entries, so comparing sizes is enough to notice a deletion.
    changed = keep.size() != cloudIds.size() || !add.empty();
    plist::Dictionary out;
    // The same two index lists serve all fields, which keeps the arrays in step.
    for (store::Field f : store::kAllFields) {
        const std::string name(store::fieldName(f));
        const plist::Array& from = cloud.at(name).asArray();
        const plist::Array& mine = local.at(name).asArray();
        plist::Array values;
        values.reserve(keep.size() + add.size());
        for (std::size_t i : keep)
            values.push_back(from[i]);
        for (std::size_t j : add)
            values.push_back(mine[j]);
        out.set(name, std::move(values));
    }
    return out;
}

std::size_t editedOnBothSides(const plist::Dictionary& cloud, const plist::Dictionary& local,
                              plist::Date since) {
    // An entry whose modification date on one side is not after the last sync was edited on the other
    // side alone: that side's copy is simply the newer one.
    const auto editedSince = [since](const plist::Dictionary& d, std::size_t i) {
        const plist::Value* m = d.find("reminderDateTimeModified");
        // Without a readable date the entry counts as edited, so a real difference is not passed
        // over.
        if (!m || !m->isArray() || i >= m->asArray().size() || !m->asArray()[i].isDate())
            return true;
        return m->asArray()[i].asDate().secondsSince2001 > since.secondsSince2001;
    };
    const std::vector<std::string> cloudIds = reminderUUIDs(plist::Value(cloud));
    const std::vector<std::string> localIds = reminderUUIDs(plist::Value(local));
    std::unordered_map<std::string, std::size_t> at;
    // emplace keeps the first position when a UUID repeats in local.
    for (std::size_t j = 0; j < localIds.size(); ++j)
        at.emplace(localIds[j], j);
    std::size_t edited = 0;
    for (std::size_t i = 0; i < cloudIds.size(); ++i) {
        auto it = at.find(cloudIds[i]);
        if (it == at.end() || !editedSince(cloud, i) || !editedSince(local, it->second))
            continue;
        for (store::Field f : store::kAllFields) {
            const std::string name(store::fieldName(f));
            const plist::Value* a = cloud.find(name);
            const plist::Value* b = local.find(name);
            // A field missing on either side is no difference.
            if (!a || !b || !a->isArray() || !b->isArray() || i >= a->asArray().size() ||
                it->second >= b->asArray().size())
                continue;
            if (!(a->asArray()[i] == b->asArray()[it->second])) {
                ++edited;
                // One differing field is enough: a reminder counts once.
                break;
            }
        }
    }
    return edited;
}

} // namespace cloudsync
