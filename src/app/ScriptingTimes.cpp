/*
 * Reads the dates, durations and repeat intervals that a person or script types, and writes dates
 * and intervals back as text. The parsers share a cursor style: a string_view is shortened from
 * the front by takeNumber, takeFixed and take, and input is accepted only when nothing is left
 * over. Date parsers collect the clock reading in a Wall, which becomes an instant through
 * localInstant when the zone is the user's, or through utcSeconds and an offset when the text
 * gives one. Unreadable text yields an empty optional, whereas dueDateProblem returns a message
 * for a date that was read but cannot be used.
 */
#include "app/ScriptingTimes.h"

#include "dates/CalendarDate.h"
#include "dates/PlainDate.h"
#include "i18n/Translate.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace app {

namespace {

// Returns a view into the caller's characters, so the text behind it must outlive the result.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A run of digits at the front, at most maxDigits of them; nothing when there is none or too many.
std::optional<std::int64_t> takeNumber(std::string_view& text, std::size_t maxDigits) {
    std::size_t n = 0;
    std::int64_t value = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) {
        // A further digit after the limit is a refusal, not a place to stop: with a limit of 2,
        // "123:00" fails instead of being read as 12. The limit also keeps value from overflowing.
        if (n == maxDigits)
            return std::nullopt;
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (n == 0)
        return std::nullopt;
    text.remove_prefix(n);
    return value;
}

// Exactly `digits` digits at the front.
std::optional<int> takeFixed(std::string_view& text, std::size_t digits) {
    if (text.size() < digits)
        return std::nullopt;
    // Only the first digits characters are shown to takeNumber, so a longer run is split, not
    // refused: from "0100" two digits give 1 and leave "00". A shorter run such as "1:" leaves
    // something in head and fails.
    std::string_view head = text.substr(0, digits);
    auto value = takeNumber(head, digits);
    if (!value || !head.empty())
        return std::nullopt;
    text.remove_prefix(digits);
    return static_cast<int>(*value);
}

// Consumes the character only when it matches, so calls can be chained with || to try alternatives
// on the same text.
bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Names must be in lower case, because parseUnits lowers the input before it compares.
struct Unit {
    const char* name;
    std::int64_t amount; // seconds, or the place in an interval value
};

// Numbers with units, largest unit first and each once: the units' amounts summed with their counts.
// Returns the count per unit (in the table's order); nothing when malformed or all zero.
template <std::size_t N>
std::optional<std::array<std::int64_t, N>> parseUnits(std::string_view text,
                                                      const std::array<Unit, N>& units) {
    const std::string lower = lowered(trimmed(text));
    // Views into lower, which therefore has to stay a named local for as long as the loop runs.
    std::string_view rest = lower;
    if (rest.empty())
        return std::nullopt;
    std::array<std::int64_t, N> counts{};
    std::size_t next = 0; // the first unit still allowed
    bool any = false;
    while (!rest.empty()) {
        // Six digits at most keep a count at 999999 or less, so even that many weeks in seconds
        // fit easily in 64 bits. A space between parts fails here too: "2h30m" is read, "2h 30m"
        // is not.
        const auto count = takeNumber(rest, 6);
        if (!count)
            return std::nullopt;
        std::size_t found = N;
        for (std::size_t u = next; u < N; ++u) {
            const std::string_view name = units[u].name;
            // "m" must not take the "m" of "mo".
            if (rest.substr(0, name.size()) == name && !(name == "m" && rest.size() > 1 && rest[1] == 'o')) {
                found = u;
                break;
            }
        }
        // Reached for a number without a unit, an unknown unit, and a unit that is repeated or out
        // of order, such as the "h" in "5m2h".
        if (found == N)
            return std::nullopt;
        rest.remove_prefix(std::string_view(units[found].name).size());
        counts[found] = *count;
        any = any || *count > 0;
        // Moving past the unit just used is what enforces largest first and each once.
        next = found + 1;
    }
    if (!any)
        return std::nullopt;
    return counts;
}

// The order is part of the grammar, since parseUnits only searches forward. parseDuration
// multiplies each count by the amount beside it.
constexpr std::array<Unit, 5> kDurationUnits = {
    {{"w", 7 * 86400}, {"d", 86400}, {"h", 3600}, {"m", 60}, {"s", 1}}};
// parseRepeat picks the counts out by position, so a change of order here has to be made there as
// well.
constexpr std::array<Unit, 5> kRepeatUnits = {{{"mo", 0}, {"w", 1}, {"d", 1}, {"h", 2}, {"m", 3}}};

// A reading of calendar and clock with no zone attached; it names an instant only once
// localInstant or an offset has been applied. The fraction is apart because the calendar calls
// take whole seconds.
struct Wall {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
};

bool validDate(int year, int month, int day) {
    // The month has to be checked before it is used as an index into lengths below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when divisible by 400: 2000 has a 29 February, 2100 does
    // not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The instant at which a UTC clock shows the wall time.
double utcSeconds(int year, int month, int day, int hour, int minute, int second) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, "UTC")
        .timeIntervalSince1970();
}

