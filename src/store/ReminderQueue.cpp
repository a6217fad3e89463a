#include "store/ReminderQueue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace store {

namespace {

// Indexed by the numeric value of a Field, so the order must follow the enum: reminderUUID has
// value 5 and stands sixth. Two swapped names would still compile but put values under the wrong
// key.
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "importedUIDs",          "reminderDateTimeCreated",
    "reminderDateTimeFired", "reminderDateTimeModified",
    "reminderRecent",        "reminderUUID",
    "reminderQueue",         "reminderTypes",
    "reminderIntervals",     "reminderDescriptions",
    "reminderRTFs",          "reminderSendEmail",
    "reminderSendSMS",       "reminderTasks",
    "reminderExtras",        "reminderOffsets",
};

// A shorter initializer list would still compile and leave null member pointers at the end, so a
// new Field needs its line here and in kEntryFields.
constexpr std::array<EntryArray ReminderQueue::*, kFieldCount> kArrays = {
    &ReminderQueue::importedUIDs,          &ReminderQueue::reminderDateTimeCreated,
    &ReminderQueue::reminderDateTimeFired, &ReminderQueue::reminderDateTimeModified,
    &ReminderQueue::reminderRecent,        &ReminderQueue::reminderUUID,
    &ReminderQueue::reminderQueue,         &ReminderQueue::reminderTypes,
    &ReminderQueue::reminderIntervals,     &ReminderQueue::reminderDescriptions,
    &ReminderQueue::reminderRTFs,          &ReminderQueue::reminderSendEmail,
    &ReminderQueue::reminderSendSMS,       &ReminderQueue::reminderTasks,
    &ReminderQueue::reminderExtras,        &ReminderQueue::reminderOffsets,
};

constexpr std::array<plist::Value ReminderEntry::*, kFieldCount> kEntryFields = {
    &ReminderEntry::importedUID,   &ReminderEntry::dateTimeCreated,
    &ReminderEntry::dateTimeFired, &ReminderEntry::dateTimeModified,
    &ReminderEntry::recent,        &ReminderEntry::uuid,
    &ReminderEntry::dueDate,       &ReminderEntry::type,
    &ReminderEntry::interval,      &ReminderEntry::description,
    &ReminderEntry::rtf,           &ReminderEntry::sendEmail,
    &ReminderEntry::sendSMS,       &ReminderEntry::task,
    &ReminderEntry::extra,         &ReminderEntry::offset,
};

std::size_t slot(Field f) {
    return static_cast<std::size_t>(f);
}

} // namespace

const std::array<Field, kFieldCount> kAllFields = {
    Field::importedUIDs,          Field::reminderDateTimeCreated,
    Field::reminderDateTimeFired, Field::reminderDateTimeModified,
    Field::reminderRecent,        Field::reminderUUID,
    Field::reminderQueue,         Field::reminderTypes,
    Field::reminderIntervals,     Field::reminderDescriptions,
    Field::reminderRTFs,          Field::reminderSendEmail,
    Field::reminderSendSMS,       Field::reminderTasks,
    Field::reminderExtras,        Field::reminderOffsets,
};

std::string_view fieldName(Field field) {
    // at() throws std::out_of_range for a number cast to Field that lies outside the enum.
    return kFieldNames.at(slot(field));
}

plist::Value& ReminderEntry::field(Field f) {
    return this->*kEntryFields.at(slot(f));
}
const plist::Value& ReminderEntry::field(Field f) const {
    return this->*kEntryFields.at(slot(f));
}

// dateTimeFired keeps its default, kDistantPast, which marks the entry as not yet fired.
ReminderEntry newReminderEntry(plist::Date now) {
    ReminderEntry entry;
    entry.dateTimeCreated = now;
    entry.dateTimeModified = now;
    entry.dueDate = now;
    entry.uuid = UUIDString();
    return entry;
}

EntryArray& ReminderQueue::array(Field f) {
    return this->*kArrays.at(slot(f));
}
const EntryArray& ReminderQueue::array(Field f) const {
    return this->*kArrays.at(slot(f));
}

// Measures against the due dates, since size() is the length of reminderQueue. Being const, it
// reads without moving a revision.
bool ReminderQueue::inStep() const {
    return std::all_of(kAllFields.begin(), kAllFields.end(),
                       [&](Field f) { return array(f).size() == size(); });
}

// Replaces one array and leaves the other lengths alone, so inStep() may be false until the repair
// has run.
void ReminderQueue::loadArray(Field f, plist::Array values) {
    array(f).touched() = std::move(values);
}

