// The civil-date arithmetic must give exactly what ICU's calendar gives; these compare the two on many
// pairs, concentrated where they could part: offset changes, month ends, leap days, long spans.
#include "DatesTestSupport.h"
#include "dates/CalendarArithmeticDetail.h"
#include "dates/IcuSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <unicode/basictz.h>
#include <unicode/tztrans.h>
#include <vector>

namespace {

using namespace dates;
using dates_test::at;

// With the system's zone rules; Casablanca and Dublin have negative daylight saving there, Nuuk changes
// at -01:00 local time.
const char* const zones[] = {
    "America/New_York",  "Europe/Berlin", "Australia/Lord_Howe", "Asia/Kolkata",     "Pacific/Chatham",
    "America/Sao_Paulo", "Pacific/Apia",  "Europe/London",       "America/St_Johns", "UTC",
    "Africa/Casablanca", "Europe/Dublin", "America/Nuuk"};

// In seconds, and a double so that it mixes with instants that carry fractions.
constexpr double day = 86400.0;

// Instants (seconds since 2001) where the zone's offset changes between 1995 and 2045.
std::vector<double> transitions(const char* zone) {
    const std::unique_ptr<icu::TimeZone> tz = detail::makeTimeZone(zone);
    // Only a BasicTimeZone can list its transitions. For another kind the pointer is null, the
    // loop does not run and the list stays empty.
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(tz.get());
    std::vector<double> found;
    icu::TimeZoneTransition transition;
    // ICU counts milliseconds since 1970, so the start is shifted from the 2001 epoch and scaled.
    // Each found instant is converted back the same way.
    UDate base = (at({1995, 1, 1, 0, 0, 0}, "UTC").secondsSince2001 + secondsFrom1970To2001) * 1000.0;
    const double last = at({2045, 1, 1, 0, 0, 0}, "UTC").secondsSince2001;
    // Passing false leaves out a change at the base itself. With true, the search would find the
    // same transition again and never move on.
    while (basic && basic->getNextTransition(base, false, transition)) {
        base = transition.getTime();
        const double instant = base / 1000.0 - secondsFrom1970To2001;
        // A zone with yearly rules has no last transition, so the loop needs this limit to end.
        if (instant > last) {
            break;
        }
        found.push_back(instant);
    }
    return found;
}

// Draws all random input from one seeded generator, so a failing run can be repeated. Adding,
// removing or reordering a draw changes every value after it.
class Pairs {
public:
    explicit Pairs(unsigned seed) : random_(seed) {}

