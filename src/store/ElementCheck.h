#pragma once

#include "plist/Value.h"
#include "store/ReminderQueue.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

// What each of the sixteen arrays holds, element by element. Numbers may be booleans, integers or reals
// (stored files mix them freely); arrays of a fixed meaning must have exactly their length.

namespace store {

// The lengths of the fixed arrays: [days, hours, minutes] and [months, days, hours, minutes].
inline constexpr std::size_t kOffsetLength = 3;
inline constexpr std::size_t kIntervalLength = 4;

// True for an array of exactly `count` numbers of any kind. Inline and describing nothing, for the
// checks that run for every entry at every tick.
inline bool isArrayOfNumbers(const plist::Value& v, std::size_t count) {
    if (!v.isArray() || v.asArray().size() != count)
        return false;
    for (const plist::Value& e : v.asArray())
        if (!e.isNumber())
            return false;
    return true;
}

// Why a value cannot stand as an element of its array.
struct ElementProblem {
    Field field;
    std::string found;    // "a string", "an array of 2 elements", ...
    std::string expected; // "an array of three numbers", ...

    // "reminderOffsets[3] is an array of 2 elements, not an array of three numbers"
    std::string describe(std::size_t index) const;
};

// Nothing when the value is a sound element of the field's array. Values of older versions (an interval
// or task of "", an extra of {"nil": "nil"}) count as damaged here: the repair replaces them first.
std::optional<ElementProblem> elementProblem(Field field, const plist::Value& value);

// The first of these fields whose element of entry `index` is not sound. Throws std::out_of_range for an
// index outside one of the arrays.
std::optional<ElementProblem> entryProblem(const ReminderQueue& queue, std::size_t index,
                                           std::span<const Field> fields);

// What replaces a damaged element when the stored settings are loaded: the blank value of the option
// fields, a new identity, "" for texts, empty data, now for the creation and change dates, the distant
// past for the fired date, false for the recent mark and the flags (a damaged flag never starts sending
// mail). A due date has no blank value: nothing for reminderQueue.
std::optional<plist::Value> blankElement(Field field, plist::Date now);

} // namespace store
