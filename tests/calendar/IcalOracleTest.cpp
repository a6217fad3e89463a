// Our reading of calendars against an independent one (python3-icalendar with
// python3-recurring-ical-events, tests/calendar/ics_oracle.py): rules with BYDAY, BYMONTHDAY, BYSETPOS,
// COUNT and UNTIL, exceptions, extra dates, moved and cancelled occurrences, all-day, floating and UTC
// times, a zone only the text defines, and series across the clock changes of Berlin, New York, São Paulo
// and Lord Howe. Wall times that a change skips or repeats are left to the table of IcalEventsTest: the
// oracle reads them against RFC 5545 (a skipped time moved back, a repeated one as its second occurrence).
#include "TemporaryFolder.h"
#include "calendar/IcalEvents.h"
#include "dates/PlainDate.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// DORVANE_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to the
// path at compile time.
const char* kOracle = DORVANE_SOURCE_DIR "/tests/calendar/ics_oracle.py";

// Midnight UTC as whole Unix seconds, with years counted from March. For 2027-03-01: era 5, doe
// 9861, day 20878, so 1803859200.
long long unixAt(int y, int mo, int d) {
    y -= mo <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (era * 146097 + doe - 719468) * 86400;
}

// Runs the script and takes each non-empty output line as one occurrence, in the form "uid
// seconds" that ours() also builds. As a set, the order in which either side reports does not
// matter.
std::set<std::string> oracle(const std::filesystem::path& file, long long from, long long to,
                             const std::string& zone) {
    // The quotes keep a path with spaces in one argument. The zone goes in unquoted and so has to
    // be a single plain word.
    const std::string command = std::string(kOracle) + " '" + file.string() + "' " + std::to_string(from) +
                                " " + std::to_string(to) + " " + zone;
    std::set<std::string> out;
    // pclose runs on each way out once the pipe is open; unique_ptr does not call it for a null
    // pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        // ADD_FAILURE records the failure and lets the function return a value, which a fatal
        // ASSERT does not allow outside void functions.
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    // A line of more than 511 characters would arrive in pieces and count as several occurrences;
    // a short UID and a number stay far below that.
    char line[512];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        if (!l.empty())
            out.insert(l);
    }
    return out;
}

// Cuts the identifier at the slash to get back to the UID, so UIDs in the cases must not contain
// one. Single events have no slash and pass whole. The start is rounded because it is a
// floating-point number, and truncating could land a second early.
std::set<std::string> ours(const std::string& text, long long from, long long to, const std::string& zone) {
    const auto r =
        calendar::icalEventsBetween(text, dates::dateWithTimeIntervalSince1970(static_cast<double>(from)),
                                    dates::dateWithTimeIntervalSince1970(static_cast<double>(to)), "c", zone);
    EXPECT_EQ(r.error, "");
    std::set<std::string> out;
    for (const auto& e : r.events)
        out.insert(e.eventIdentifier.substr(0, e.eventIdentifier.find('/')) + " " +
                   std::to_string(std::llround(dates::timeIntervalSince1970(e.startDate))));
    return out;
}

std::string ics(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The given lines must end with CRLF, since SUMMARY follows at once. A second call with the same
// UID and a RECURRENCE-ID line makes an override of the series.
std::string event(const std::string& uid, const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20270101T000000Z\r\n" + lines + "SUMMARY:" + uid +
           "\r\nEND:VEVENT\r\n";
}

// Both rules start in 1601 and have no end, so they cover the 2027 dates: the clocks change on the
// last Sundays of March and October.
const char* kWestEurope =
    "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// The name labels failures and also becomes the file name, so it has to be valid as one. The
// window is in Unix seconds.
struct Case {
    const char* name;
    std::string text;
    long long from;
    long long to;
    const char* zone; // the user's, for floating times and all-day dates
};

} // namespace

