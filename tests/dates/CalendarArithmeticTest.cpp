/*
 * Checks the calendar increment and the calendar difference on tables of wall-clock times, mostly
 * in zones whose offset changes during the year. Each row is turned into instants by at() in the
 * row's own zone, passed to the function under test, and compared with the row's expected result.
 * The difference table serves twice: once against the expected fields, and once to feed each
 * result back through the increment and see that it returns to the date. Separate tests cover
 * fractions of a second and the input that must throw DateError.
 */
#include "dates/CalendarArithmetic.h"

#include "DatesTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace {

using namespace dates;
using dates_test::at;
using dates_test::Wall;

// The rows fill this by position, so the order of the fields is part of the tables. An amount may
// be negative to go back.
struct Amounts {
    int years, months, days, hours, minutes, seconds;
};

// Spreads the fields over the seven-argument call, so the table test and the round trip share one
// order of units.
PlainDate increment(PlainDate date, const Amounts& a, const Locality& locality) {
    return dateByIncrementingYears(date, a.years, a.months, a.days, a.hours, a.minutes, a.seconds, locality);
}

struct IncrementCase {
    const char* name;
    const char* zone;
    Wall start;
    Amounts amounts;
    Wall expected;
};

// Years, months and days move the calendar date and keep the wall time, while hours, minutes and
// seconds are elapsed time. New York skips an hour on 9 March 2025, so 8 March 09:00 plus one day
// is 09:00, but plus 24 hours is 10:00. Months go before days: 30 January plus a month clamps to
// 28 February, and the day then gives 1 March. Days first would end on 28 February.
const IncrementCase incrementCases[] = {
    {"month end clamps",
     "America/New_York",
     {2025, 1, 31, 10, 0, 0},
     {0, 1, 0, 0, 0, 0},
     {2025, 2, 28, 10, 0, 0}},
    {"month end in leap year",
     "America/New_York",
     {2024, 1, 31, 10, 0, 0},
     {0, 1, 0, 0, 0, 0},
     {2024, 2, 29, 10, 0, 0}},
    {"month back clamps",
     "America/New_York",
     {2025, 3, 31, 10, 0, 0},
     {0, -1, 0, 0, 0, 0},
     {2025, 2, 28, 10, 0, 0}},
    {"29 February plus a year",
     "Europe/Berlin",
     {2024, 2, 29, 12, 0, 0},
     {1, 0, 0, 0, 0, 0},
     {2025, 2, 28, 12, 0, 0}},
    {"months before days",
     "America/New_York",
     {2025, 1, 30, 8, 0, 0},
     {0, 1, 1, 0, 0, 0},
     {2025, 3, 1, 8, 0, 0}},
    {"spring day keeps time",
     "America/New_York",
     {2025, 3, 8, 9, 0, 0},
     {0, 0, 1, 0, 0, 0},
     {2025, 3, 9, 9, 0, 0}},
    {"spring 24 hours",
     "America/New_York",
     {2025, 3, 8, 9, 0, 0},
     {0, 0, 0, 24, 0, 0},
     {2025, 3, 9, 10, 0, 0}},
    {"autumn day keeps time",
     "America/New_York",
     {2025, 11, 1, 9, 0, 0},
     {0, 0, 1, 0, 0, 0},
     {2025, 11, 2, 9, 0, 0}},
    {"autumn 24 hours",
     "America/New_York",
     {2025, 11, 1, 9, 0, 0},
     {0, 0, 0, 24, 0, 0},
     {2025, 11, 2, 8, 0, 0}},
    {"Berlin spring day",
     "Europe/Berlin",
     {2025, 3, 29, 9, 0, 0},
     {0, 0, 1, 0, 0, 0},
     {2025, 3, 30, 9, 0, 0}},
    {"Berlin spring 24 hours",
     "Europe/Berlin",
     {2025, 3, 29, 9, 0, 0},
     {0, 0, 0, 24, 0, 0},
     {2025, 3, 30, 10, 0, 0}},
    {"Berlin autumn day",
     "Europe/Berlin",
     {2025, 10, 25, 9, 0, 0},
     {0, 0, 1, 0, 0, 0},
     {2025, 10, 26, 9, 0, 0}},
    {"Berlin autumn 24 hours",
     "Europe/Berlin",
     {2025, 10, 25, 9, 0, 0},
     {0, 0, 0, 24, 0, 0},
     {2025, 10, 26, 8, 0, 0}},
    {"day back across spring",
     "America/New_York",
     {2025, 3, 9, 9, 0, 0},
     {0, 0, -1, 0, 0, 0},
     {2025, 3, 8, 9, 0, 0}},
    {"negative combined",
     "America/New_York",
     {2025, 6, 15, 12, 0, 0},
     {0, 0, -1, -2, -30, 0},
     {2025, 6, 14, 9, 30, 0}},
    {"seconds carry over midnight",
     "Europe/Berlin",
     {2025, 6, 15, 23, 59, 30},
     {0, 0, 0, 0, 0, 45},
     {2025, 6, 16, 0, 0, 15}},
    {"years and months back",
     "Europe/Berlin",
     {2025, 5, 31, 7, 15, 0},
     {-1, -3, 0, 0, 0, 0},
     {2024, 2, 29, 7, 15, 0}},
};