    double uniform(double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random_);
    }
    int integer(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
    bool coin() { return integer(0, 1) == 1; }

    // 0.1 s to 30 years, evenly spread over the orders of magnitude, either sign.
    double span(double longest = 30 * 365.25 * day) {
        // A uniform draw of the logarithm makes 0.1 to 1 s as likely as 1 to 10 s. A uniform draw
        // of the length itself would hardly ever give a short span.
        const double magnitude = std::exp(uniform(std::log(0.1), std::log(longest)));
        return coin() ? magnitude : -magnitude;
    }

    // Often on a whole minute or quarter hour, as due dates are; sometimes with a fraction.
    double shape(double seconds) {
        switch (integer(0, 3)) {
        case 0:
            // Floor rounds down for instants before 2001 too: 1000 becomes 900, and -100 becomes
            // -900.
            return std::floor(seconds / 900.0) * 900.0;
        case 1:
            return std::floor(seconds / 60.0) * 60.0;
        case 2:
            return std::floor(seconds) + std::floor(uniform(0, 1000)) / 1000.0;
        default:
            return seconds;
        }
    }

    // A wall-clock time on one of the last days of a month (or a leap day).
    PlainDate monthEnd(const char* zone) {
        const int year = integer(1996, 2040);
        const int month = integer(1, 12);
        // A limit of 30 is valid in every month but February. Dividing by 4 is enough to find leap
        // years here, as 2000, the only century year in the range, is one.
        const int dayOfMonth = integer(27, month == 2 ? (year % 4 == 0 ? 29 : 28) : 30);
        return at({year, month, dayOfMonth, integer(0, 23), integer(0, 59), integer(0, 59)}, zone);
    }

private:
    std::mt19937_64 random_;
};

std::string describe(const char* zone, PlainDate date, PlainDate reference) {
    std::ostringstream out;
    // 17 significant digits are enough to recover the exact double from a failure message.
    out.precision(17);
    out << zone << " reference " << reference.secondsSince2001 << " date " << date.secondsSince2001;
    return out.str();
}

std::string describe(const CalendarDifference& d) {
    std::ostringstream out;
    out << d.years << "," << d.months << "," << d.days << "," << d.hours << "," << d.minutes << ","
        << d.seconds;
    return out.str();
}

// The pairs for one zone: random, around offset changes, and between month ends.
std::vector<std::pair<PlainDate, PlainDate>> pairsFor(const char* zone, Pairs& pairs) {
    std::vector<std::pair<PlainDate, PlainDate>> out;
    const double from = at({1990, 1, 1, 0, 0, 0}, "UTC").secondsSince2001;
    const double to = at({2060, 1, 1, 0, 0, 0}, "UTC").secondsSince2001;
    for (int i = 0; i < 10000; ++i) {
        // The reference lies between 1990 and 2060 and the date up to 30 years to either side. In
        // each pair the date comes first.
        const double reference = pairs.shape(pairs.uniform(from, to));
        out.emplace_back(PlainDate{pairs.shape(reference + pairs.span())}, PlainDate{reference});
    }
    // Empty for a zone without changes in the period, such as UTC. The loop below then adds
    // nothing, and the other two groups still cover the zone.
    const std::vector<double> changes = transitions(zone);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        for (int k = 0; k < 20; ++k) {
            const double reference = pairs.shape(changes[i] + pairs.uniform(-3 * day, 3 * day));
            // Ends a whole number of days (give or take minutes) away, at another change, or anywhere.
            double date = reference + pairs.span(2 * 365.25 * day);
            if (k % 3 == 0) {
                // Up to 400 days away, moved by up to three half hours, so that the wall times
                // fall just before, on or just after a full day.
                date = reference + pairs.integer(-400, 400) * day + pairs.integer(-3, 3) * 1800.0;
            } else if (k % 3 == 1) {
                const std::size_t other = i + static_cast<std::size_t>(pairs.integer(0, 4));
                // Up to four changes further on, held to the last one. The list cannot be empty
                // inside this loop, so size() - 1 does not wrap around.
                date = changes[std::min(other, changes.size() - 1)] + pairs.uniform(-2 * day, 2 * day);
            }
            out.emplace_back(PlainDate{pairs.shape(date)}, PlainDate{reference});
        }
    }
    for (int i = 0; i < 5000; ++i) {
        out.emplace_back(pairs.monthEnd(zone), pairs.monthEnd(zone));
    }
    return out;
}

TEST(GregorianArithmetic, DifferenceMatchesTheCalendarEverywhere) {
    // Made once outside the loop, so each zone continues the random sequence and gets pairs of its
    // own.
    Pairs pairs(20250309);
    for (const char* zone : zones) {
        const Locality locality{zone, "en_US"};
        std::vector<std::string> mismatches;
        for (const auto& [date, reference] : pairsFor(zone, pairs)) {
            const CalendarDifference expected = detail::icuCalendarDifference(date, reference, locality);
            const CalendarDifference got = calendarDifferenceSinceDate(date, reference, locality);
            // Keeps the first five mismatches of a zone, so that a general failure stays readable.
            if (got != expected && mismatches.size() < 5) {
                mismatches.push_back(describe(zone, date, reference) + ": " + describe(got) + " instead of " +
                                     describe(expected));
            }
        }
        EXPECT_TRUE(mismatches.empty()) << ::testing::PrintToString(mismatches);
    }
}

