// Zone rules come from the system's time zone database, not from the older copy compiled into ICU:
// the zones below changed their rules after ICU 72's data (2022e), and each case is an instant where
// the two disagree. They hold with the system's tzdata 2024b or later.
#include "dates/SystemZones.h"

#include "DatesTestSupport.h"
#include "TemporaryFolder.h"
#include "dates/CalendarArithmetic.h"
#include "dates/CalendarArithmeticDetail.h"
#include "dates/DateFormatting.h"
#include "dates/IcuZoneRules.h"
#include "dates/ZoneRules.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dates;
using dates_test::at;
using dates_test::Wall;
namespace fs = std::filesystem;

const char* const menuPattern = "EEE M/d/yyyy hh:mm a";

PlainDate utc(const Wall& wall) {
    return at(wall, "UTC");
}

struct FormatCase {
    const char* zone;
    Wall utcTime;
    const char* expected;
    int hourOfDay;
};

TEST(SystemZones, FormatsAndReadsFieldsByTheSystemsRules) {
    const FormatCase cases[] = {
        // No daylight saving since 2022 (ICU: 01:00 PM, summer time).
        {"America/Mexico_City", {2025, 7, 1, 18, 0, 0}, "Tue 7/1/2025 12:00 PM", 12},
        // -03 all year since October 2024 (ICU: -04 in the southern winter).
        {"America/Asuncion", {2025, 7, 1, 18, 0, 0}, "Tue 7/1/2025 03:00 PM", 15},
        // All of Kazakhstan on +05 since March 2024 (ICU: +06, already the next day).
        {"Asia/Almaty", {2025, 7, 1, 18, 0, 0}, "Tue 7/1/2025 11:00 PM", 23},
        // -02 standard with summer time -01 since 2023 (ICU: -03 and -02).
        {"America/Nuuk", {2025, 7, 1, 18, 0, 0}, "Tue 7/1/2025 05:00 PM", 17},
        {"America/Nuuk", {2025, 1, 15, 18, 0, 0}, "Wed 1/15/2025 04:00 PM", 16},
        // Ramadan 2023 ended on 23 April, not on the 30th that ICU's data foresaw.
        {"Africa/Casablanca", {2023, 4, 25, 12, 0, 0}, "Tue 4/25/2023 01:00 PM", 13},
        // A zone that ICU's data does not know at all (split from Ojinaga in 2022).
        {"America/Ciudad_Juarez", {2025, 1, 15, 18, 0, 0}, "Wed 1/15/2025 11:00 AM", 11},
    };
    for (const auto& c : cases) {
        const PlainDate instant = utc(c.utcTime);
        EXPECT_EQ(dateStringWithFormat(instant, menuPattern, {c.zone, "en_US"}), c.expected) << c.zone;
        EXPECT_EQ(CalendarDate(instant, c.zone).hourOfDay(), c.hourOfDay) << c.zone;
    }
}

struct StepCase {
    const char* name;
    const char* zone;
    Wall start; // UTC
    int days, hours;
    Wall expected; // UTC
};