TEST(CalendarIncrement, AppliesCalendarAndElapsedUnits) {
    for (const auto& c : incrementCases) {
        const Locality locality{c.zone, "en_US"};
        const PlainDate result = increment(at(c.start, c.zone), c.amounts, locality);
        EXPECT_EQ(result, at(c.expected, c.zone)) << c.name;
    }
}

TEST(CalendarIncrement, KeepsTheFractionOfASecond) {
    // The same 0.7 s is added to the start and to the expected date, so the clamp from 31 January
    // to 28 February must carry the fraction through unchanged.
    const PlainDate start = dateByAddingTimeInterval(at({2025, 1, 31, 10, 0, 0}, "America/New_York"), 0.7);
    const PlainDate expected = dateByAddingTimeInterval(at({2025, 2, 28, 10, 0, 0}, "America/New_York"), 0.7);
    EXPECT_EQ(dateByIncrementingYears(start, 0, 1, 0, 0, 0, 0, dates_test::newYork), expected);
    // With every amount zero the start must come back as it was, fraction included.
    EXPECT_EQ(dateByIncrementingYears(start, 0, 0, 0, 0, 0, 0, dates_test::newYork), start);
}

TEST(CalendarIncrement, RefusesWhatTheCalendarCannotCompute) {
    const PlainDate date = at({2025, 1, 31, 10, 0, 0}, "UTC");
    EXPECT_THROW(dateByIncrementingYears(date, 0, 1, 0, 0, 0, 0, {"Mars/Olympus_Mons", "en_US"}), DateError);
    // NaN and 1e300 have no calendar date, so the increment must throw instead of returning a
    // meaningless instant.
    const PlainDate nan{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_THROW(dateByIncrementingYears(nan, 0, 0, 1, 0, 0, 0, dates_test::newYork), DateError);
    EXPECT_THROW(dateByIncrementingYears(PlainDate{1e300}, 0, 1, 0, 0, 0, 0, dates_test::newYork), DateError);
    // The negated value below stays within int, which negating the smallest int would not. As
    // days, this amount is about 5.9 million years.
    const int most = std::numeric_limits<int>::max();
    EXPECT_THROW(dateByIncrementingYears(date, most, 0, 0, 0, 0, 0, dates_test::newYork), DateError);
    EXPECT_THROW(dateByIncrementingYears(date, 0, -most, 0, 0, 0, 0, dates_test::newYork), DateError);
    EXPECT_THROW(dateByIncrementingYears(date, 0, 0, most, 0, 0, 0, dates_test::newYork), DateError);
}

// The expected value leads from the reference to the date, so it is negative when the date is
// earlier. The fractions have their own fields because Wall holds whole seconds only.
struct DifferenceCase {
    const char* name;
    const char* zone;
    Wall reference;
    double referenceFraction;
    Wall date;
    double dateFraction;
    CalendarDifference expected;
};

// Each unit takes as much as fits before the next, and what is left under a second is dropped.
// From 1 March 12:00 back to 15 January 10:00: one month to 1 February, 17 days to 15 January
// 12:00, then two hours. The same span forward is one month to 15 February, 14 days and two hours,
// so swapping the dates does not just flip the signs.
const DifferenceCase differenceCases[] = {
    {"every unit",
     "America/New_York",
     {2025, 1, 10, 8, 0, 0},
     0,
     {2025, 2, 12, 11, 4, 5},
     0.7,
     {0, 1, 2, 3, 4, 5}},
    {"two hours before",
     "America/New_York",
     {2025, 1, 10, 8, 0, 0},
     0,
     {2025, 1, 10, 6, 0, 0},
     0,
     {0, 0, 0, -2, 0, 0}},
    {"under a second after", "America/New_York", {2025, 1, 10, 8, 0, 0}, 0, {2025, 1, 10, 8, 0, 0}, 0.4, {}},
    {"under a second before", "America/New_York", {2025, 1, 10, 8, 0, 0}, 0.4, {2025, 1, 10, 8, 0, 0}, 0, {}},
    {"across a whole second",
     "America/New_York",
     {2025, 1, 10, 8, 0, 0},
     0.9,
     {2025, 1, 10, 8, 0, 1},
     0.1,
     {}},
    {"same fraction", "UTC", {2025, 1, 10, 8, 0, 0}, 0.1, {2025, 1, 10, 8, 0, 5}, 0.1, {0, 0, 0, 0, 0, 5}},
    // Exact instants, not rounded to milliseconds: 0.9997 s is no whole second.
    {"0.9997 s after", "UTC", {2025, 1, 10, 8, 0, 0}, 0, {2025, 1, 10, 8, 0, 0}, 0.9997, {}},
    {"0.9997 s before", "UTC", {2025, 1, 10, 8, 0, 0}, 0.9997, {2025, 1, 10, 8, 0, 0}, 0, {}},
    {"0.9998 s across a second", "UTC", {2025, 1, 10, 8, 0, 0}, 0.0003, {2025, 1, 10, 8, 0, 1}, 0.0001, {}},
    {"0.9998 s back across a second",
     "UTC",
     {2025, 1, 10, 8, 0, 1},
     0.0001,
     {2025, 1, 10, 8, 0, 0},
     0.0003,
     {}},
    {"a day and 59.9996 s",
     "Europe/Berlin",
     {2025, 3, 29, 9, 0, 0},
     0.0004,
     {2025, 3, 30, 9, 1, 0},
     0,
     {0, 0, 1, 0, 0, 59}},
    {"a whole second exactly",
     "UTC",
     {2025, 1, 10, 8, 0, 0},
     0.9997,
     {2025, 1, 10, 8, 0, 1},
     0.9997,
     {0, 0, 0, 0, 0, 1}},
    {"back across months",
     "America/New_York",
     {2025, 3, 1, 12, 0, 0},
     0,
     {2025, 1, 15, 10, 0, 0},
     0,
     {0, -1, -17, -2, 0, 0}},
    {"forward across months",
     "America/New_York",
     {2025, 1, 15, 10, 0, 0},
     0,
     {2025, 3, 1, 12, 0, 0},
     0,
     {0, 1, 14, 2, 0, 0}},
    {"years first",
     "Europe/Berlin",
     {2023, 5, 20, 0, 0, 0},
     0,
     {2025, 7, 21, 0, 0, 1},
     0,
     {2, 2, 1, 0, 0, 1}},
    {"clamped month fits",
     "Europe/Berlin",
     {2025, 1, 31, 9, 0, 0},
     0,
     {2025, 2, 28, 9, 0, 0},
     0,
     {0, 1, 0, 0, 0, 0}},
    {"a calendar day over spring",
     "America/New_York",
     {2025, 3, 8, 9, 0, 0},
     0,
     {2025, 3, 9, 9, 0, 0},
     0,
     {0, 0, 1, 0, 0, 0}},
    {"short of a day over spring",
     "America/New_York",
     {2025, 3, 8, 9, 0, 0},
     0,
     {2025, 3, 9, 8, 30, 0},
     0,
     {0, 0, 0, 22, 30, 0}},
    {"a calendar day over autumn",
     "Europe/Berlin",
     {2025, 10, 25, 9, 0, 0},
     0,
     {2025, 10, 26, 9, 0, 0},
     0,
     {0, 0, 1, 0, 0, 0}},
};

PlainDate atWithFraction(const Wall& wall, double fraction, const char* zone) {
    return dateByAddingTimeInterval(at(wall, zone), fraction);
}

TEST(CalendarDifference, BreaksTheSpanDownLargestUnitFirst) {
    for (const auto& c : differenceCases) {
        const Locality locality{c.zone, "en_US"};
        const PlainDate reference = atWithFraction(c.reference, c.referenceFraction, c.zone);
        const PlainDate date = atWithFraction(c.date, c.dateFraction, c.zone);
        // The date comes first and the reference second, the reverse of their order in the table.
        EXPECT_EQ(calendarDifferenceSinceDate(date, reference, locality), c.expected) << c.name;
    }
}

// Incrementing the reference by the difference lands within a second of the date, both ways; the
// countdowns and the tick rely on the two operations agreeing.
TEST(CalendarDifference, IsUndoneByTheIncrement) {
    for (const auto& c : differenceCases) {
        // The swapped pass runs every row in the opposite direction too, without needing a second
        // set of expected values.
        for (bool swapped : {false, true}) {
            const Locality locality{c.zone, "en_US"};
            PlainDate reference = atWithFraction(c.reference, c.referenceFraction, c.zone);
            PlainDate date = atWithFraction(c.date, c.dateFraction, c.zone);
            if (swapped) {
                std::swap(reference, date);
            }
            const CalendarDifference d = calendarDifferenceSinceDate(date, reference, locality);
            const PlainDate reached =
                increment(reference, {d.years, d.months, d.days, d.hours, d.minutes, d.seconds}, locality);
            const double left = timeIntervalSince(date, reached);
            EXPECT_LT(std::fabs(left), 1.0) << c.name << (swapped ? " swapped" : "");
            // The remainder must point the same way as the whole span, so the increment may stop
            // short of the date but not pass it. For 0.4 s after, the difference is zero, both
            // factors are 0.4 and the product is positive. An exact hit gives zero, which passes.
            EXPECT_GE(left * timeIntervalSince(date, reference), 0.0)
                << c.name << (swapped ? " swapped" : "");
        }
    }
}

TEST(CalendarDifference, RefusesAnUnknownZone) {
    const PlainDate date = at({2025, 1, 31, 10, 0, 0}, "UTC");
    // Both arguments are the same date, so even a span of zero must not hide the unknown zone.
    EXPECT_THROW(calendarDifferenceSinceDate(date, date, {"Nowhere/Special", "en_US"}), DateError);
}

} // namespace