TEST(GregorianArithmetic, IncrementMatchesTheCalendarEverywhere) {
    Pairs pairs(20251102);
    for (const char* zone : zones) {
        const Locality locality{zone, "en_US"};
        std::vector<std::string> mismatches;
        for (const auto& [date, reference] : pairsFor(zone, pairs)) {
            // The start is cut to a whole second, so this compares calendar steps alone, without
            // fractions.
            const PlainDate start{std::floor(date.secondsSince2001)};
            // The second factor sets the unit to zero about half the time, so single units and
            // mixtures of them both occur.
            const int years = pairs.integer(-3, 3) * pairs.integer(0, 1);
            const int months = pairs.integer(-30, 30) * pairs.integer(0, 1);
            const int days = pairs.integer(-400, 400) * pairs.integer(0, 1);
            const auto fast = detail::fastIncrement(start, years, months, days, locality);
            const PlainDate expected = detail::icuIncrement(start, years, months, days, locality);
            // An empty result means the fast path declined the case, which is allowed and not
            // counted as a mismatch.
            if (fast && *fast != expected && mismatches.size() < 5) {
                std::ostringstream out;
                out.precision(17);
                out << zone << " " << start.secondsSince2001 << " + " << years << "y " << months << "m "
                    << days << "d: " << fast->secondsSince2001 << " instead of " << expected.secondsSince2001;
                mismatches.push_back(out.str());
            }
        }
        EXPECT_TRUE(mismatches.empty()) << ::testing::PrintToString(mismatches);
    }
}

// The fast path must actually carry the ordinary countdowns, and leave what it cannot compute to ICU.
TEST(GregorianArithmetic, AnswersOrdinaryCasesAndLeavesTheRestToTheCalendar) {
    const PlainDate reference = at({2025, 6, 10, 8, 0, 0}, "Europe/Berlin");
    // From under a second to about 25 years back, with both signs and one fraction among them.
    const double spans[] = {0.4, -7200.0, 3 * day + 5.7, -40 * day, 400 * day, -9000 * day};
    for (double span : spans) {
        const PlainDate date = dateByAddingTimeInterval(reference, span);
        for (const char* zone : {"Europe/Berlin", "Asia/Kolkata", "America/New_York"}) {
            const Locality locality{zone, "en_US"};
            const auto fast = detail::fastCalendarDifference(date, reference, locality);
            // ASSERT ends the test here when the result is empty, before the next line would
            // dereference it.
            ASSERT_TRUE(fast.has_value()) << zone << " " << span;
            EXPECT_EQ(describe(*fast), describe(detail::icuCalendarDifference(date, reference, locality)));
        }
    }
    struct Unusual {
        const char* what;
        Locality locality;
        PlainDate date;
    };
    // The locale can select another calendar by its region alone, as th_TH does, or by keyword. In
    // the last two rows only the date is out of range, and the reference stays in 2025.
    const Unusual unusual[] = {
        {"Buddhist calendar", {"Asia/Bangkok", "th_TH"}, dateByAddingTimeInterval(reference, 50 * day)},
        {"Hebrew calendar",
         {"Asia/Jerusalem", "en_US@calendar=hebrew"},
         dateByAddingTimeInterval(reference, 50 * day)},
        {"before the table", {"Europe/Berlin", "en_US"}, at({1850, 3, 1, 12, 0, 0}, "UTC")},
        {"after the table", {"Europe/Berlin", "en_US"}, at({2300, 3, 1, 12, 0, 0}, "UTC")},
    };
    for (const auto& u : unusual) {
        // The fast path must decline, and the public function must then give the same answer as
        // ICU's calendar.
        EXPECT_FALSE(detail::fastCalendarDifference(u.date, reference, u.locality).has_value()) << u.what;
        EXPECT_EQ(describe(calendarDifferenceSinceDate(u.date, reference, u.locality)),
                  describe(detail::icuCalendarDifference(u.date, reference, u.locality)))
            << u.what;
    }
}

} // namespace