// A day keeps the wall-clock time across the change; 24 hours do not. Casablanca's change back to +01
// after Ramadan 2023 came a week before the one in ICU's data; Nuuk's summer time starts at -02.
TEST(SystemZones, CalendarStepsAcrossTheSystemsDaylightSavingChanges) {
    const StepCase cases[] = {
        {"Casablanca, a day", "Africa/Casablanca", {2023, 4, 22, 9, 0, 0}, 1, 0, {2023, 4, 23, 8, 0, 0}},
        {"Casablanca, 24 hours", "Africa/Casablanca", {2023, 4, 22, 9, 0, 0}, 0, 24, {2023, 4, 23, 9, 0, 0}},
        {"Casablanca, a day back",
         "Africa/Casablanca",
         {2023, 4, 23, 8, 0, 0},
         -1,
         0,
         {2023, 4, 22, 9, 0, 0}},
        {"Nuuk, a day", "America/Nuuk", {2025, 3, 29, 11, 0, 0}, 1, 0, {2025, 3, 30, 10, 0, 0}},
        {"Asuncion, no change any more",
         "America/Asuncion",
         {2025, 3, 22, 12, 0, 0},
         1,
         0,
         {2025, 3, 23, 12, 0, 0}},
    };
    for (const auto& c : cases) {
        const Locality locality{c.zone, "en_US"};
        const PlainDate start = utc(c.start);
        const PlainDate expected = utc(c.expected);
        EXPECT_EQ(dateByIncrementingYears(start, 0, 0, c.days, c.hours, 0, 0, locality), expected) << c.name;
        if (c.hours == 0) {
            EXPECT_EQ(detail::icuIncrement(start, 0, 0, c.days, locality), expected) << c.name;
            const CalendarDifference oneDay{0, 0, c.days, 0, 0, 0};
            EXPECT_EQ(calendarDifferenceSinceDate(expected, start, locality), oneDay) << c.name;
            EXPECT_EQ(detail::icuCalendarDifference(expected, start, locality), oneDay) << c.name;
        }
    }
    // 23 hours across the Casablanca change are short of a calendar day.
    const Locality casablanca{"Africa/Casablanca", "en_US"};
    EXPECT_EQ(
        calendarDifferenceSinceDate(utc({2023, 4, 23, 7, 30, 0}), utc({2023, 4, 22, 9, 0, 0}), casablanca),
        (CalendarDifference{0, 0, 0, 22, 30, 0}));
}

// ---- TZif files as outside input

std::vector<unsigned char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::vector<unsigned char>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const fs::path systemDatabase = "/usr/share/zoneinfo";

// A small version 2 file: one standard type, one daylight type, two changes and a footer.
struct TzifParts {
    std::vector<std::int64_t> times{1711846800, 1729990800};
    std::vector<unsigned char> typeOf{1, 0};
    std::vector<std::int32_t> offsets{3600, 7200};
    std::vector<unsigned char> daylight{0, 1};
    std::vector<unsigned char> abbreviationAt{0, 4};
    std::string abbreviations{std::string("CET\0CEST\0", 9)};
    std::string footer = "\nCET-1CEST,M3.5.0,M10.5.0/3\n";
    std::uint32_t extraTypes = 0; // claimed in the header beyond those written
};

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(v >> shift));
    }
}

std::vector<unsigned char> tzif(const TzifParts& p) {
    std::vector<unsigned char> out;
    const auto header = [&](std::uint32_t times, std::uint32_t types, std::uint32_t chars) {
        out.insert(out.end(), {'T', 'Z', 'i', 'f', '2'});
        out.insert(out.end(), 15, 0);
        for (std::uint32_t count : {0u, 0u, 0u, times, types, chars}) {
            put32(out, count);
        }
    };
    header(0, 1, 1); // a minimal version 1 block, which readers of version 2 skip
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0});
    header(static_cast<std::uint32_t>(p.times.size()),
           static_cast<std::uint32_t>(p.offsets.size()) + p.extraTypes,
           static_cast<std::uint32_t>(p.abbreviations.size()));
    for (std::int64_t t : p.times) {
        put32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) >> 32));
        put32(out, static_cast<std::uint32_t>(t));
    }
    out.insert(out.end(), p.typeOf.begin(), p.typeOf.end());
    for (std::size_t i = 0; i < p.offsets.size(); ++i) {
        put32(out, static_cast<std::uint32_t>(p.offsets[i]));
        out.push_back(p.daylight[i]);
        out.push_back(p.abbreviationAt[i]);
    }
    out.insert(out.end(), p.abbreviations.begin(), p.abbreviations.end());
    out.insert(out.end(), p.footer.begin(), p.footer.end());
    return out;
}

