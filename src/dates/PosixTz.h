#pragma once

// Internal to the dates library: the POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3") that ends a TZif file
// and that TZ itself may hold: a standard offset and, optionally, a daylight-saving offset with the
// yearly dates on which it starts and ends. Offsets here are seconds east of UTC (the text counts west).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dates::detail {

struct PosixDateRule {
    enum class Kind {
        julianNoLeap, // "Jn": day 1-365, 29 February never counted
        zeroBased,    // "n": day 0-365, 29 February counted
        monthWeekDay, // "Mm.w.d": weekday d (0 = Sunday) of week w (5 = last) of month m
    };
    Kind kind = Kind::monthWeekDay;
    int day = 0;
    int month = 0;
    int week = 0;
    int weekday = 0;
    // Local time of the change, in the offset in force before it; may lie outside the day.
    std::int32_t seconds = 7200;
};

struct PosixTz {
    std::string standardName;
    std::int32_t standardOffset = 0;
    struct Daylight {
        std::string name;
        std::int32_t offset = 0;
        PosixDateRule start; // into daylight-saving time
        PosixDateRule end;   // back to standard time
    };
    std::optional<Daylight> daylight;
};

// Empty when the text is not a rule (unknown syntax, out-of-range fields, trailing text).
std::optional<PosixTz> parsePosixTz(std::string_view text);

// One change of offset that the rule makes.
struct PosixChange {
    std::int64_t at; // seconds since 1970 UTC
    bool toDaylight;
};

// The rule's changes in one (local) year, in time order; none for a rule without daylight saving.
std::vector<PosixChange> posixChangesInYear(const PosixTz& rule, std::int64_t year);

// The local day (days since 1970-01-01) on which a date rule falls in a year.
std::int64_t posixRuleDay(const PosixDateRule& rule, std::int64_t year);

} // namespace dates::detail
