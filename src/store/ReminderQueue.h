#pragma once

#include "dates/PlainDate.h"
#include "plist/Value.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace services {
class Clock;
class Log;
class PreferencesStore;
} // namespace services

namespace store {

// The "never fired" date, earlier than any real date.
inline constexpr plist::Date kDistantPast = dates::distantPast;

// The sixteen per-entry fields, in the order of the data dictionary.
enum class Field : std::uint8_t {
    importedUIDs,
    reminderDateTimeCreated,
    reminderDateTimeFired,
    reminderDateTimeModified,
    reminderRecent,
    reminderUUID,
    reminderQueue,
    reminderTypes,
    reminderIntervals,
    reminderDescriptions,
    reminderRTFs,
    reminderSendEmail,
    reminderSendSMS,
    reminderTasks,
    reminderExtras,
    reminderOffsets,
};
inline constexpr std::size_t kFieldCount = 16;
extern const std::array<Field, kFieldCount> kAllFields;
// The key under which the array is stored (preferences, data dictionary): the field's own name.
std::string_view fieldName(Field field);

// The values meaning "nothing set" for the four option fields.
plist::Value blankInterval();
plist::Value blankExtra();
plist::Value blankOffset();
plist::Value blankTask();

// A new identity: 36 characters, upper-case hex in groups of 8-4-4-4-12, random (version 4).
std::string UUIDString();

// One array of the queue. Elements may be read and replaced, but its length changes only through
// ReminderQueue, so the sixteen arrays cannot drift apart by accident.
//
// revision() takes a new, never reused value at every access that may change the array (any non-const
// access counts); copies keep it along with the content. So equal revisions mean equal content, and a
// saver can skip an array that is the same as when it last stored it instead of comparing it deeply.
// Read through a const reference to keep the revision still; a reference taken for writing must not be
// kept across a save.
class EntryArray {
public:
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    plist::Value& operator[](std::size_t i) { return touched()[i]; }
    const plist::Value& operator[](std::size_t i) const { return values_[i]; }
    // Throws std::out_of_range.
    plist::Value& at(std::size_t i) { return touched().at(i); }
    const plist::Value& at(std::size_t i) const { return values_.at(i); }
    auto begin() { return touched().begin(); }
    auto end() { return touched().end(); }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }
    const std::vector<plist::Value>& values() const { return values_; }
    std::uint64_t revision() const { return revision_; }

private:
    friend class ReminderQueue;
    std::vector<plist::Value>& touched() {
        revision_ = nextRevision_.fetch_add(1, std::memory_order_relaxed) + 1;
        return values_;
    }
    static inline std::atomic<std::uint64_t> nextRevision_{0};
    std::vector<plist::Value> values_;
    std::uint64_t revision_ = 0;
};

// One whole entry, the value of every field at one index.
struct ReminderEntry {
    plist::Value importedUID = "";
    plist::Value dateTimeCreated;
    plist::Value dateTimeFired = kDistantPast;
    plist::Value dateTimeModified;
    plist::Value recent = false;
    plist::Value uuid;
    plist::Value dueDate;
    plist::Value type = "regular";
    plist::Value interval = blankInterval();
    plist::Value description = "";
    plist::Value rtf = plist::Data{};
    plist::Value sendEmail = false;
    plist::Value sendSMS = false;
    plist::Value task = blankTask();
    plist::Value extra = blankExtra();
    plist::Value offset = blankOffset();

    plist::Value& field(Field f);
    const plist::Value& field(Field f) const;
};

// An entry as the user creates it: created and modified now, never fired, not recent, a new identity,
// due now until the caller says otherwise, no options.
ReminderEntry newReminderEntry(plist::Date now);

// The reminder queue: sixteen parallel arrays, entry i being index i of each. Every structural change
// (append, remove, exchange, reorder, clear) is made here, on all sixteen arrays together.
class ReminderQueue {
public:
    EntryArray importedUIDs;
    EntryArray reminderDateTimeCreated;
    EntryArray reminderDateTimeFired;
    EntryArray reminderDateTimeModified;
    EntryArray reminderRecent;
    EntryArray reminderUUID;
    EntryArray reminderQueue;
    EntryArray reminderTypes;
    EntryArray reminderIntervals;
    EntryArray reminderDescriptions;
    EntryArray reminderRTFs;
    EntryArray reminderSendEmail;
    EntryArray reminderSendSMS;
    EntryArray reminderTasks;
    EntryArray reminderExtras;
    EntryArray reminderOffsets;

    // At most 10 recently created or edited texts, oldest first; not part of the entries.
    plist::Array recentReminders;

    EntryArray& array(Field f);
    const EntryArray& array(Field f) const;

    // The number of entries: the number of due dates decides.
    std::size_t size() const { return reminderQueue.size(); }
    bool empty() const { return reminderQueue.empty(); }
    // True when all sixteen arrays have the same length.
    bool inStep() const;

    // Puts a stored array in place as loaded (any length); syncArrays brings it in step.
    void loadArray(Field f, plist::Array values);

    void append(const ReminderEntry& entry);
    // Puts the entry at index (0 to size()), the later entries moving up one. Throws std::out_of_range
    // and changes nothing when the arrays are not in step or index is beyond the end.
    void insert(std::size_t index, const ReminderEntry& entry);
    // Throw std::out_of_range (and change nothing) when an index is outside any of the arrays.
    ReminderEntry entry(std::size_t index) const;
    void remove(std::size_t index);
    void exchange(std::size_t a, std::size_t b);
    // Afterwards entry k is the entry that stood at order[k]. Throws std::invalid_argument, changing
    // nothing, unless order is a permutation of the indices and the arrays are in step.
    void reorder(std::span<const std::size_t> order);
    void clear();

    // The index of the entry with this identity, looked up afresh (indices go stale across questions).
    std::optional<std::size_t> indexOfUUID(std::string_view uuid) const;
    bool isRepeatingReminder(std::int64_t index) const;

    // Brings every array to the number of due dates, replaces values of older versions, fills the
    // email and SMS flags from the settings, and replaces each damaged element (not of its array's
    // kind) by its blank value with a log line. Faults are logged and end the repair.
    void syncArrays(const services::Clock& clock, const services::PreferencesStore& prefs,
                    services::Log& log);
    // Makes importedUIDs exactly as long as the queue ("" for the new elements).
    void syncImportedUIDs();

    // Appends {"full_description", "description" (shortened to 40), "type": 0}; keeps the newest 10.
    void addRecentReminder(const std::string& text);

private:
    void resizeTo(EntryArray& array, std::size_t n, const plist::Value& fill);
};

// Text lengths count UTF-16 code units, as the stored format and the Mac do.
std::size_t utf16Length(std::string_view utf8);
// The text, or its first maxUnits UTF-16 units followed by "..." when longer; a surrogate pair is never
// cut (the cut moves before it).
std::string shortenedText(std::string_view utf8, std::size_t maxUnits);

} // namespace store
