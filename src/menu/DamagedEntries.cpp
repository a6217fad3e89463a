#include "menu/DamagedEntries.h"

#include "platform/services/Log.h"
#include "store/ReminderQueue.h"

namespace menu {

namespace {

bool numbers(const plist::Value& value, std::size_t count) {
    if (!value.isArray() || value.asArray().size() < count)
        return false;
    for (std::size_t k = 0; k < count; ++k)
        if (!value.asArray()[k].isNumber())
            return false;
    return true;
}

// The field of entry index, or nothing when its array is too short.
const plist::Value* field(const store::EntryArray& array, std::size_t index) {
    return index < array.size() ? &array[index] : nullptr;
}

} // namespace

std::vector<std::string> entryDamage(const store::ReminderQueue& queue, std::size_t index) {
    std::vector<std::string> causes;
    auto check = [&](const store::EntryArray& array, bool (*readable)(const plist::Value&),
                     const char* cause) {
        const plist::Value* value = field(array, index);
        if (value == nullptr)
            causes.push_back(std::string(cause) + " is missing");
        else if (!readable(*value))
            causes.emplace_back(cause);
    };
    check(
        queue.reminderDescriptions, [](const plist::Value& v) { return v.isString(); },
        "its text is not a string");
    check(
        queue.reminderQueue, [](const plist::Value& v) { return v.isDate(); }, "its due date is not a date");
    check(
        queue.reminderDateTimeCreated, [](const plist::Value& v) { return v.isDate(); },
        "its creation date is not a date");
    check(
        queue.reminderDateTimeFired, [](const plist::Value& v) { return v.isDate(); },
        "its last firing date is not a date");
    check(
        queue.reminderOffsets, [](const plist::Value& v) { return numbers(v, 3); },
        "its offset is not three numbers");
    // A blank interval (the entry does not repeat) is never read.
    check(
        queue.reminderIntervals,
        [](const plist::Value& v) { return v == store::blankInterval() || numbers(v, 4); },
        "its repeat interval is not four numbers");
    return causes;
}

void DamageLog::report(services::Log& log, const std::string& entryKey, std::size_t index,
                       const std::string& cause) {
    std::string key = entryKey + '\n' + cause;
    if (!reported_.contains(key) && !current_.contains(key))
        log.line("Status menu: entry " + std::to_string(index + 1) + " is shown as damaged: " + cause);
    current_.insert(std::move(key));
}

} // namespace menu