// "H:MM" or "HH:MM", optionally ":SS" and a fraction.
bool takeTime(std::string_view& text, Wall& wall) {
    const auto hour = takeNumber(text, 2);
    if (!hour || !take(text, ':'))
        return false;
    const auto minute = takeFixed(text, 2);
    if (!minute)
        return false;
    wall.hour = static_cast<int>(*hour);
    wall.minute = *minute;
    if (take(text, ':')) {
        const auto second = takeFixed(text, 2);
        if (!second)
            return false;
        wall.second = *second;
        if (take(text, '.') || take(text, ',')) {
            double scale = 0.1;
            std::size_t digits = 0;
            // Reads up to nine decimals, so ".25" adds 0.2 and 0.05. A tenth digit stays in the
            // text, and both callers then refuse it as a leftover.
            while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) && digits < 9) {
                wall.fraction += (text.front() - '0') * scale;
                scale /= 10;
                text.remove_prefix(1);
                ++digits;
            }
            if (digits == 0)
                return false;
        }
    }
    // The ranges are checked once, at the end, since two digits can give up to 99. Neither 24:00
    // nor a leap second written as :60 is accepted.
    return wall.hour <= 23 && wall.minute <= 59 && wall.second <= 59;
}

plist::Date localInstant(const Wall& wall, const dates::Locality& locality) {
    const plist::Date whole = dates::CalendarDate::dateWithYear(wall.year, wall.month, wall.day, wall.hour,
                                                                wall.minute, wall.second, locality.timeZoneId)
                                  .date();
    return dates::dateByAddingTimeInterval(whole, wall.fraction);
}

// The wall clock of an instant in the zone, as seconds since 1970 counted on that clock.
std::int64_t wallSeconds(const dates::CalendarDate& c) {
    // Treats the zone's clock reading as though it were UTC. The difference from the true instant
    // is then the zone's offset, which is how iso8601Text finds it.
    return static_cast<std::int64_t>(utcSeconds(c.yearOfCommonEra(), c.monthOfYear(), c.dayOfMonth(),
                                                c.hourOfDay(), c.minuteOfHour(), c.secondOfMinute()));
}

} // namespace

// Sums count times amount: "2h30m" gives 2 * 3600 + 30 * 60 = 9000 seconds. Zero durations such as
// "0m" are already refused by parseUnits.
std::optional<double> parseDuration(std::string_view text) {
    const auto counts = parseUnits(text, kDurationUnits);
    if (!counts)
        return std::nullopt;
    double seconds = 0;
    for (std::size_t u = 0; u < kDurationUnits.size(); ++u)
        seconds += static_cast<double>((*counts)[u] * kDurationUnits[u].amount);
    return seconds;
}

