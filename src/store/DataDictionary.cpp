/*
 * Turns the reminder queue into one dictionary of parallel arrays and back. On the way in, the
 * dictionary is first checked completely, then loaded into a separate queue, and only then moved
 * over the live one, so a refused dictionary changes nothing. Position i in each array belongs to
 * the same reminder, and both directions keep that true.
 */
#include "store/DataDictionary.h"

#include "platform/services/Log.h"
#include "store/ElementCheck.h"
#include "store/ReminderQueue.h"

#include <exception>
#include <stdexcept>

namespace store {

namespace {

constexpr const char* kNotADate = "Huh? Don't have an NSDate or NSCalendarDate?";

} // namespace

plist::Dictionary buildDataDictionary(const ReminderQueue& queue, services::Log& log) {
    if (!queue.inStep())
        throw std::runtime_error("getDataDictionary - the queue's arrays are not in step");
    // An entry whose due date is not a date is left out whole, so the arrays stay in step.
    std::vector<std::size_t> kept;
    kept.reserve(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (queue.reminderQueue[i].isDate())
            kept.push_back(i);
        else
            log.line(kNotADate);
    }
    plist::Dictionary dict;
    // Each array takes the same kept positions: if only the second of three due dates is no date,
    // elements 0 and 2 are copied from every field.
    for (Field f : kAllFields) {
        const EntryArray& from = queue.array(f);
        plist::Array values;
        values.reserve(kept.size());
        for (std::size_t i : kept)
            values.push_back(from[i]);
        dict.set(std::string(fieldName(f)), std::move(values));
    }
    return dict;
}

// Nothing returned means a failure; an empty queue still gives a dictionary, with empty arrays.
std::optional<plist::Dictionary> getDataDictionary(const ReminderQueue& queue, services::Log& log) {
    try {
        return buildDataDictionary(queue, log);
    } catch (const std::exception& e) {
        log.line(e.what());
        return std::nullopt;
    }
}

std::optional<std::string> findDataDictionaryProblem(const plist::Value& root) {
    if (!root.isDictionary())
        return "data dictionary: the root object is a " + std::string(plist::typeName(root.type())) +
               ", not a dictionary";
    const plist::Dictionary& dict = root.asDictionary();
    // This pass must come first: it proves that each key is there and holds an array, which the
    // at() and asArray() calls below rely on.
    for (Field f : kAllFields) {
        const plist::Value* v = dict.find(fieldName(f));
        if (!v)
            return "data dictionary: the key \"" + std::string(fieldName(f)) + "\" is missing";
        if (!v->isArray())
            return "data dictionary: \"" + std::string(fieldName(f)) + "\" is a " +
                   std::string(plist::typeName(v->type())) + ", not an array";
    }
    // The due dates set the number of entries. With 3 of them, an array of 2 is refused, while one
    // of 5 passes and its last two elements are ignored.
    const plist::Array& due = dict.at(fieldName(Field::reminderQueue)).asArray();
    for (Field f : kAllFields) {
        const std::size_t length = dict.at(fieldName(f)).asArray().size();
        if (length < due.size())
            return "data dictionary: \"" + std::string(fieldName(f)) + "\" has " + std::to_string(length) +
                   " elements, fewer than the " + std::to_string(due.size()) + " due dates";
    }
    // Only the elements that are read; those beyond the number of due dates are ignored.
    for (Field f : kAllFields) {
        const plist::Array& values = dict.at(fieldName(f)).asArray();
        for (std::size_t i = 0; i < due.size(); ++i)
            if (auto problem = elementProblem(f, values[i]))
                return "data dictionary: " + problem->describe(i);
    }
    return std::nullopt;
}

bool setDataWithDataDictionary(ReminderQueue& queue, const plist::Value& root, services::Log& log) {
    try {
        if (auto problem = findDataDictionaryProblem(root)) {
            log.line(*problem + "; the queue is unchanged");
            return false;
        }
        const plist::Dictionary& dict = root.asDictionary();
        const std::size_t n = dict.at(fieldName(Field::reminderQueue)).asArray().size();
        // Built aside and swapped in, so the queue is never seen half-filled.
        ReminderQueue fresh;
        for (Field f : kAllFields) {
            const plist::Array& from = dict.at(fieldName(f)).asArray();
            // Cutting at n is in range because the check refused any array shorter than the due
            // dates.
            fresh.loadArray(f, plist::Array(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n)));
        }
        // Moved only after all arrays are loaded, so an exception while loading leaves the live
        // queue with its recent list.
        fresh.recentReminders = std::move(queue.recentReminders);
        queue = std::move(fresh);
        log.line("setDataWithDataDictionary - " + std::to_string(n) + " items");
        return true;
    } catch (const std::exception& e) {
        log.line(e.what());
        return false;
    }
}

} // namespace store
