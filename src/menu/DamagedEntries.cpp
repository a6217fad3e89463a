#include "menu/DamagedEntries.h"

#include "i18n/Translate.h"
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

// Each cause in its two forms (the English is the catalog's key and the log's text): the field cannot be
// read as its kind, or the entry has no such field.
struct Cause {
    const char* wrong;
    const char* missing;
};

// TRANSLATORS: why a reminder in the tray menu is shown as damaged
constexpr Cause kText{i18n::noop("its text is not a string"), i18n::noop("its text is missing")};
constexpr Cause kDue{i18n::noop("its due date is not a date"), i18n::noop("its due date is missing")};
constexpr Cause kCreated{i18n::noop("its creation date is not a date"),
                         i18n::noop("its creation date is missing")};
constexpr Cause kFired{i18n::noop("its last firing date is not a date"),
                       i18n::noop("its last firing date is missing")};
constexpr Cause kOffset{i18n::noop("its offset is not three numbers"), i18n::noop("its offset is missing")};
constexpr Cause kInterval{i18n::noop("its repeat interval is not four numbers"),
                          i18n::noop("its repeat interval is missing")};

} // namespace

std::string shownDamage(const std::string& cause) {
    for (const Cause& known : {kText, kDue, kCreated, kFired, kOffset, kInterval})
        for (const char* text : {known.wrong, known.missing})
            if (cause == text)
                return i18n::translated(text);
    return cause;
}

std::vector<std::string> entryDamage(const store::ReminderQueue& queue, std::size_t index) {
    std::vector<std::string> causes;
    auto check = [&](const store::EntryArray& array, bool (*readable)(const plist::Value&),
                     const Cause& cause) {
        const plist::Value* value = field(array, index);
        if (value == nullptr)
            causes.emplace_back(cause.missing);
        else if (!readable(*value))
            causes.emplace_back(cause.wrong);
    };
    check(
        queue.reminderDescriptions, [](const plist::Value& v) { return v.isString(); }, kText);
    check(
        queue.reminderQueue, [](const plist::Value& v) { return v.isDate(); }, kDue);
    check(
        queue.reminderDateTimeCreated, [](const plist::Value& v) { return v.isDate(); }, kCreated);
    check(
        queue.reminderDateTimeFired, [](const plist::Value& v) { return v.isDate(); }, kFired);
    check(
        queue.reminderOffsets, [](const plist::Value& v) { return numbers(v, 3); }, kOffset);
    // A blank interval (the entry does not repeat) is never read.
    check(
        queue.reminderIntervals,
        [](const plist::Value& v) { return v == store::blankInterval() || numbers(v, 4); }, kInterval);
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