std::optional<plist::Date> parseIso8601(std::string_view text, const dates::Locality& locality) {
    std::string_view rest = trimmed(text);
    Wall wall;
    const auto year = takeFixed(rest, 4);
    if (!year || !take(rest, '-'))
        return std::nullopt;
    const auto month = takeFixed(rest, 2);
    if (!month || !take(rest, '-'))
        return std::nullopt;
    const auto day = takeFixed(rest, 2);
    if (!day || !validDate(*year, *month, *day))
        return std::nullopt;
    wall.year = *year;
    wall.month = *month;
    wall.day = *day;
    // A time is required, so "2026-12-24" alone is refused. Small letters are accepted because
    // parseWhen passes on text it has lowered.
    if (!(take(rest, 'T') || take(rest, 't') || take(rest, ' ')) || !takeTime(rest, wall))
        return std::nullopt;
    // With no offset the reading belongs to the user's zone, and the calendar works out the offset
    // in force on that date.
    if (rest.empty())
        return localInstant(wall, locality);

    int offsetMinutes = 0;
    if (take(rest, 'Z') || take(rest, 'z')) {
        offsetMinutes = 0;
    } else {
        // The sign is noted before take removes it. There is a character to look at, because empty
        // text has returned above and a failed take consumes nothing.
        const bool east = rest.front() == '+';
        if (!take(rest, '+') && !take(rest, '-'))
            return std::nullopt;
        const auto hours = takeFixed(rest, 2);
        if (!hours)
            return std::nullopt;
        int minutes = 0;
        if (!rest.empty()) {
            // The colon is optional and its result is ignored, so "+01", "+0100" and "+01:00" all
            // mean 60 minutes; "+01:" fails for want of digits.
            take(rest, ':');
            const auto m = takeFixed(rest, 2);
            if (!m)
                return std::nullopt;
            minutes = *m;
        }
        if (*hours > 18 || minutes > 59)
            return std::nullopt;
        offsetMinutes = (east ? 1 : -1) * (*hours * 60 + minutes);
    }
    if (!rest.empty())
        return std::nullopt;
    // Zones east of UTC are ahead of it, so their offset is subtracted: 18:00+01:00 is 17:00 UTC.
    const double unix = utcSeconds(wall.year, wall.month, wall.day, wall.hour, wall.minute, wall.second) -
                        offsetMinutes * 60.0 + wall.fraction;
    return dates::dateWithTimeIntervalSince1970(unix);
}

std::optional<plist::Date> parseWhen(std::string_view text, plist::Date now,
                                     const dates::Locality& locality) {
    const std::string lower = lowered(trimmed(text));
    std::string_view rest = lower;
    // A hyphen in the fifth place marks a full date, as in "2026-12-24T18:00"; clock times such as
    // "9:30" go on below. The size is tested before that place is read.
    if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())) && rest.size() > 5 &&
        rest[4] == '-')
        return parseIso8601(rest, locality);

    int dayShift = -1; // -1: the next time the clock shows it
    for (const auto& [word, shift] : {std::pair<std::string_view, int>{"today", 0}, {"tomorrow", 1}}) {
        if (rest.substr(0, word.size()) == word) {
            rest.remove_prefix(word.size());
            // A day word must be followed by a space and a time, so "tomorrow" alone and
            // "today18:00" are both refused.
            if (!take(rest, ' '))
                return std::nullopt;
            rest = trimmed(rest);
            dayShift = shift;
            break;
        }
    }
    Wall wall;
    if (!takeTime(rest, wall) || !rest.empty())
        return std::nullopt;
    const dates::CalendarDate today(now, locality.timeZoneId);
    wall.year = today.yearOfCommonEra();
    wall.month = today.monthOfYear();
    // The day may run past the month's end: the calendar carries it into the next.
    wall.day = today.dayOfMonth() + (dayShift > 0 ? dayShift : 0);
    plist::Date when = localInstant(wall, locality);
    // Only a bare time rolls over, and a time equal to now counts as gone: at 18:30, "18:00" means
    // tomorrow, while "today 18:00" stays in the past.
    if (dayShift < 0 && !(now < when)) {
        // The day is advanced on the calendar and the instant worked out again, not moved by 86400
        // seconds, so the clock still shows the requested time when daylight saving changes
        // overnight.
        ++wall.day;
        when = localInstant(wall, locality);
    }
    return when;
}

std::string iso8601Text(plist::Date date, const dates::Locality& locality) {
    // Rounding down drops the fraction, so the printed second is the one the clock is showing,
    // also for instants before 1970.
    const double unixSeconds = std::floor(dates::timeIntervalSince1970(date));
    const dates::CalendarDate c =
        dates::CalendarDate::dateWithTimeIntervalSince1970(unixSeconds, locality.timeZoneId);
    const std::int64_t offset = wallSeconds(c) - static_cast<std::int64_t>(unixSeconds);
    // The sign is printed separately, so the division works on the size alone: -12600 seconds
    // becomes 210 minutes and prints as -03:30.
    const std::int64_t offsetMinutes = (offset < 0 ? -offset : offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", c.yearOfCommonEra(),
                  c.monthOfYear(), c.dayOfMonth(), c.hourOfDay(), c.minuteOfHour(), c.secondOfMinute(),
                  offset < 0 ? '-' : '+', static_cast<long long>(offsetMinutes / 60),
                  static_cast<long long>(offsetMinutes % 60));
    return text;
}

