/*
 * Works out when an entry fires, where a repeating entry goes next and whether a restriction
 * permits the present moment. nextOccurrence takes one step from the due date, measures its
 * length, jumps most of a long gap if it can, and walks the remainder. Stored numbers pass through
 * element, which rejects values that do not fit an int, so damaged data ends in an exception
 * instead of a wrong date.
 */
#include "scheduling/Recurrence.h"

#include "dates/CalendarArithmetic.h"
#include "dates/CalendarDate.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace scheduling {

namespace {

// Steps beyond this many are a damaged entry, not a missed one (a monthly step runs out after 8,000
// years; finer steps without months jump ahead instead of walking).
constexpr int kMaxSteps = 100000;

// asInteger yields 64 bits while the date arithmetic takes int, so the range is checked before
// narrowing. A list that is too short throws from at().
int element(const plist::Value& array, std::size_t index, const char* what) {
    const std::int64_t v = array.asArray().at(index).asInteger();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw RecurrenceError(std::string(what) + " element out of range: " + std::to_string(v));
    return static_cast<int>(v);
}

struct Step {
    int months, days, hours, minutes;
};

Step readInterval(const plist::Value& interval) {
    Step s{element(interval, 0, "interval"), element(interval, 1, "interval"),
           element(interval, 2, "interval"), element(interval, 3, "interval")};
    // An interval of all zeros passes this check; nextOccurrence rejects it once the first step
    // turns out to have no length.
    if (s.months < 0 || s.days < 0 || s.hours < 0 || s.minutes < 0)
        throw RecurrenceError("a repeat interval with a negative part does not move forward");
    return s;
}

// Multiplies each part by `times` in 64 bits and adds everything in one calendar operation.
// Testing the upper bound is enough because readInterval has excluded negative parts.
dates::PlainDate add(dates::PlainDate d, const Step& s, std::int64_t times, const dates::Locality& locality) {
    auto scaled = [&](int part) {
        const std::int64_t v = part * times;
        if (v > std::numeric_limits<int>::max())
            throw RecurrenceError("repeat interval too large");
        return static_cast<int>(v);
    };
    return dates::dateByIncrementingYears(d, 0, scaled(s.months), scaled(s.days), scaled(s.hours),
                                          scaled(s.minutes), 0, locality);
}

// Without months a step has a near-constant length, so long gaps (years of a minute step) are crossed
// in one addition that lands a step or two short of now; the walk does the rest.
dates::PlainDate jumpTowards(dates::PlainDate next, const Step& s, double stepSeconds, dates::PlainDate now,
                             const dates::Locality& locality) {
    if (s.months != 0)
        return next;
    // With a 60-second step and now 86,400 seconds ahead, this gives 1440 - 2 = 1438 steps,
    // leaving two minutes for the walk. When next is already ahead of now the count is negative,
    // and next is returned unchanged.
    const double steps = std::floor((now.secondsSince2001 - next.secondsSince2001) / stepSeconds) - 2;
    if (steps < 16)
        return next;
    return add(next, s, static_cast<std::int64_t>(steps), locality);
}

} // namespace

// An offset of [1, 2, 30] moves a due time of 10 May 09:00 back to 9 May 06:30; all zeros leave it
// as it is.
dates::PlainDate firingTime(dates::PlainDate due, const plist::Value& offset,
                            const dates::Locality& locality) {
    const int days = element(offset, 0, "offset");
    const int hours = element(offset, 1, "offset");
    const int minutes = element(offset, 2, "offset");
    return dates::dateByIncrementingYears(due, 0, 0, -days, -hours, -minutes, 0, locality);
}

// For a daily entry due 1 January 09:00 and now 5 January 10:00, the first step gives 2 January.
// The gap is too short for a jump, so the walk passes the 3rd, 4th and 5th and returns 6 January
// 09:00.
dates::PlainDate nextOccurrence(dates::PlainDate due, const plist::Value& interval,
                                const plist::Value& offset, dates::PlainDate now,
                                const dates::Locality& locality) {
    const Step s = readInterval(interval);
    dates::PlainDate next = add(due, s, 1, locality);
    const double stepSeconds = next.secondsSince2001 - due.secondsSince2001;
    // Written as a negation so that a NaN difference is rejected along with zero and negative
    // ones.
    if (!(stepSeconds > 0))
        throw RecurrenceError("a repeat interval that does not move the due date forward");
    // The offset reaches over a whole step: keep going until the next firing lies ahead.
    const bool offsetCoversStep = firingTime(next, offset, locality) <= due;
    // An occurrence exactly at now is accepted, but a firing time exactly at now is not. Take a
    // daily entry with a two-day offset, due Monday 09:00, with now at Sunday 09:05: Tuesday's
    // firing time was Sunday 09:00, so the result is Wednesday.
    auto behind = [&](dates::PlainDate d) {
        return d < now || (offsetCoversStep && firingTime(d, offset, locality) <= now);
    };
    if (behind(next))
        next = jumpTowards(next, s, stepSeconds, now, locality);
    for (int steps = 0; behind(next); ++steps) {
        if (steps >= kMaxSteps)
            throw RecurrenceError("the next occurrence is too many repeat intervals away");
        // Progress is tested on each step, since calendar arithmetic need not give every step the
        // length of the first.
        const dates::PlainDate after = add(next, s, 1, locality);
        if (!(after > next))
            throw RecurrenceError("a repeat interval that does not move the due date forward");
        next = after;
    }
    return next;
}

bool extraAllows(const plist::Value& extra, dates::PlainDate now, const dates::Locality& locality) {
    const plist::Dictionary& dict = extra.asDictionary();
    const plist::Array& days = dict.at("days").asArray();
    const plist::Value& times = dict.at("times");
    if (days.size() < 7)
        throw std::out_of_range("the restriction's days hold fewer than seven elements");
    // The times are read before the weekday is tested, so a damaged window throws even on a day
    // that is switched off.
    const int startHour = element(times, 0, "times");
    const int startMinute = element(times, 1, "times");
    const int endHour = element(times, 2, "times");
    const int endMinute = element(times, 3, "times");

    const std::string zone = locality.timeZoneId.empty() ? dates::userTimeZoneId() : locality.timeZoneId;
    const dates::CalendarDate today(now, zone);
    if (!days.at(static_cast<std::size_t>(today.dayOfWeek())).asBool())
        return false;
    // Both limits are built on today's date in the same zone as the weekday, so they can be
    // compared with now as plain moments.
    const auto at = [&](int hour, int minute) {
        return dates::CalendarDate::dateWithYear(today.yearOfCommonEra(), today.monthOfYear(),
                                                 today.dayOfMonth(), hour, minute, 0, zone)
            .date();
    };
    const dates::PlainDate start = at(startHour, startMinute);
    const dates::PlainDate end = at(endHour, endMinute);
    // Equal limits mean no time limit, only the weekday rule. With [9, 0, 17, 0] noon is allowed,
    // but exactly 09:00 or 17:00 is not.
    if (start == end)
        return true;
    return now > start && now < end;
}

} // namespace scheduling
