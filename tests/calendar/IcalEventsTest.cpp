/*
 * Feeds short iCalendar texts to calendar::icalEventsBetween and compares the events, identifiers,
 * refresh interval and error that come back with fixed expectations. A test wraps its event lines
 * with ics(), parses them through read() over one week of June 2024, and checks the starts against
 * instants built by utc() or against short text lines. The clock-change test calls the parser
 * directly instead, since it needs windows in other years and UTC as the user's zone. The tests
 * share only constants, so their order does not matter.
 */
#include "calendar/IcalEvents.h"

#include "calendar/ImportedEvents.h"
#include "dates/PlainDate.h"

#include <gtest/gtest.h>

namespace {

// Counts years from March, so a leap day falls at the end of its year and needs no special case.
// For 2024-06-03: era 5, yoe 24, doy 94, doe 8860, which gives day 19877 and 1717372800 seconds.
// Arguments are not range-checked.
plist::Date utc(int y, int mo, int d, int h = 0, int mi = 0) {
    // Days from civil (proleptic Gregorian), to seconds since 1970.
    y -= mo <= 2;
    // Integer division truncates toward zero, so negative years are shifted by 399 to round down:
    // year -1 belongs to era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the March-based year, from 0 for 1 March to 365 for 29 February; 153 days is the
    // length of each five-month run from March.
    const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    const double days = static_cast<double>(era * 146097 + doe - 719468);
    return dates::dateWithTimeIntervalSince1970(days * 86400.0 + h * 3600.0 + mi * 60.0);
}

// The footer follows the body directly, so a non-empty body must end with its own CRLF.
// Calendar-level properties can be passed too, as long as they come before the first event.
std::string ics(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\nX-WR-CALNAME:Tests\r\n" + body +
           "END:VCALENDAR\r\n";
}

// A week from Monday 2024-06-03 00:00 UTC.
const plist::Date kStart = utc(2024, 6, 3);
const plist::Date kEnd = utc(2024, 6, 10);

// The zone is the user's own. It decides floating times and all-day dates, while times that carry
// a TZID or a Z must come out the same whatever is passed here.
calendar::IcalEvents read(const std::string& text, const std::string& zone = "Europe/Berlin") {
    return calendar::icalEventsBetween(text, kStart, kEnd, "cal", zone);
}

// On the June dates used here the daylight rule applies, so New York is four hours behind UTC.
const char* kNewYorkZone =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

} // namespace

TEST(IcalEvents, OneEventWithItsOwnZoneNotesAndCreation) {
    const auto r =
        read(ics(std::string(kNewYorkZone) + "BEGIN:VEVENT\r\nUID:19970901T130000Z-123401@example.com\r\n"
                                             "DTSTAMP:20240501T120000Z\r\nCREATED:20240401T080000Z\r\n"
                                             "DTSTART;TZID=America/New_York:20240604T090000\r\n"
                                             "SUMMARY:Annual Employee Review\\, room 3\r\n"
                                             "DESCRIPTION:Bring the forms\\nand a pen\r\nEND:VEVENT\r\n"));
    // The ASSERT forms end the test at once, which keeps events[0] below from being read when
    // parsing failed.
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.calendarName, "Tests");
    ASSERT_EQ(r.events.size(), 1u);
    const auto& e = r.events[0];
    // 09:00 at -04:00 is 13:00 UTC; read in the default Berlin zone it would have been 07:00.
    EXPECT_EQ(e.startDate, utc(2024, 6, 4, 13));
    EXPECT_EQ(e.title, "Annual Employee Review, room 3");
    EXPECT_EQ(e.notes, std::optional<std::string>("Bring the forms\nand a pen"));
    // CREATED (1 April) wins over DTSTAMP (1 May) when an event has both.
    EXPECT_EQ(e.creationDate, std::optional<plist::Date>(utc(2024, 4, 1, 8)));
    // An event that does not repeat keeps its bare UID; occurrences of a series get a slash and
    // their start appended.
    EXPECT_EQ(e.eventIdentifier, "19970901T130000Z-123401@example.com");
    EXPECT_EQ(e.calendarIdentifier, "cal");
}