std::string quotedInput(std::string_view text, std::size_t maxCharacters) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < maxCharacters; ++characters) {
        ++end;
        // In UTF-8 each byte after a character's first has the form 10xxxxxx. Taking them along
        // keeps the cut from splitting a character and counts "é", two bytes, as one.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end; // continuation bytes stay with their character
    }
    std::string quoted = "\"" + std::string(text.substr(0, end));
    if (end < text.size())
        quoted += "\u2026";
    return quoted + '"';
}

std::optional<std::string> dueDateProblem(plist::Date date, plist::Date now,
                                          const dates::Locality& locality) {
    // A little is allowed for a clock that a script read a moment ago.
    constexpr double kPastSlackSeconds = 60;
    constexpr double kLatestUnixSeconds = 253402300799.0; // 9999-12-31 23:59:59 UTC
    const double unix = dates::timeIntervalSince1970(date);
    if (!std::isfinite(unix) || unix < 0 || unix > kLatestUnixSeconds)
        return i18n::tr("the due date lies outside the years 1970 to 9999");
    // With now at 18:01:30, a due date of 18:01:00 is 30 seconds old and passes, while 18:00:00 is
    // 90 seconds old and is refused.
    if (dates::timeIntervalSince(date, now) < -kPastSlackSeconds)
        // TRANSLATORS: %1 is a date and time such as 2026-12-24T18:00:00+01:00.
        return i18n::fill(i18n::tr("the due date %1 is in the past"), {iso8601Text(date, locality)});
    return std::nullopt;
}

std::optional<plist::Array> parseRepeat(std::string_view text) {
    const std::string lower = lowered(trimmed(text));
    // The four places are months, days, hours and minutes. "none" has to be a named value, since
    // parseUnits refuses input whose counts are all zero.
    static const std::array<std::pair<std::string_view, std::array<int, 4>>, 6> named = {{
        {"none", {0, 0, 0, 0}},
        {"hourly", {0, 0, 1, 0}},
        {"daily", {0, 1, 0, 0}},
        {"weekly", {0, 7, 0, 0}},
        {"monthly", {1, 0, 0, 0}},
        {"yearly", {12, 0, 0, 0}},
    }};
    for (const auto& [name, value] : named)
        if (lower == name)
            return plist::Array{value[0], value[1], value[2], value[3]};
    const auto counts = parseUnits(lower, kRepeatUnits);
    if (!counts)
        return std::nullopt;
    const std::int64_t months = (*counts)[0];
    // The interval has no place for weeks, so they are folded into days: "2w3d" gives 17 and is
    // later shown as "17d".
    const std::int64_t days = (*counts)[1] * 7 + (*counts)[2];
    const std::int64_t hours = (*counts)[3];
    const std::int64_t minutes = (*counts)[4];
    return plist::Array{months, days, hours, minutes};
}

// Writes the non-zero parts in the order parseRepeat expects, so {1, 0, 2, 30} becomes "1mo2h30m".
// The names are not restored: "weekly" comes back as "7d" and "yearly" as "12mo".
std::string repeatText(const plist::Value& interval) {
    if (!interval.isArray() || interval.asArray().size() != 4)
        return "?";
    const plist::Array& parts = interval.asArray();
    std::array<std::int64_t, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!parts[i].isNumber())
            return "?";
        v[i] = static_cast<std::int64_t>(std::llround(parts[i].asReal()));
    }
    std::string out;
    static constexpr std::array<const char*, 4> kUnits = {"mo", "d", "h", "m"};
    for (std::size_t i = 0; i < 4; ++i)
        if (v[i] != 0)
            out += std::to_string(v[i]) + kUnits[i];
    return out.empty() ? "none" : out;
}

} // namespace app
