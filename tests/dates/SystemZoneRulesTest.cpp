// The zones built from the system's time zone database must give, for every zone it holds, the offsets
// the C library gives (its own reader of the same files, used by Qt and every other program of the
// desktop), across the whole span the program computes in, including the years past a file's last
// listed change, where only its footer rule speaks.
#include "dates/IcuSupport.h"
#include "dates/IcuZoneRules.h"
#include "dates/ZoneRules.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace dates::detail;

const std::filesystem::path database = "/usr/share/zoneinfo";

constexpr std::int64_t from1900 = -2208988800;
constexpr std::int64_t until2200 = 7258118400;

std::vector<unsigned char> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every zone of the database (leap-second "right/" and duplicate "posix/" trees left out).
std::vector<std::string> databaseZones() {
    std::vector<std::string> zones;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(database)) {
        const std::string name = entry.path().lexically_relative(database).string();
        if (!entry.is_regular_file() || name.rfind("right/", 0) == 0 || name.rfind("posix/", 0) == 0) {
            continue;
        }
        const auto bytes = bytesOf(entry.path());
        if (bytes.size() > 4 && std::equal(bytes.begin(), bytes.begin() + 4, "TZif")) {
            zones.push_back(name);
        }
    }
    return zones;
}

class CLibraryZone {
public:
    // A zone of the database, or (named = false) a POSIX rule.
    explicit CLibraryZone(const std::string& zone, bool named = true) {
        if (const char* tz = std::getenv("TZ")) {
            saved_ = tz;
        }
        setenv("TZ", ((named ? ":" : "") + zone).c_str(), 1);
        tzset();
    }
    ~CLibraryZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    CLibraryZone(const CLibraryZone&) = delete;
    CLibraryZone& operator=(const CLibraryZone&) = delete;

    static std::int64_t offsetAt(std::int64_t seconds) {
        const std::time_t t = seconds;
        std::tm local{};
        localtime_r(&t, &local);
        return local.tm_gmtoff;
    }

private:
    std::optional<std::string> saved_;
};

std::int64_t icuOffsetAt(const icu::TimeZone& zone, std::int64_t seconds) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    zone.getOffset(static_cast<UDate>(seconds) * 1000.0, false, raw, dst, status);
    EXPECT_TRUE(U_SUCCESS(status));
    return (std::int64_t{raw} + dst) / 1000;
}

TEST(SystemZoneRules, EveryZoneAgreesWithTheCLibrary) {
    const std::vector<std::string> zones = databaseZones();
    ASSERT_GT(zones.size(), 300u) << "the system's time zone database (tzdata) is missing";
    for (const std::string& name : zones) {
        const ZoneRules rules = parseTzif(bytesOf(database / name));
        const auto zone = makeTimeZone(name);
        const CLibraryZone cLibrary(name);
        std::vector<std::int64_t> instants;
        for (const ZoneChange& change : allChanges(rules, until2200)) {
            if (change.at >= from1900) {
                instants.push_back(change.at - 1);
                instants.push_back(change.at);
            }
        }
        for (std::int64_t t = from1900; t < until2200; t += 97 * 86400 + 3907) {
            instants.push_back(t);
        }
        int mismatches = 0;
        for (std::int64_t t : instants) {
            const std::int64_t expected = CLibraryZone::offsetAt(t);
            const std::int64_t got = icuOffsetAt(*zone, t);
            if (got != expected && ++mismatches <= 3) {
                ADD_FAILURE() << name << " at " << t << ": " << got << " instead of " << expected;
            }
        }
    }
}

// TZ may hold a rule of its own; every form of its dates, as the C library reads them.
TEST(SystemZoneRules, PosixRulesAgreeWithTheCLibrary) {
    const char* const rules[] = {
        "CET-1CEST,M3.5.0,M10.5.0/3",

        "<-03>3<-02>,M3.2.0,M11.1.0",
        "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
        "IST-1GMT0,M10.5.0,M3.5.0/1",
        "EET-2EEST,M3.4.4/50,M10.4.4/50",
        "AEST-10AEDT,M10.1.0,M4.1.0/3",
        "XST3XDT,J60/2,J300/2",
        "XST3XDT2,59/2,300/25",
        "<+0530>-5:30",
        "XST-5:45:30XDT-6:15,M4.1.0/1:30,M9.5.6/23:59:59",
    };
    for (const char* text : rules) {
        const auto rule = parsePosixTz(text);
        ASSERT_TRUE(rule.has_value()) << text;
        const auto zone = makeIcuZone(text, rulesFromPosix(*rule));
        const CLibraryZone cLibrary(text, false);
        int mismatches = 0;
        // 2010-2019, every half hour.
        for (std::int64_t t = 1262304000; t < 1577836800; t += 1800) {
            const std::int64_t expected = CLibraryZone::offsetAt(t);
            const std::int64_t got = icuOffsetAt(*zone, t);
            if (got != expected && ++mismatches <= 3) {
                ADD_FAILURE() << text << " at " << t << ": " << got << " instead of " << expected;
            }
        }
    }
}

// The zone ICU's calendars use answers from a table read from the RuleBasedTimeZone it wraps; at and
// around every change both must give the same standard and daylight parts, for instants and for wall
// times (a wall time skipped or repeated by the change included).
TEST(SystemZoneRules, TheTabulatedZoneAnswersAsItsRules) {
    for (const std::string& name : databaseZones()) {
        const ZoneRules rules = parseTzif(bytesOf(database / name));
        const auto tabulated = makeIcuZone(name, rules);
        const auto plain = makeIcuRules(name, rules);
        std::int32_t before = rules.initial.offset;
        int mismatches = 0;
        for (const ZoneChange& change : allChanges(rules, until2200)) {
            const double at = static_cast<double>(change.at) * 1000.0;
            for (double wallOffset : {0.0, before * 1000.0, change.to.offset * 1000.0}) {
                for (double nudge : {-1.0, 0.0, 1.0}) {
                    for (UBool local : {false, true}) {
                        if (!local && wallOffset != 0.0) {
                            continue;
                        }
                        const UDate date = at + wallOffset + nudge;
                        UErrorCode status = U_ZERO_ERROR;
                        std::int32_t raw[2] = {0, 0};
                        std::int32_t dst[2] = {0, 0};
                        tabulated->getOffset(date, local, raw[0], dst[0], status);
                        plain->getOffset(date, local, raw[1], dst[1], status);
                        ASSERT_TRUE(U_SUCCESS(status));
                        if ((raw[0] != raw[1] || dst[0] != dst[1]) && ++mismatches <= 3) {
                            ADD_FAILURE() << name << (local ? " wall " : " at ") << date << ": " << raw[0]
                                          << "+" << dst[0] << " instead of " << raw[1] << "+" << dst[1];
                        }
                    }
                }
            }
            before = change.to.offset;
        }
    }
}

} // namespace