TEST(TzifFile, ReadsTheChangesAndTheFooter) {
    const detail::ZoneRules rules = detail::parseTzif(tzif({}));
    EXPECT_EQ(rules.initial, (detail::ZoneType{3600, false, "CET"}));
    ASSERT_EQ(rules.changes.size(), 2u);
    EXPECT_EQ(rules.changes[0].at, 1711846800);
    EXPECT_EQ(rules.changes[0].to, (detail::ZoneType{7200, true, "CEST"}));
    ASSERT_TRUE(rules.footer && rules.footer->daylight);
    // Past the last listed change the footer gives 2025's changes.
    const auto later = detail::footerChanges(rules, 1767225600); // until 2026
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].at, 1743296400); // 30 March 2025 01:00 UTC
    EXPECT_EQ(later[1].at, 1761440400); // 26 October 2025 01:00 UTC
}

TEST(TzifFile, RefusesDamagedFiles) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* why;
    };
    const auto with = [](auto change) {
        TzifParts parts;
        change(parts);
        return tzif(parts);
    };
    std::vector<unsigned char> badMagic = tzif({});
    badMagic[0] = 'X';
    std::vector<unsigned char> truncated = tzif({});
    truncated.resize(truncated.size() - 40);
    std::vector<unsigned char> hugeCount = tzif({});
    hugeCount[44 + 7 + 20 + 12] = 0x7f; // the second header's transition count
    const Case cases[] = {
        {"empty", {}, "truncated"},
        {"not a TZif file", badMagic, "not a TZif file"},
        {"cut short", truncated, "truncated"},
        {"counts beyond any zone", hugeCount, "counts out of range"},
        {"type index out of range", with([](TzifParts& p) { p.typeOf[1] = 7; }), "type out of range"},
        {"times out of order", with([](TzifParts& p) {
             p.times = {1729990800, 1711846800};
         }),
         "out of order"},
        {"offset beyond a day", with([](TzifParts& p) { p.offsets[0] = 200000; }), "local time type"},
        {"abbreviation outside its table", with([](TzifParts& p) { p.abbreviationAt[1] = 40; }),
         "local time type"},
        {"abbreviation never ends", with([](TzifParts& p) { p.abbreviations.back() = 'X'; }),
         "not terminated"},
        {"more types claimed than written", with([](TzifParts& p) { p.extraTypes = 1; }), ""},
        {"footer not a rule", with([](TzifParts& p) { p.footer = "\nCET-1CEST,M13.5.0\n"; }), "footer"},
        {"footer never ends", with([](TzifParts& p) { p.footer = "\nCET-1"; }), "footer"},
        {"fixed footer disagrees", with([](TzifParts& p) { p.footer = "\n<+05>-5\n"; }), "footer disagrees"},
    };
    for (const auto& c : cases) {
        try {
            detail::parseTzif(c.bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const detail::ZoneFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// Whatever a damaged file holds, reading it and making a zone of it either works or says why.
TEST(TzifFile, SurvivesEveryCutAndRandomDamage) {
    const std::vector<unsigned char> good = bytesOf(systemDatabase / "America/Nuuk");
    ASSERT_FALSE(good.empty());
    const auto tryRead = [](const std::vector<unsigned char>& bytes) {
        try {
            const detail::ZoneRules rules = detail::parseTzif(bytes);
            (void)detail::allChanges(rules, 7258118400);
            (void)detail::makeIcuZone("Test/Zone", rules);
        } catch (const detail::ZoneFileError&) {
        }
    };
    for (std::size_t length = 0; length < good.size(); ++length) {
        tryRead(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    std::mt19937 random(20250701);
    for (int i = 0; i < 3000; ++i) {
        std::vector<unsigned char> bytes = good;
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
            bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
        }
        tryRead(bytes);
    }
}

// ---- The user's zone and the database, on files of the test's own

class ZoneSetup : public ::testing::Test {
protected:
    ZoneSetup() {
        if (const char* tz = std::getenv("TZ")) {
            savedTz_ = tz;
        }
        copyZone("Europe/Berlin");
        copyZone("America/New_York");
        copyZone("America/Mexico_City");
        sources_.database = (folder_ / "zoneinfo").string();
        sources_.localtime = (folder_ / "localtime").string();
        sources_.timezoneName = (folder_ / "timezone").string();
        detail::setZoneSourcesForTesting(sources_);
        setZoneLog([this](std::string_view line) { log.emplace_back(line); });
        useTz(nullptr);
    }
    ~ZoneSetup() override {
        setZoneLog({});
        detail::setZoneSourcesForTesting(std::nullopt);
        useTz(savedTz_ ? savedTz_->c_str() : nullptr);
    }

    void copyZone(const std::string& name) { write(database(name), bytesOf(systemDatabase / name)); }
    fs::path database(const std::string& name) const { return folder_ / "zoneinfo" / name; }
    fs::path path(const std::string& name) const { return folder_ / name; }
    static void useTz(const char* value) {
        if (value != nullptr) {
            setenv("TZ", value, 1);
        } else {
            unsetenv("TZ");
        }
    }
    void linkLocaltime(const std::string& zone) {
        fs::remove(path("localtime"));
        fs::create_symlink(database(zone), path("localtime"));
    }

    // 1 July 2025 18:00 UTC in the user's zone.
    static std::string userTime() {
        return dateStringWithFormat(utc({2025, 7, 1, 18, 0, 0}), "HH:mm", {"", "en_US"});
    }

    std::vector<std::string> log;

private:
    testing_support::TemporaryFolder folder_;
    detail::ZoneSources sources_;
    std::optional<std::string> savedTz_;
};

TEST_F(ZoneSetup, TheUsersZoneIsTheOneTzOrLocaltimeNames) {
    linkLocaltime("Europe/Berlin");
    write(path("custom-zone"), bytesOf(database("America/Mexico_City")));
    struct Case {
        const char* tz; // null: unset
        std::string id;
        const char* time;
        bool logged;
    };
    const std::string newYorkPath = database("America/New_York").string();
    const std::string newYorkPathTz = ":" + newYorkPath;
    const std::string customPath = path("custom-zone").string();
    const Case cases[] = {
        {nullptr, "Europe/Berlin", "20:00", false},
        {":America/New_York", "America/New_York", "14:00", false},
        {"America/Mexico_City", "America/Mexico_City", "12:00", false},
        {newYorkPath.c_str(), "America/New_York", "14:00", false},
        {newYorkPathTz.c_str(), "America/New_York", "14:00", false},
        {customPath.c_str(), customPath, "12:00", false},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3", "20:00", false},
        {"<+0530>-5:30", "<+0530>-5:30", "23:30", false},
        {"", "UTC", "18:00", false},
        {"Nowhere/Land", "UTC", "18:00", true},
    };
    for (const auto& c : cases) {
        log.clear();
        useTz(c.tz);
        EXPECT_EQ(userTimeZoneId(), c.id) << (c.tz ? c.tz : "unset");
        EXPECT_EQ(userTime(), c.time) << (c.tz ? c.tz : "unset");
        EXPECT_EQ(log.size(), c.logged ? 1u : 0u) << (c.tz ? c.tz : "unset") << ::testing::PrintToString(log);
        // The user's zone is also the one a calendar date made without a zone carries.
        EXPECT_EQ(CalendarDate(PlainDate{0}).timeZone(), c.id);
    }
}

TEST_F(ZoneSetup, LocaltimeCopiedNamedOrMissing) {
    struct Case {
        const char* name;
        const char* localtimeFrom; // a zone copied to localtime, or null for none
        const char* timezoneFile;  // the contents of /etc/timezone, or null for none
        std::string id;
        const char* time;
    };
    const std::string localtimePath = path("localtime").string();
    const Case cases[] = {
        {"copy named by /etc/timezone", "America/New_York", "America/New_York\n", "America/New_York",
         "14:00"},
        {"copy without a name", "America/New_York", nullptr, localtimePath, "14:00"},
        {"no local zone at all", nullptr, nullptr, "UTC", "18:00"},
        {"only /etc/timezone", nullptr, "Europe/Berlin", "Europe/Berlin", "20:00"},
        {"/etc/timezone naming a path", "America/New_York", "../../etc/passwd\n", localtimePath, "14:00"},
    };
    for (const auto& c : cases) {
        fs::remove(path("localtime"));
        fs::remove(path("timezone"));
        if (c.localtimeFrom) {
            fs::copy_file(database(c.localtimeFrom), path("localtime"));
        }
        if (c.timezoneFile) {
            std::ofstream(path("timezone")) << c.timezoneFile;
        }
        reloadZoneRules();
        EXPECT_EQ(userTimeZoneId(), c.id) << c.name;
        EXPECT_EQ(userTime(), c.time) << c.name;
        EXPECT_TRUE(log.empty()) << c.name << ::testing::PrintToString(log);
    }
}

TEST_F(ZoneSetup, ADamagedOrMissingZoneFallsBackWithOneLogLine) {
    std::vector<unsigned char> damaged = bytesOf(database("Europe/Berlin"));
    damaged.resize(damaged.size() / 2);
    write(database("Europe/Paris"), damaged);        // ICU knows this one
    write(database("Test/Broken"), {'T', 'Z', 'i'}); // ICU does not
    const Locality paris{"Europe/Paris", "en_US"};
    const PlainDate summer = utc({2025, 7, 1, 18, 0, 0});

    EXPECT_EQ(dateStringWithFormat(summer, "HH:mm", paris), "20:00"); // ICU's copy, close enough here
    EXPECT_EQ(calendarDifferenceSinceDate(summer, summer, paris), CalendarDifference{});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Europe/Paris"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("truncated"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("ICU's built-in rules"), std::string::npos) << log[0];

    EXPECT_THROW(checkTimeZoneId("Test/Broken"), DateError);
    EXPECT_THROW(checkTimeZoneId("Test/Broken"), DateError);
    EXPECT_EQ(log.size(), 2u); // once for the broken file, not at every use
    EXPECT_THROW(checkTimeZoneId("Test/Missing"), DateError);
    EXPECT_THROW(checkTimeZoneId("../zoneinfo/Europe/Berlin"), DateError);
    EXPECT_EQ(log.size(), 2u);

    // The user's own zone: a damaged /etc/localtime gives way to the database's file of its name, or,
    // with no name, to UTC; the program keeps running either way.
    write(path("localtime"), damaged);
    std::ofstream(path("timezone")) << "America/New_York\n";
    reloadZoneRules();
    EXPECT_EQ(userTimeZoneId(), "America/New_York");
    EXPECT_EQ(userTime(), "14:00");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[2].find("using " + database("America/New_York").string()), std::string::npos) << log[2];

    fs::remove(path("timezone"));
    reloadZoneRules();
    EXPECT_EQ(userTime(), "18:00");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[3].find("using UTC"), std::string::npos) << log[3];
    userTime();
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(ZoneSetup, ChangesOfTheSystemAreSeenAtTheNextReload) {
    linkLocaltime("Europe/Berlin");
    reloadZoneRules();
    EXPECT_EQ(userTimeZoneId(), "Europe/Berlin");
    copyZone("America/Mexico_City");
    write(database("Test/Zone"), bytesOf(database("Europe/Berlin")));
    const Locality test{"Test/Zone", "en_US"};
    EXPECT_EQ(dateStringWithFormat(utc({2025, 7, 1, 18, 0, 0}), "HH:mm", test), "20:00");

    // The user moves; tzdata brings new rules for a zone.
    linkLocaltime("America/New_York");
    write(database("Test/Zone"), bytesOf(database("America/Mexico_City")));
    EXPECT_EQ(userTimeZoneId(), "Europe/Berlin"); // read once, not at every use
    EXPECT_EQ(dateStringWithFormat(utc({2025, 7, 1, 18, 0, 0}), "HH:mm", test), "20:00");

    reloadZoneRules();
    EXPECT_EQ(userTimeZoneId(), "America/New_York");
    EXPECT_EQ(userTime(), "14:00");
    EXPECT_EQ(dateStringWithFormat(utc({2025, 7, 1, 18, 0, 0}), "HH:mm", test), "12:00");
    // Arithmetic follows too: its offset tables are made afresh.
    EXPECT_EQ(dateByIncrementingYears(utc({2025, 3, 8, 14, 0, 0}), 0, 0, 1, 0, 0, 0, {"", "en_US"}),
              utc({2025, 3, 9, 13, 0, 0}));
}

} // namespace
