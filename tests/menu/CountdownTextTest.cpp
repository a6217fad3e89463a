/*
 * Pins the two text forms of the distance between a date and now: the long countdown to a due date
 * and the short "ago" form. Both tables are measured from the fixed kNow in New York time, so the
 * results do not depend on the clock or zone of the machine.
 */
#include "menu/CountdownText.h"

#include "MenuTestSupport.h"

#include <gtest/gtest.h>

namespace {

using menu_test::at;
using menu_test::kNewYork;
using menu_test::kNow;

struct Case {
    const char* name;
    dates::PlainDate due;
    const char* expected;
};

TEST(CountdownText, UntilTheDueDateInItsLargestUnitsAlwaysPlural) {
    // Units start at the largest that is not zero, and the ones below it stay even at zero. The
    // "months" case crosses the start of daylight saving time: 3 April 21:05 is one full month on
    // the wall clock, leaving 1 hour and 1 second.
    const Case cases[] = {
        {"a day and a bit", at(2025, 3, 4, 21, 10, 3), "1 days, 0 hours, 5 minutes, 3 seconds"},
        {"years and months", at(2027, 6, 3, 21, 5, 0),
         "2 years, 3 months, 0 days, 0 hours, 0 minutes, 0 seconds"},
        {"months", at(2025, 4, 3, 22, 5, 1), "1 months, 0 days, 1 hours, 0 minutes, 1 seconds"},
        {"hours", at(2025, 3, 3, 23, 6, 0), "2 hours, 1 minutes, 0 seconds"},
        {"minutes", at(2025, 3, 3, 22, 2, 0), "57 minutes, 0 seconds"},
        {"seconds", at(2025, 3, 3, 21, 5, 59), "59 seconds"},
        {"this very second", kNow, "Expired"},
        {"a second ago", at(2025, 3, 3, 21, 4, 59), "Expired"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu::countdownText(dates::calendarDifferenceSinceDate(c.due, kNow, kNewYork)), c.expected)
            << c.name;
}

TEST(CountdownText, TimeSinceADateDropsLowerUnits) {
    // The letter m is used for months and for minutes; its neighbours tell which: "1 m, 9 d"
    // against "2 h, 10 m".
    const Case cases[] = {
        {"ten seconds ago", at(2025, 3, 3, 21, 4, 50), "now"},
        {"now", kNow, "now"},
        {"three minutes ago", at(2025, 3, 3, 21, 2, 0), "3 m ago"},
        {"three minutes and 59 seconds ago", at(2025, 3, 3, 21, 1, 1), "3 m ago"},
        {"two hours ten minutes ago", at(2025, 3, 3, 18, 55, 0), "2 h, 10 m ago"},
        {"days", at(2025, 2, 27, 20, 0, 0), "4 d, 1 h, 5 m ago"},
        // Counted backwards: one month to 3 February, then 9 days.
        {"a month and nine days ago", at(2025, 1, 25, 21, 5, 0), "1 m, 9 d, 0 h ago"},
        {"years", at(2023, 1, 1, 21, 5, 0), "2 y, 2 m, 2 d ago"},
        {"in the future, taken absolutely", at(2025, 3, 3, 23, 15, 0), "2 h, 10 m ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu::countDownStringFromDate(c.due, kNow, kNewYork), c.expected) << c.name;
}

} // namespace