TEST(IcalEvents, ZonesFromTheSystemDatabaseFloatingAndAllDay) {
    struct Case {
        const char* start;
        const char* localZone;
        plist::Date expected;
    };
    // No text here has a VTIMEZONE, so the TZID names must be found in the system's zones. Tokyo
    // is nine hours ahead, making 09:00 there 00:00 UTC; Los Angeles is seven behind in June,
    // making it 16:00 UTC. Midnight of 6 June in Tokyo is still 15:00 on 5 June in UTC.
    const Case cases[] = {
        {"DTSTART;TZID=Asia/Tokyo:20240605T090000", "Europe/Berlin", utc(2024, 6, 5, 0)},
        {"DTSTART;TZID=America/Los_Angeles:20240605T090000", "Europe/Berlin", utc(2024, 6, 5, 16)},
        {"DTSTART:20240605T090000", "Asia/Tokyo", utc(2024, 6, 5, 0)},           // floating: the user's zone
        {"DTSTART;VALUE=DATE:20240606", "Asia/Tokyo", utc(2024, 6, 5, 15)},      // all day: local midnight
        {"DTSTART;VALUE=DATE:20240606", "America/New_York", utc(2024, 6, 6, 4)}, // west of Greenwich
    };
    for (const auto& c : cases) {
        const auto r = read(ics(std::string("BEGIN:VEVENT\r\nUID:z\r\nDTSTAMP:20240501T120000Z\r\n") +
                                c.start + "\r\nSUMMARY:Zone\r\nEND:VEVENT\r\n"),
                            c.localZone);
        ASSERT_EQ(r.events.size(), 1u) << c.start;
        EXPECT_EQ(r.events[0].startDate, c.expected) << c.start << " in " << c.localZone;
        // Without a CREATED line the DTSTAMP stands in as the creation date.
        EXPECT_EQ(r.events[0].creationDate, std::optional<plist::Date>(utc(2024, 5, 1, 12))); // DTSTAMP
        EXPECT_FALSE(r.events[0].notes);
    }
}

// The endless 08:00 series has seven occurrences in the week. The 5th is removed by EXDATE, the
// 6th by a cancelled override, the 4th moves to 11:00, and RDATE adds 20:00 on the 8th, leaving
// six.
TEST(IcalEvents, RecurrenceWithExceptionsRdateAndAnOverride) {
    const auto r =
        read(ics("BEGIN:VEVENT\r\nUID:daily@example.com\r\nDTSTAMP:20240101T000000Z\r\n"
                 "DTSTART:20240501T080000Z\r\nRRULE:FREQ=DAILY\r\nEXDATE:20240605T080000Z\r\n"
                 "RDATE:20240608T200000Z\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:daily@example.com\r\nDTSTAMP:20240101T000000Z\r\n"
                 "RECURRENCE-ID:20240604T080000Z\r\nDTSTART:20240604T110000Z\r\n"
                 "SUMMARY:Standup (late)\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:daily@example.com\r\nDTSTAMP:20240101T000000Z\r\n"
                 "RECURRENCE-ID:20240606T080000Z\r\nDTSTART:20240606T080000Z\r\nSTATUS:CANCELLED\r\n"
                 "SUMMARY:Standup\r\nEND:VEVENT\r\n"));
    ASSERT_TRUE(r.error.empty());
    std::vector<std::string> got;
    for (const auto& e : r.events)
        got.push_back(calendar::dateDescription(e.startDate).substr(5, 11) + " " + e.title + " " +
                      e.eventIdentifier.substr(e.eventIdentifier.find('/') + 1));
    // The moved occurrence keeps 08:00, its original start, in its identifier although it now
    // starts at 11:00, so moving it does not make it a different event.
    const std::vector<std::string> want = {
        "06-03 08:00 Standup 20240603T080000Z", "06-04 11:00 Standup (late) 20240604T080000Z",
        "06-07 08:00 Standup 20240607T080000Z", "06-08 08:00 Standup 20240608T080000Z",
        "06-08 20:00 Standup 20240608T200000Z", "06-09 08:00 Standup 20240609T080000Z",
    };
    // Comparing vectors checks the order as well: the extra date must be sorted in between the
    // regular occurrences of the 8th and 9th.
    EXPECT_EQ(got, want);
}

