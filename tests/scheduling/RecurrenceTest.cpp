/*
 * Checks the date arithmetic behind repeating and restricted reminders, without a queue or fakes.
 * nextOccurrence finds the due date that follows a firing, firingTime takes the notice period off
 * a due date, and extraAllows decides whether a moment falls on an allowed day and within the
 * allowed hours. The current time and the zone are passed in as arguments, so the results do not
 * depend on when or where the tests run. Damaged values are expected to throw instead of giving a
 * date or an answer.
 */
#include "scheduling/Recurrence.h"

#include "SchedulingTestSupport.h"
#include "store/ReminderQueue.h"

#include <gtest/gtest.h>

using namespace scheduling_testing;
using scheduling::extraAllows;
using scheduling::firingTime;
using scheduling::nextOccurrence;

namespace {

struct NextCase {
    const char* name;
    plist::Date due;
    plist::Value interval;
    plist::Value offset;
    plist::Date now;
    plist::Date expected;
};

// The result is the old due date plus whole steps, never now plus a step: 09:00 missed until 14:00
// stays at 09:00. Months clamp to the last day and go on from there, so the 31st becomes 29
// February and then 29 March. Berlin loses an hour on 31 March 2024, so adding 24 hours to 09:00
// on the 30th would give 10:00. The ten-year case has 3,652 days of 1,440 steps to pass, over five
// million.
TEST(NextOccurrence, LandsOnTheGridOfTheOldDueDate) {
    // In the case of the long offset, a due date of 2 January 12:00 less one day is exactly now, 1
    // January 12:00, so the answer is 12:01. With the offset equal to the step, the 3rd at 09:00
    // gives a firing time on the 2nd, a day ahead of now.
    const NextCase cases[] = {
        // 2024-01-01 was a Monday.
        {"daily missed Monday to Thursday", at(2024, 1, 1, 9, 0), interval(0, 1, 0, 0), offset(0, 0, 0),
         at(2024, 1, 4, 14, 0), at(2024, 1, 5, 9, 0)},
        {"hourly fired on time", at(2024, 1, 1, 10, 15), interval(0, 0, 1, 0), offset(0, 0, 0),
         at(2024, 1, 1, 10, 15), at(2024, 1, 1, 11, 15)},
        {"monthly from the 31st clamps", at(2024, 1, 31, 9, 0), interval(1, 0, 0, 0), offset(0, 0, 0),
         at(2024, 1, 31, 9, 0), at(2024, 2, 29, 9, 0)},
        {"monthly goes on from the clamped day", at(2024, 2, 29, 9, 0), interval(1, 0, 0, 0), offset(0, 0, 0),
         at(2024, 2, 29, 9, 0), at(2024, 3, 29, 9, 0)},
        {"weekly with a day's notice", at(2024, 1, 8, 9, 0), interval(0, 7, 0, 0), offset(1, 0, 0),
         at(2024, 1, 7, 9, 0), at(2024, 1, 15, 9, 0)},
        {"equal to now is not behind", at(2024, 1, 1, 9, 0), interval(0, 0, 0, 30), offset(0, 0, 0),
         at(2024, 1, 1, 9, 30), at(2024, 1, 1, 9, 30)},
        {"daily keeps its wall time across DST", at(2024, 3, 30, 9, 0), interval(0, 1, 0, 0), offset(0, 0, 0),
         at(2024, 3, 30, 9, 0), at(2024, 3, 31, 9, 0)},
        {"a minute step missed for ten years jumps", at(2014, 1, 1, 9, 0, 0), interval(0, 0, 0, 1),
         offset(0, 0, 0), at(2024, 1, 1, 9, 0, 30), at(2024, 1, 1, 9, 1, 0)},
        // The offset reaches over the step: without the guard this fires 1,440 times in a row.
        {"offset longer than the step", at(2024, 1, 2, 9, 0), interval(0, 0, 0, 1), offset(1, 0, 0),
         at(2024, 1, 1, 12, 0), at(2024, 1, 2, 12, 1)},
        {"offset equal to the step", at(2024, 1, 2, 9, 0), interval(0, 1, 0, 0), offset(1, 0, 0),
         at(2024, 1, 1, 9, 0), at(2024, 1, 3, 9, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextOccurrence(c.due, c.interval, c.offset, c.now, kBerlin), c.expected);
    }
}

// A step that is zero or negative would never get past now. The blank interval throws as well, so
// a caller has to find out first whether an entry repeats. The last value has the right shape, but
// 2^40 minutes is about two million years.
TEST(NextOccurrence, RefusesStepsThatDoNotMoveForward) {
    const plist::Value damaged[] = {interval(0, -1, 0, 0),  interval(0, 0, 0, -5),
                                    store::blankInterval(), plist::Array{0, 1},
                                    plist::Value("1 Day"),  plist::Array{0, 0, 0, 1LL << 40}};
    for (const auto& iv : damaged)
        EXPECT_ANY_THROW(
            nextOccurrence(at(2024, 1, 1, 9, 0), iv, offset(0, 0, 0), at(2024, 1, 2, 9, 0), kBerlin));
}

// The offset counts days, hours and minutes: 09:00 less 15 minutes is 08:45, and a blank offset
// leaves the date alone. An array of two numbers is refused, not padded.
TEST(FiringTime, MovesBackByTheOffset) {
    const plist::Date due = at(2024, 1, 10, 9, 0);
    EXPECT_EQ(firingTime(due, offset(0, 0, 15), kBerlin), at(2024, 1, 10, 8, 45));
    EXPECT_EQ(firingTime(due, offset(1, 0, 0), kBerlin), at(2024, 1, 9, 9, 0));
    EXPECT_EQ(firingTime(due, store::blankOffset(), kBerlin), due);
    EXPECT_ANY_THROW(firingTime(due, plist::Array{0, 0}, kBerlin));
}

// The time must lie strictly between start and end, so both ends are refused to the second. A
// window from 22:00 to 6:00 therefore never opens: 23:00 is not before 6:00, and 3:00 is not after
// 22:00. Equal start and end lift the limit on hours, but the day must still match.
TEST(ExtraAllows, WeekdaysAndStrictWindow) {
    const auto weekdays = extra({false, true, true, true, true, true, false}, 9, 0, 17, 0);
    const auto overnight = extra({true, true, true, true, true, true, true}, 22, 0, 6, 0);
    const auto noDays = extra({false, false, false, false, false, false, false}, 0, 0, 0, 0);
    const auto mondaysAnyTime = extra({false, true, false, false, false, false, false}, 8, 0, 8, 0);
    struct Case {
        const char* name;
        // Refers to one of the values built above, which have to outlive the table.
        const plist::Value& extra;
        plist::Date now;
        bool allowed;
    } cases[] = {
        {"start itself", weekdays, at(2024, 1, 1, 9, 0, 0), false},
        {"a second after start", weekdays, at(2024, 1, 1, 9, 0, 1), true},
        {"end itself", weekdays, at(2024, 1, 1, 17, 0, 0), false},
        {"a second before end", weekdays, at(2024, 1, 1, 16, 59, 59), true},
        {"Saturday", weekdays, at(2024, 1, 6, 12, 0), false},
        {"overnight late", overnight, at(2024, 1, 1, 23, 0), false},
        {"overnight early", overnight, at(2024, 1, 1, 3, 0), false},
        {"no day at all", noDays, at(2024, 1, 1, 12, 0), false},
        {"equal start and end, right day", mondaysAnyTime, at(2024, 1, 1, 0, 0, 0), true},
        {"equal start and end, other day", mondaysAnyTime, at(2024, 1, 2, 12, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extraAllows(c.extra, c.now, kBerlin), c.allowed);
    }
}

// 1 January 2024 is a Monday, index 1, so the short list of days does hold the flag that is
// needed. It throws all the same, because all seven flags are required. The short times lack the
// end of the window.
TEST(ExtraAllows, ShortArraysCannotDecide) {
    const plist::Value shortDays =
        plist::Dictionary{{"days", plist::Array{true, true}}, {"times", plist::Array{0, 0, 0, 0}}};
    const plist::Value shortTimes = plist::Dictionary{
        {"days", plist::Array{true, true, true, true, true, true, true}}, {"times", plist::Array{9, 0}}};
    EXPECT_ANY_THROW(extraAllows(shortDays, at(2024, 1, 1, 12, 0), kBerlin));
    EXPECT_ANY_THROW(extraAllows(shortTimes, at(2024, 1, 1, 12, 0), kBerlin));
}

} // namespace
