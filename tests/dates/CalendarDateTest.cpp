/*
 * Checks the date type that carries its own time zone: reading fields, building from wall-clock
 * values, comparing, describing and rejecting bad zones. The zone affects only how fields and text
 * are derived, while equality and ordering look at the instant alone. Expected instants are
 * written as seconds since 1970, so construction is tested without relying on the field getters.
 */
#include "dates/CalendarDate.h"

#include "DatesTestSupport.h"
#include "dates/CalendarArithmetic.h"

#include <gtest/gtest.h>

namespace {

using namespace dates;
using dates_test::Wall;

struct FieldsCase {
    const char* zone;
    int year, month, day, dayOfWeek, hour, minute, second;
};

TEST(CalendarDate, ReadsFieldsInItsOwnZone) {
    // One instant: 3 March 2025 21:05:09 in New York.
    const PlainDate instant = CalendarDate::dateWithYear(2025, 3, 3, 21, 5, 9, "America/New_York");
    // At this instant it is 02:05:09 on 4 March in UTC, so the rows fall on both sides of
    // midnight. Honolulu and Kiritimati show the same clock time one day apart, and Kolkata's
    // half-hour offset changes the minute as well. Weekdays count from Sunday as 0, which makes
    // Monday 3 March 1.
    const FieldsCase cases[] = {
        {"America/New_York", 2025, 3, 3, 1, 21, 5, 9},   {"Europe/Berlin", 2025, 3, 4, 2, 3, 5, 9},
        {"Pacific/Honolulu", 2025, 3, 3, 1, 16, 5, 9},   {"Asia/Kolkata", 2025, 3, 4, 2, 7, 35, 9},
        {"Pacific/Kiritimati", 2025, 3, 4, 2, 16, 5, 9},
    };
    for (const auto& c : cases) {
        const CalendarDate date(instant, c.zone);
        EXPECT_EQ(date.timeZone(), c.zone);
        EXPECT_EQ(date.yearOfCommonEra(), c.year) << c.zone;
        EXPECT_EQ(date.monthOfYear(), c.month) << c.zone;
        EXPECT_EQ(date.dayOfMonth(), c.day) << c.zone;
        EXPECT_EQ(date.dayOfWeek(), c.dayOfWeek) << c.zone;
        EXPECT_EQ(date.hourOfDay(), c.hour) << c.zone;
        EXPECT_EQ(date.minuteOfHour(), c.minute) << c.zone;
        EXPECT_EQ(date.secondOfMinute(), c.second) << c.zone;
    }
    EXPECT_EQ(CalendarDate::dateWithYear(2025, 3, 2, 12, 0, 0, "UTC").dayOfWeek(), 0); // a Sunday
}

TEST(CalendarDate, MakesWallClockTimesAcrossDaylightSavingChanges) {
    struct Case {
        const char* name;
        Wall wall;
        double since1970;
    };
    // On 9 March 2025 New York has no 02:30; the expected instant is 07:30 UTC, which reads 03:30
    // summer time there. On 2 November 01:30 occurs twice, at 05:30 and 06:30 UTC, and the second
    // is expected. Month 13 of 2024 is January 2025, hence the same number as in the first row.
    const Case cases[] = {
        {"standard time", {2025, 1, 15, 9, 0, 0}, 1736949600},
        {"summer time", {2025, 7, 15, 9, 0, 0}, 1752584400},
        {"skipped 02:30 falls after the change", {2025, 3, 9, 2, 30, 0}, 1741505400},
        {"repeated 01:30 is the later one", {2025, 11, 2, 1, 30, 0}, 1762065000},
        {"month 13 carries over", {2024, 13, 15, 9, 0, 0}, 1736949600},
    };
    for (const auto& c : cases) {
        const auto& w = c.wall;
        const CalendarDate date = CalendarDate::dateWithYear(w.year, w.month, w.day, w.hour, w.minute,
                                                             w.second, "America/New_York");
        EXPECT_EQ(date.timeIntervalSince1970(), c.since1970) << c.name;
    }
}

TEST(CalendarDate, ConvertsAndComparesLikeAPlainDate) {
    // A fraction of .25 is exact in binary, so moving between the 1970 and 2001 epochs loses
    // nothing and exact comparison is sound.
    const CalendarDate a = CalendarDate::dateWithTimeIntervalSince1970(1741053900.25, "Europe/Berlin");
    const CalendarDate b = CalendarDate::dateWithTimeIntervalSince1970(1741053900.25, "America/New_York");
    EXPECT_EQ(a.timeIntervalSince1970(), 1741053900.25);
    EXPECT_EQ(a.timeIntervalSinceReferenceDate(), 1741053900.25 - secondsFrom1970To2001);
    EXPECT_EQ(a, b); // same instant, different zones
    EXPECT_LT(a, CalendarDate::dateWithTimeIntervalSinceReferenceDate(a.timeIntervalSinceReferenceDate() + 1,
                                                                      "UTC"));
    EXPECT_GT(a, distantPast);
    // Comparisons with a plain date have to work with the CalendarDate on either side of the
    // operator.
    EXPECT_TRUE(a == a.date());
    EXPECT_TRUE(distantPast < a);

    // Stands where a plain date is expected; arithmetic happens in the given locality, not its zone.
    const PlainDate next = dateByIncrementingYears(b, 0, 0, 1, 0, 0, 0, dates_test::newYork);
    // Measured from a, which is the same instant as b. New York has no offset change between 3 and
    // 4 March 2025, so the calendar day is exactly 86400 s.
    EXPECT_EQ(timeIntervalSince(next, a), 86400.0);
}

TEST(CalendarDate, DescribesItselfInItsOwnZone) {
    const CalendarDate date = CalendarDate::dateWithYear(2025, 3, 3, 21, 5, 0, "America/New_York");
    EXPECT_EQ(date.descriptionWithCalendarFormat("%A, %B %d, %Y %I:%M %p", "en_US"),
              "Monday, March 03, 2025 09:05 PM");
    // Rewrapping the date keeps the instant and changes the zone, so Monday evening becomes
    // Tuesday 03:05. The locale is passed separately and decides only the language.
    EXPECT_EQ(CalendarDate(date, "Europe/Berlin").descriptionWithCalendarFormat("%A %I:%M %p", "de_DE"),
              "Dienstag 03:05 AM");
}

TEST(CalendarDate, RefusesAnUnknownZone) {
    EXPECT_THROW(CalendarDate(PlainDate{0}, "Mars/Olympus_Mons"), DateError);
    EXPECT_THROW(CalendarDate::dateWithYear(2025, 1, 1, 0, 0, 0, "Etc/Unknown"), DateError);
    EXPECT_THROW(checkTimeZoneId("europe/nowhere"), DateError);
    EXPECT_NO_THROW(checkTimeZoneId("Europe/Berlin"));
}

} // namespace