void ReminderQueue::append(const ReminderEntry& entry) {
    for (Field f : kAllFields) {
        // The new revision is taken here, which is why the second loop can push into values_
        // directly.
        auto& values = array(f).touched();
        // reserve may allocate exactly what it is asked for, so the doubling is done by hand: a
        // full array of 16 gets room for 32.
        if (values.size() == values.capacity()) // grow geometrically: appending n entries stays linear
            values.reserve(std::max<std::size_t>(16, values.size() * 2));
    }
    // Nothing below can fail once the room is there, so no array is left a step ahead.
    for (Field f : kAllFields)
        array(f).values_.push_back(entry.field(f));
}

void ReminderQueue::insert(std::size_t index, const ReminderEntry& entry) {
    if (!inStep() || index > size())
        throw std::out_of_range("insert at " + std::to_string(index) + " beyond the end of the queue");
    for (Field f : kAllFields) {
        auto& values = array(f).touched();
        if (values.size() == values.capacity())
            values.reserve(std::max<std::size_t>(16, values.size() * 2));
    }
    // Copied first: with the room there, inserting only moves, which cannot fail half-way.
    ReminderEntry copy = entry;
    for (Field f : kAllFields)
        array(f).values_.insert(array(f).values_.begin() + static_cast<std::ptrdiff_t>(index),
                                std::move(copy.field(f)));
}

ReminderEntry ReminderQueue::entry(std::size_t index) const {
    ReminderEntry result;
    // The const overload of array() is used, so copying an entry out does not make its arrays look
    // changed to a saver.
    for (Field f : kAllFields)
        result.field(f) = array(f).at(index);
    return result;
}

void ReminderQueue::remove(std::size_t index) {
    // A separate pass, because the arrays may differ in length: with lengths 3, 3 and 2, remove(2)
    // has to throw before the first array loses its element, or the indices would no longer line
    // up.
    for (Field f : kAllFields) {
        if (index >= array(f).size())
            throw std::out_of_range("index " + std::to_string(index) + " beyond the end of " +
                                    std::string(fieldName(f)));
    }
    for (Field f : kAllFields)
        array(f).touched().erase(array(f).values_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Equal indices are accepted; the content stays as it was, but the revisions still move on.
void ReminderQueue::exchange(std::size_t a, std::size_t b) {
    for (Field f : kAllFields) {
        if (a >= array(f).size() || b >= array(f).size())
            throw std::out_of_range("exchange beyond the end of " + std::string(fieldName(f)));
    }
    for (Field f : kAllFields)
        std::swap(array(f).touched()[a], array(f).values_[b]);
}

// With order {2, 0, 1} the entries a, b, c become c, a, b.
void ReminderQueue::reorder(std::span<const std::size_t> order) {
    const std::size_t n = size();
    if (!inStep() || order.size() != n)
        throw std::invalid_argument("reorder: the queue's arrays are not in step with the order");
    // The right length, indices in range and no repeats together prove a permutation. A repeat
    // such as {0, 0, 1} would read an element that had already been moved out.
    std::vector<bool> seen(n, false);
    for (std::size_t from : order) {
        if (from >= n || seen[from])
            throw std::invalid_argument("reorder: not a permutation");
        seen[from] = true;
    }
    // One scratch vector serves the whole loop: after the swap it holds the moved-from elements,
    // which the next field overwrites.
    std::vector<plist::Value> moved(n);
    for (Field f : kAllFields) {
        auto& values = array(f).touched();
        for (std::size_t k = 0; k < n; ++k)
            moved[k] = std::move(values[order[k]]);
        values.swap(moved);
    }
}

// recentReminders is not part of the entries and survives.
void ReminderQueue::clear() {
    for (Field f : kAllFields)
        array(f).touched().clear();
}

std::optional<std::size_t> ReminderQueue::indexOfUUID(std::string_view uuid) const {
    for (std::size_t i = 0; i < reminderUUID.size(); ++i) {
        const auto& v = reminderUUID[i];
        // Elements of another kind are passed over before asString() is called; with duplicates,
        // the lowest index wins.
        if (v.isString() && v.asString() == uuid)
            return i;
    }
    return std::nullopt;
}

bool ReminderQueue::isRepeatingReminder(std::int64_t index) const {
    // Checked before the cast, which would turn -1 into a huge index and blur the error; an index
    // past the end is left to at().
    if (index < 0)
        throw std::out_of_range("negative entry index");
    return !(reminderIntervals.at(static_cast<std::size_t>(index)) == blankInterval());
}

void ReminderQueue::syncImportedUIDs() {
    resizeTo(importedUIDs, size(), plist::Value(""));
}

void ReminderQueue::resizeTo(EntryArray& a, std::size_t n, const plist::Value& fill) {
    // Returning before touched() keeps the revision, so an array that already fits is not stored
    // again.
    if (a.values_.size() == n)
        return;
    while (a.values_.size() < n)
        a.touched().push_back(fill);
    while (a.values_.size() > n)
        a.touched().pop_back();
}

} // namespace store