TEST(IcalEvents, BadInputGivesAnErrorAndNothingElse) {
    // The last text is one byte longer than the limit; the others are empty or hold no calendar.
    for (const std::string& text :
         {std::string(""), std::string("garbage\r\n"), std::string("<html>404</html>"),
          std::string(calendar::kMaxIcalBytes + 1, 'x')}) {
        const auto r = read(text);
        // Only the first 20 characters go into the message, or a failure would print the oversized
        // text whole.
        EXPECT_FALSE(r.error.empty()) << text.substr(0, 20);
        EXPECT_TRUE(r.events.empty());
    }
    // A broken event among good ones: the good ones stay readable.
    const auto r =
        read(ics("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:notadate\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nDTSTART:20240604T080000Z\r\nSUMMARY:no uid\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:y\r\nDTSTART:20240604T080000Z\r\nSUMMARY:Fine\r\nEND:VEVENT\r\n"));
    // The first event has an unreadable start and the second no UID; both are dropped without
    // failing the calendar.
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].title, "Fine");
    // With neither CREATED nor DTSTAMP the creation date stays empty.
    EXPECT_FALSE(r.events[0].creationDate);
}

TEST(IcalEvents, AnEventEveryMinuteIsBounded) {
    // The rule repeats each second from 1990, so over a billion occurrences precede the window and
    // 604800 more fall inside it.
    const auto r = read(ics("BEGIN:VEVENT\r\nUID:m\r\nDTSTART:19900101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"
                            "SUMMARY:Busy\r\nEND:VEVENT\r\n"));
    EXPECT_LE(r.events.size(), 1000u);
}

namespace {

// Outlook and Exchange name their zones themselves and send the rules with them.
const char* kWestEuropeZone =
    "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// One line per event: month, day and time, title, then the identifier after its slash. An
// identifier without a slash appears whole, because npos + 1 wraps to 0.
std::vector<std::string> startsAndIds(const calendar::IcalEvents& r) {
    std::vector<std::string> got;
    for (const auto& e : r.events)
        got.push_back(calendar::dateDescription(e.startDate).substr(5, 11) + " " + e.title + " " +
                      e.eventIdentifier.substr(e.eventIdentifier.find('/') + 1));
    return got;
}

} // namespace

// Overrides and exceptions name their own zone, here one that only the text defines; a user in another
// zone must still see the occurrence moved once and the cancelled one not at all.
TEST(IcalEvents, OverridesAndExceptionsInTheTextsOwnZone) {
    // The parameter value is quoted while the VTIMEZONE gives the name bare; the two must still
    // match.
    const std::string tz = "TZID=\"W. Europe Standard Time\"";
    // Five days at 09:00 in +02:00 are 07:00 UTC. Were RECURRENCE-ID or EXDATE read in the user's
    // New York zone, they would mean 13:00 UTC, match no occurrence, and leave the 5th in place
    // and the 6th doubled.
    const auto r =
        read(ics(std::string(kWestEuropeZone) +
                 "BEGIN:VEVENT\r\nUID:040000008200E00074C5B7101A82E0080000000\r\n"
                 " 0A0B0C0D0E0F@outlook\r\n"
                 "DTSTAMP:20240101T000000Z\r\nDTSTART;" +
                 tz + ":20240603T090000\r\nRRULE:FREQ=DAILY;COUNT=5\r\nEXDATE;" + tz +
                 ":20240605T090000\r\nSUMMARY:Sync\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:040000008200E00074C5B7101A82E0080000000\r\n 0A0B0C0D0E0F@outlook\r\n"
                 "DTSTAMP:20240101T000000Z\r\nRECURRENCE-ID;" +
                 tz + ":20240606T090000\r\nDTSTART;" + tz +
                 ":20240606T140000\r\nSUMMARY:Sync (moved)\r\nEND:VEVENT\r\n"),
             "America/New_York");
    ASSERT_TRUE(r.error.empty()) << r.error;
    const std::vector<std::string> want = {
        "06-03 07:00 Sync 20240603T070000Z", "06-04 07:00 Sync 20240604T070000Z",
        "06-06 12:00 Sync (moved) 20240606T070000Z", "06-07 07:00 Sync 20240607T070000Z"};
    EXPECT_EQ(startsAndIds(r), want);
    ASSERT_FALSE(r.events.empty());
    // A CRLF followed by a space continues the line, and both go when it is joined. The series and
    // its override are folded alike here.
    EXPECT_EQ(r.events[0].eventIdentifier.substr(0, r.events[0].eventIdentifier.find('/')),
              "040000008200E00074C5B7101A82E00800000000A0B0C0D0E0F@outlook")
        << "a folded UID is one UID";
}

