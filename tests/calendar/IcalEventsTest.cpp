#include "calendar/IcalEvents.h"

#include "calendar/ImportedEvents.h"
#include "dates/PlainDate.h"

#include <gtest/gtest.h>

namespace {

plist::Date utc(int y, int mo, int d, int h = 0, int mi = 0) {
    // Days from civil (proleptic Gregorian), to seconds since 1970.
    y -= mo <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const double days = static_cast<double>(era * 146097 + doe - 719468);
    return dates::dateWithTimeIntervalSince1970(days * 86400.0 + h * 3600.0 + mi * 60.0);
}

std::string ics(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\nX-WR-CALNAME:Tests\r\n" + body +
           "END:VCALENDAR\r\n";
}

// A week from Monday 2024-06-03 00:00 UTC.
const plist::Date kStart = utc(2024, 6, 3);
const plist::Date kEnd = utc(2024, 6, 10);

calendar::IcalEvents read(const std::string& text, const std::string& zone = "Europe/Berlin") {
    return calendar::icalEventsBetween(text, kStart, kEnd, "cal", zone);
}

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
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.calendarName, "Tests");
    ASSERT_EQ(r.events.size(), 1u);
    const auto& e = r.events[0];
    EXPECT_EQ(e.startDate, utc(2024, 6, 4, 13));
    EXPECT_EQ(e.title, "Annual Employee Review, room 3");
    EXPECT_EQ(e.notes, std::optional<std::string>("Bring the forms\nand a pen"));
    EXPECT_EQ(e.creationDate, std::optional<plist::Date>(utc(2024, 4, 1, 8)));
    EXPECT_EQ(e.eventIdentifier, "19970901T130000Z-123401@example.com");
    EXPECT_EQ(e.calendarIdentifier, "cal");
}

TEST(IcalEvents, ZonesFromTheSystemDatabaseFloatingAndAllDay) {
    struct Case {
        const char* start;
        const char* localZone;
        plist::Date expected;
    };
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
        EXPECT_EQ(r.events[0].creationDate, std::optional<plist::Date>(utc(2024, 5, 1, 12))); // DTSTAMP
        EXPECT_FALSE(r.events[0].notes);
    }
}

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
    const std::vector<std::string> want = {
        "06-03 08:00 Standup 20240603T080000Z", "06-04 11:00 Standup (late) 20240604T080000Z",
        "06-07 08:00 Standup 20240607T080000Z", "06-08 08:00 Standup 20240608T080000Z",
        "06-08 20:00 Standup 20240608T200000Z", "06-09 08:00 Standup 20240609T080000Z",
    };
    EXPECT_EQ(got, want);
}

TEST(IcalEvents, BadInputGivesAnErrorAndNothingElse) {
    for (const std::string& text :
         {std::string(""), std::string("garbage\r\n"), std::string("<html>404</html>"),
          std::string(calendar::kMaxIcalBytes + 1, 'x')}) {
        const auto r = read(text);
        EXPECT_FALSE(r.error.empty()) << text.substr(0, 20);
        EXPECT_TRUE(r.events.empty());
    }
    // A broken event among good ones: the good ones stay readable.
    const auto r =
        read(ics("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:notadate\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nDTSTART:20240604T080000Z\r\nSUMMARY:no uid\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:y\r\nDTSTART:20240604T080000Z\r\nSUMMARY:Fine\r\nEND:VEVENT\r\n"));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].title, "Fine");
    EXPECT_FALSE(r.events[0].creationDate);
}

TEST(IcalEvents, AnEventEveryMinuteIsBounded) {
    const auto r = read(ics("BEGIN:VEVENT\r\nUID:m\r\nDTSTART:19900101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"
                            "SUMMARY:Busy\r\nEND:VEVENT\r\n"));
    EXPECT_LE(r.events.size(), 1000u);
}
