/*
 * Fixes what the time texts of the scripting interface mean: durations, ISO 8601 dates, the looser
 * times users type and repeat steps, along with the texts written back. Tables pair an input with
 * its expected value, where an empty optional means the input must be refused. Locality and, for
 * relative times, the present moment are passed in, so the results do not hang on the machine's
 * own zone or clock.
 */
#include "app/ScriptingTimes.h"

#include "dates/CalendarDate.h"

#include <gtest/gtest.h>

namespace {

const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

plist::Date berlin(int year, int month, int day, int hour, int minute, int second = 0) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, kBerlin.timeZoneId)
        .date();
}

// Whole counts with unit letters, larger units first and each at most once: 1h30m is 3600 + 1800 =
// 5400 seconds, but 30m1h and 1h1h are refused. Outer blanks and letter case do not matter, while
// an inner blank, a bare number or a zero total is refused.
TEST(ScriptingTimes, DurationsAddTheirUnitsLargestFirst) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"90s", 90},   {"10m", 600},     {"1h30m", 5400},  {"2d", 172800}, {"1w2d", 9 * 86400.0},
        {" 2M ", 120}, {"1h0m5s", 3605}, {"0s", {}},       {"", {}},       {"10", {}},
        {"m", {}},     {"30m1h", {}},    {"1h1h", {}},     {"1.5h", {}},   {"-5m", {}},
        {"5 m", {}},   {"3mo", {}},      {"1234567m", {}}, {"10x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::parseDuration(c.text), c.seconds) << '"' << c.text << '"';
}

// An offset in the text decides; without one the given locality does. Values out of range are
// refused, not carried over: 30 February does not become 2 March.
TEST(ScriptingTimes, Iso8601WithAndWithoutOffset) {
    struct Case {
        const char* text;
        std::optional<plist::Date> date;
    };
    const plist::Date utcNoon = dates::dateWithTimeIntervalSince1970(1798113600); // 2026-12-24 12:00 UTC
    const Case cases[] = {
        {"2026-12-24T18:00", berlin(2026, 12, 24, 18, 0)},
        {"2026-12-24 18:00:30", berlin(2026, 12, 24, 18, 0, 30)},
        {"2026-12-24T12:00:00Z", utcNoon},
        {"2026-12-24T13:00:00+01:00", utcNoon},
        {"2026-12-24T07:00-0500", utcNoon},
        {"2026-12-24T12:00:00.250Z", dates::dateByAddingTimeInterval(utcNoon, 0.25)},
        {"2026-07-01T09:00", berlin(2026, 7, 1, 9, 0)}, // summer time
        {"2026-02-30T09:00", {}},
        {"2026-13-01T09:00", {}},
        {"2026-12-24T24:00", {}},
        {"2026-12-24T18:60", {}},
        {"2026-12-24", {}},
        {"2026-12-24T18:00+25:00", {}},
        {"2026-12-24T18:00 tomorrow", {}},
        {"26-12-24T18:00", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::parseIso8601(c.text, kBerlin), c.date) << '"' << c.text << '"';
}

// A bare time means its next occurrence strictly after now, so at 14:00 the text 14:00 is
// tomorrow. A day word fixes the day and switches that rule off.
TEST(ScriptingTimes, WhenAsUsersWriteIt) {
    const plist::Date now = berlin(2026, 12, 31, 14, 0);
    struct Case {
        const char* text;
        std::optional<plist::Date> date;
    };
    const Case cases[] = {
        {"2026-12-24 18:00", berlin(2026, 12, 24, 18, 0)},
        {"18:00", berlin(2026, 12, 31, 18, 0)},
        {"9:00", berlin(2027, 1, 1, 9, 0)},   // already past today: the next one
        {"14:00", berlin(2027, 1, 1, 14, 0)}, // now is not still to come
        {"tomorrow 9:00", berlin(2027, 1, 1, 9, 0)},
        {"Tomorrow 09:30", berlin(2027, 1, 1, 9, 30)},
        {"today 18:00", berlin(2026, 12, 31, 18, 0)},
        {"today 9:00", berlin(2026, 12, 31, 9, 0)}, // said so: today, even if passed
        {"tomorrow", {}},
        {"tomorrow 25:00", {}},
        {"yesterday 9:00", {}},
        {"18", {}},
        {"6pm", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::parseWhen(c.text, now, kBerlin), c.date) << '"' << c.text << '"';
}

TEST(ScriptingTimes, WhenOnTheNightOfTheSpringChange) {
    // 02:30 does not exist on 29 March 2026 in Berlin: the clock jumps from 2:00 to 3:00.
    const auto when = app::parseWhen("2:30", berlin(2026, 3, 29, 1, 0), kBerlin);
    ASSERT_TRUE(when);
    // The missing time moves on by the skipped hour: 3:30 summer time is 01:30 UTC, ninety minutes
    // after the given 1:00.
    EXPECT_EQ(*when, berlin(2026, 3, 29, 3, 30));
}

TEST(ScriptingTimes, Iso8601TextCarriesTheLocalOffsetAndReadsBack) {
    for (const plist::Date date : {berlin(2026, 12, 24, 18, 0), berlin(2026, 7, 1, 9, 5, 7)}) {
        const std::string text = app::iso8601Text(date, kBerlin);
        // Read back with a New York locality on purpose: the dates agree only if the offset in the
        // text is used.
        EXPECT_EQ(app::parseIso8601(text, {"America/New_York", "en_US"}), date) << text;
    }
    EXPECT_EQ(app::iso8601Text(berlin(2026, 12, 24, 18, 0), kBerlin), "2026-12-24T18:00:00+01:00");
    EXPECT_EQ(app::iso8601Text(berlin(2026, 7, 1, 9, 5, 7), kBerlin), "2026-07-01T09:05:07+02:00");
    EXPECT_EQ(app::iso8601Text(dates::dateWithTimeIntervalSince1970(0), {"America/New_York", "en_US"}),
              "1969-12-31T19:00:00-05:00");
}

// The text is rebuilt from months, days, hours and minutes alone. Weeks fold into days, so 1mo2w1d
// holds 14 + 1 = 15 days and reads back as 1mo15d, but 90m is not carried into hours. Seconds have
// no place in a step and are refused.
TEST(ScriptingTimes, RepeatStepsAndTheirTexts) {
    struct Case {
        const char* text;
        std::optional<plist::Array> interval;
        const char* back;
    };
    const Case cases[] = {
        {"none", plist::Array{0, 0, 0, 0}, "none"},
        {"daily", plist::Array{0, 1, 0, 0}, "1d"},
        {"Weekly", plist::Array{0, 7, 0, 0}, "7d"},
        {"monthly", plist::Array{1, 0, 0, 0}, "1mo"},
        {"yearly", plist::Array{12, 0, 0, 0}, "12mo"},
        {"2h30m", plist::Array{0, 0, 2, 30}, "2h30m"},
        {"1mo2w1d", plist::Array{1, 15, 0, 0}, "1mo15d"},
        {"90m", plist::Array{0, 0, 0, 90}, "90m"},
        {"30s", {}, ""},
        {"0m", {}, ""},
        {"sometimes", {}, ""},
    };
    for (const Case& c : cases) {
        const auto interval = app::parseRepeat(c.text);
        EXPECT_EQ(interval, c.interval) << c.text;
        if (interval) {
            EXPECT_EQ(app::repeatText(*interval), c.back) << c.text;
        }
    }
    EXPECT_EQ(app::repeatText(plist::Array{0.0, true, 0, 0}), "1d"); // stored numbers of any kind
    EXPECT_EQ(app::repeatText(plist::Value("x")), "?");
}

} // namespace
