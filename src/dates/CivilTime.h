#pragma once

// Internal to the dates library: proleptic Gregorian civil dates on wall-clock milliseconds (local
// time counted like UTC since 1970), for the arithmetic that does not need ICU.

#include <algorithm>
#include <cstdint>

namespace dates::detail {

inline constexpr std::int64_t millisPerDay = 86'400'000;

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

struct CivilDay {
    std::int64_t year;
    int month; // 1-12
    int day;   // 1-31
};

// Days since 1970-01-01 (H. Hinnant's algorithms).
constexpr std::int64_t daysFromCivil(CivilDay c) {
    const std::int64_t y = c.year - (c.month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (c.month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + c.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr CivilDay civilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr int daysInMonth(std::int64_t year, int month) {
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : lengths[month - 1];
}

// The wall-clock time moved by whole months, keeping the time of day and the day of the month, which
// is clamped to the end of a shorter target month.
constexpr std::int64_t addMonthsToWall(std::int64_t wall, std::int64_t months) {
    const std::int64_t days = floorDiv(wall, millisPerDay);
    const std::int64_t timeOfDay = wall - days * millisPerDay;
    const CivilDay from = civilFromDays(days);
    const std::int64_t total = from.year * 12 + (from.month - 1) + months;
    const std::int64_t year = floorDiv(total, 12);
    const int month = static_cast<int>(total - year * 12) + 1;
    const int day = std::min(from.day, daysInMonth(year, month));
    return daysFromCivil({year, month, day}) * millisPerDay + timeOfDay;
}

// Whole months from one wall-clock time's month to another's, ignoring days and times.
constexpr std::int64_t monthNumber(std::int64_t wall) {
    const CivilDay c = civilFromDays(floorDiv(wall, millisPerDay));
    return c.year * 12 + (c.month - 1);
}

} // namespace dates::detail