// Wall times that a clock change skips move forward by the change (read with the offset before it); a
// time it repeats is its first occurrence. The same in the system's zones and in a zone the text defines.
TEST(IcalEvents, SkippedAndRepeatedWallTimes) {
    struct Case {
        const char* zone;
        const char* local; // the event's DTSTART in that zone
        plist::Date expected;
    };
    // Lord Howe shifts by half an hour, between +10:30 and +11:00: the skipped 02:15 is read at
    // +10:30, giving 15:45 UTC the day before. The last two rows repeat Berlin's dates with the
    // zone taken from the text and must give the same instants.
    const Case cases[] = {
        {"Europe/Berlin", "20270328T023000", utc(2027, 3, 28, 1, 30)},        // skipped: 03:30 CEST
        {"Europe/Berlin", "20271031T023000", utc(2027, 10, 31, 0, 30)},       // repeated: the CEST one
        {"Europe/Berlin", "20271031T033000", utc(2027, 10, 31, 2, 30)},       // after the fold
        {"Australia/Lord_Howe", "20271003T021500", utc(2027, 10, 2, 15, 45)}, // skipped half hour
        {"Australia/Lord_Howe", "20270404T014500", utc(2027, 4, 3, 14, 45)},  // repeated half hour
        {"America/Sao_Paulo", "20181104T003000", utc(2018, 11, 4, 3, 30)},    // midnight skipped
        {"America/Sao_Paulo", "20180217T233000", utc(2018, 2, 18, 1, 30)},    // repeated before midnight
        {"America/Sao_Paulo", "20270315T090000", utc(2027, 3, 15, 12)},       // no changes any more
        {"W. Europe Standard Time", "20270328T023000", utc(2027, 3, 28, 1, 30)},
        {"W. Europe Standard Time", "20271031T023000", utc(2027, 10, 31, 0, 30)},
    };
    for (const auto& c : cases) {
        // Three days either side keep an occurrence misread by some hours inside the window, so it
        // fails with its wrong time and not merely as missing.
        const plist::Date from{c.expected.secondsSince2001 - 3 * 86400.0};
        const plist::Date to{c.expected.secondsSince2001 + 3 * 86400.0};
        const std::string zones = std::string(c.zone).rfind("W. ", 0) == 0 ? kWestEuropeZone : "";
        // With UTC as the user's zone, a TZID that was ignored shows up: 02:30 would stay 02:30
        // instead of becoming 01:30.
        const auto r = calendar::icalEventsBetween(
            ics(zones + "BEGIN:VEVENT\r\nUID:gap\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;TZID=" + c.zone +
                ":" + c.local + "\r\nSUMMARY:Change\r\nEND:VEVENT\r\n"),
            from, to, "cal", "UTC");
        ASSERT_EQ(r.events.size(), 1u) << c.zone << " " << c.local;
        EXPECT_EQ(calendar::dateDescription(r.events[0].startDate), calendar::dateDescription(c.expected))
            << c.zone << " " << c.local;
    }
    // A daily series at 02:30 through the spring change: that day's occurrence at 03:30 local.
    const auto r =
        calendar::icalEventsBetween(ics("BEGIN:VEVENT\r\nUID:daily\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;"
                                        "TZID=Europe/Berlin:20270326T023000\r\n"
                                        "RRULE:FREQ=DAILY;COUNT=4\r\nSUMMARY:Night\r\nEND:VEVENT\r\n"),
                                    utc(2027, 3, 25), utc(2027, 4, 1), "cal", "UTC");
    std::vector<std::string> got;
    for (const auto& e : r.events)
        got.push_back(calendar::dateDescription(e.startDate).substr(5, 11));
    // The shift touches the 28th only. Its 02:30 is read at +01:00, giving 01:30 UTC, and the 29th
    // is back at 02:30 local, now 00:30 UTC.
    EXPECT_EQ(got, (std::vector<std::string>{"03-26 01:30", "03-27 01:30", "03-28 01:30", "03-29 00:30"}));
}

