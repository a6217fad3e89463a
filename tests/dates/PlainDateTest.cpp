/*
 * Checks the conversion between seconds since 1970 and seconds since 2001, arithmetic on the
 * stored seconds and the earliest date, comparing doubles for exact equality.
 */
#include "dates/PlainDate.h"

#include "DatesTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace dates;

TEST(PlainDate, ConvertsToAndFrom1970WithoutLosingTheFraction) {
    struct Case {
        double since1970;
        double since2001;
    };
    // The two epochs lie 978307200 seconds apart, so 978307200.5 since 1970 becomes 0.5 since
    // 2001. Fractions such as .25 and .5 are exact in binary but .7 is not, so its expected value
    // is computed by the same subtraction instead of being written as a rounded literal.
    const Case cases[] = {
        {0.0, -978307200.0},
        {978307200.5, 0.5},
        {1741053900.25, 762746700.25},
        {-0.75, -978307200.75},
        {1741053900.7, 1741053900.7 - 978307200.0},
    };
    for (const auto& c : cases) {
        const PlainDate date = dateWithTimeIntervalSince1970(c.since1970);
        EXPECT_EQ(timeIntervalSinceReferenceDate(date), c.since2001) << c.since1970;
        EXPECT_EQ(timeIntervalSince1970(date), c.since1970) << c.since1970;
        EXPECT_EQ(dateWithTimeIntervalSinceReferenceDate(c.since2001), date);
    }
}

TEST(PlainDate, AddsAndMeasuresElapsedSeconds) {
    const PlainDate start{762746700.25};
    const PlainDate later = dateByAddingTimeInterval(start, 90.5);
    EXPECT_EQ(later.secondsSince2001, 762746790.75);
    EXPECT_EQ(timeIntervalSince(later, start), 90.5);
    EXPECT_EQ(timeIntervalSince(start, later), -90.5);
    EXPECT_LT(start, later);
    EXPECT_EQ(dateByAddingTimeInterval(later, -90.5), start);
}

TEST(PlainDate, DistantPastIsTheStoredValueAndSortsFirst) {
    // This is two days before 1 January of year 1 in the Gregorian calendar extended backwards,
    // and that day is 1 January in the Julian one.
    EXPECT_EQ(distantPast.secondsSince2001, -63114076800.0);
    EXPECT_EQ(dateWithTimeIntervalSince1970(timeIntervalSince1970(distantPast)), distantPast);
    EXPECT_LT(distantPast, dateWithTimeIntervalSince1970(0));
    EXPECT_LT(distantPast, dates_test::at({1000, 1, 1, 0, 0, 0}, "UTC"));

    // The first instant of year 1 in the (Julian before 1582) civil calendar, as macOS shows it.
    const CalendarDate shown(distantPast, "UTC");
    EXPECT_EQ(shown.yearOfCommonEra(), 1);
    EXPECT_EQ(shown.monthOfYear(), 1);
    EXPECT_EQ(shown.dayOfMonth(), 1);
    EXPECT_EQ(shown.hourOfDay(), 0);
}

} // namespace