// Writes each calendar to a file for the script, hands the same text to our reader, and compares
// the two sets over the same window and zone.
TEST(IcalOracle, EveryOccurrenceAsAnIndependentReaderFindsIt) {
    // Without Python or the script the test is skipped, not failed.
    if (!std::filesystem::exists("/usr/bin/python3") || !std::filesystem::exists(kOracle))
        GTEST_SKIP() << "no oracle";
    testing_support::TemporaryFolder folder;
    const std::string wez = "TZID=\"W. Europe Standard Time\"";
    // The windows reach across clock changes. In weekly-berlin, 09:00 is 08:00 UTC up to 26 March
    // and 07:00 UTC afterwards; its ten occurrences lose 31 March, and the 29th moves to 16:30.
    // The month-days count of seven ends on 1 May, and saturdays includes its UNTIL date, itself a
    // Saturday. In sao-paulo, 10:00 goes from 13:00 to 12:00 UTC on 4 November. The outlook case
    // has a New York user, so a series wrongly read in the user's zone would differ.
    const Case cases[] = {
        {"rules",
         ics(event("weekly-berlin", "DTSTART;TZID=Europe/Berlin:20270322T090000\r\n"
                                    "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=10\r\n"
                                    "EXDATE;TZID=Europe/Berlin:20270331T090000\r\n") +
             event("weekly-berlin", "RECURRENCE-ID;TZID=Europe/Berlin:20270329T090000\r\n"
                                    "DTSTART;TZID=Europe/Berlin:20270329T163000\r\n") +
             event("last-workday",
                   "DTSTART:20270129T120000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1\r\n") +
             event("month-days",
                   "DTSTART:20270301T080000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,15,-1;COUNT=7\r\n") +
             event("saturdays",
                   "DTSTART;VALUE=DATE:20270306\r\nRRULE:FREQ=WEEKLY;BYDAY=SA;UNTIL=20270501\r\n") +
             event("new-york", "DTSTART;TZID=America/New_York:20270310T090000\r\n"
                               "RRULE:FREQ=DAILY;UNTIL=20270320T140000Z\r\n") +
             event("extra-dates", "DTSTART:20270405T100000Z\r\nRDATE:20270407T100000Z,20270410T180000Z\r\n") +
             event("every-other", "DTSTART;TZID=Australia/Lord_Howe:20270330T100000\r\n"
                                  "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=6\r\n") +
             event("single-utc", "DTSTART:20270402T070000Z\r\n") +
             event("floating", "DTSTART:20270403T200000\r\n") +
             event("all-day", "DTSTART;VALUE=DATE:20270404\r\n") +
             event("called-off", "DTSTART:20270406T070000Z\r\nSTATUS:CANCELLED\r\n") +
             event("cancelled-one", "DTSTART:20270401T060000Z\r\nRRULE:FREQ=DAILY;COUNT=4\r\n") +
             event("cancelled-one",
                   "RECURRENCE-ID:20270402T060000Z\r\nDTSTART:20270402T060000Z\r\nSTATUS:CANCELLED\r\n")),
         unixAt(2027, 3, 1), unixAt(2027, 6, 1), "Europe/Berlin"},
        {"outlook",
         ics(std::string(kWestEurope) +
             event("outlook-series", "DTSTART;" + wez +
                                         ":20270322T090000\r\nRRULE:FREQ=DAILY;COUNT=12\r\n"
                                         "EXDATE;" +
                                         wez + ":20270324T090000\r\n") +
             event("outlook-series",
                   "RECURRENCE-ID;" + wez + ":20270329T090000\r\nDTSTART;" + wez + ":20270329T140000\r\n")),
         unixAt(2027, 3, 20), unixAt(2027, 4, 10), "America/New_York"},
        {"sao-paulo",
         ics(event("sao-paulo",
                   "DTSTART;TZID=America/Sao_Paulo:20181101T100000\r\nRRULE:FREQ=DAILY;COUNT=8\r\n")),
         unixAt(2018, 10, 30), unixAt(2018, 11, 12), "America/Sao_Paulo"},
    };
    for (const Case& c : cases) {
        // Adds the case name to failures raised inside oracle() and ours() too.
        SCOPED_TRACE(c.name);
        const auto file = folder / (std::string(c.name) + ".ics");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the script opens it. Binary mode keeps the CRLF line ends.
        std::ofstream(file, std::ios::binary) << c.text;
        const auto expected = oracle(file, c.from, c.to, c.zone);
        // A script that fails without output yields an empty set, which would equal an empty
        // result of ours and pass.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ours(c.text, c.from, c.to, c.zone), expected);
    }
}