TEST(IcalEvents, AFeedsRefreshIntervalAndACutText) {
    struct Case {
        const char* header;
        std::optional<double> seconds;
    };
    // REFRESH-INTERVAL wins over X-PUBLISHED-TTL even when it comes second, so one day beats one
    // week. An unreadable duration counts as none given and leaves the event readable.
    const Case cases[] = {
        {"REFRESH-INTERVAL;VALUE=DURATION:PT4H\r\n", 4 * 3600.0},
        {"X-PUBLISHED-TTL:PT20M\r\n", 20 * 60.0},
        {"X-PUBLISHED-TTL:P1W\r\nREFRESH-INTERVAL;VALUE=DURATION:P1D\r\n", 86400.0},
        {"X-PUBLISHED-TTL:soon\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r =
            read(ics(std::string(c.header) + "BEGIN:VEVENT\r\nUID:r\r\nDTSTART:20240604T080000Z\r\n"
                                             "SUMMARY:R\r\nEND:VEVENT\r\n"));
        EXPECT_EQ(r.refreshSeconds, c.seconds) << c.header;
        EXPECT_EQ(r.events.size(), 1u);
    }
    // A text cut short (a dropped connection, a full disk) is an error, never a calendar with fewer
    // events: fewer events would take reminders away.
    const std::string whole =
        ics("BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240604T080000Z\r\nSUMMARY:A\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240605T080000Z\r\nSUMMARY:B\r\nEND:VEVENT\r\n");
    // The cut falls inside the second event, after the first is complete; even that complete one
    // must not be returned.
    const auto cut = read(whole.substr(0, whole.find("UID:b")));
    EXPECT_FALSE(cut.error.empty());
    EXPECT_TRUE(cut.events.empty());
}

// A date among the exceptions of a timed series takes away that day's occurrence, as calendar
// applications write and read it (python's recurring-ical-events keeps it: a difference we choose).
TEST(IcalEvents, ADateExceptionOfATimedSeriesTakesThatDay) {
    const auto r =
        read(ics("BEGIN:VEVENT\r\nUID:d\r\nDTSTART;TZID=Europe/Berlin:20240603T093000\r\n"
                 "RRULE:FREQ=DAILY;COUNT=4\r\nEXDATE;VALUE=DATE:20240605\r\nSUMMARY:D\r\nEND:VEVENT\r\n"));
    std::vector<std::string> got;
    for (const auto& e : r.events)
        got.push_back(calendar::dateDescription(e.startDate).substr(5, 11));
    // 09:30 in Berlin is 07:30 UTC. The removed day still uses up one of the four in COUNT, so no
    // occurrence on the 7th takes its place.
    EXPECT_EQ(got, (std::vector<std::string>{"06-03 07:30", "06-04 07:30", "06-06 07:30"}));
}
