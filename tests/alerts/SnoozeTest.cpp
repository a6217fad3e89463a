/*
 * Checks, from a table of Berlin wall-clock times, that the short snoozes add elapsed time while
 * "tomorrow morning" means 9:00 on the next calendar day.
 */
#include "alerts/Snooze.h"

#include "dates/CalendarDate.h"

#include <gtest/gtest.h>

namespace {

using alerts::Snooze;

const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

// Turns a Berlin clock time into an instant, so the table reads as clock times but the comparison
// is between moments.
plist::Date berlin(int year, int month, int day, int hour, int minute, int second = 0) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, kBerlin.timeZoneId)
        .date();
}

TEST(SnoozeDate, EachChoiceLandsWhereItsTitleSays) {
    struct Case {
        const char* what;
        Snooze which;
        plist::Date now;
        plist::Date expected;
    };
    // On 29 March clocks jump from 2:00 to 3:00, so an hour after 1:30 reads 3:30. In the night to
    // 25 October an hour repeats: 22:00 to 9:00 lasts 12 hours, not 11, so adding a fixed span
    // would miss 9:00.
    const Case cases[] = {
        {"five minutes", Snooze::fiveMinutes, berlin(2026, 3, 10, 14, 2, 30), berlin(2026, 3, 10, 14, 7, 30)},
        {"fifteen minutes past midnight", Snooze::fifteenMinutes, berlin(2026, 3, 10, 23, 50),
         berlin(2026, 3, 11, 0, 5)},
        {"an hour is elapsed time across the spring change", Snooze::oneHour, berlin(2026, 3, 29, 1, 30),
         berlin(2026, 3, 29, 3, 30)},
        {"tomorrow morning from the afternoon", Snooze::tomorrowMorning, berlin(2026, 3, 10, 14, 0),
         berlin(2026, 3, 11, 9, 0)},
        {"tomorrow morning just after midnight is the next day, not this morning", Snooze::tomorrowMorning,
         berlin(2026, 3, 11, 0, 10), berlin(2026, 3, 12, 9, 0)},
        {"the last day of the year", Snooze::tomorrowMorning, berlin(2026, 12, 31, 20, 0),
         berlin(2027, 1, 1, 9, 0)},
        {"the night of the autumn change keeps 9:00 by the clock", Snooze::tomorrowMorning,
         berlin(2026, 10, 24, 22, 0), berlin(2026, 10, 25, 9, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alerts::snoozeDate(c.which, c.now, kBerlin), c.expected) << c.what;
}

} // namespace
