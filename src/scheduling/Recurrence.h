#pragma once

#include "dates/Locality.h"
#include "dates/PlainDate.h"
#include "plist/Value.h"

#include <stdexcept>

// The rules of repetition, advance notice and the weekday/time-window restriction, as pure functions of
// the stored values and the current moment.

namespace scheduling {

// A stored value that cannot be used as it stands (a damaged file); the firing's boundary logs it.
class RecurrenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The moment an entry is due: its due date moved back by its offset value [days, hours, minutes].
// Throws plist::TypeError or std::out_of_range for an offset that is not three numbers.
dates::PlainDate firingTime(dates::PlainDate due, const plist::Value& offset,
                            const dates::Locality& locality);

// The first occurrence after `due`, in whole steps of the interval value [months, days, hours, minutes]
// from `due`, that is not earlier than now. When the offset reaches over a whole step (the next
// occurrence's firing time would not be after this one's due date), steps go on until the next firing
// time is after now, so such an entry fires once per step instead of at every tick.
// Throws RecurrenceError for an interval that does not move the date forward (negative or damaged), or
// that would need an unreasonable number of steps.
dates::PlainDate nextOccurrence(dates::PlainDate due, const plist::Value& interval,
                                const plist::Value& offset, dates::PlainDate now,
                                const dates::Locality& locality);

// Whether the extra value {"days": seven booleans from Sunday, "times": [h, m, h, m]} allows now: the
// weekday must be on, and when the window's start and end differ, now must lie strictly between them
// (today's date at those times). Throws for "days" shorter than seven or "times" shorter than four.
bool extraAllows(const plist::Value& extra, dates::PlainDate now, const dates::Locality& locality);

} // namespace scheduling
