/*
 * Reads the text of a POSIX TZ rule into a PosixTz and works out when such a rule changes the
 * offset in a given year. The parser moves a Cursor strictly left to right, and a field that
 * cannot be read ends the parse with an empty result. The text counts offsets west of UTC, so
 * signs are turned on the way in. For a year's changes, date rules first become local day numbers,
 * which are then combined with the time of day and the offset to give UTC seconds. Nothing is kept
 * between calls.
 */
#include "dates/PosixTz.h"

#include "dates/CivilTime.h"

#include <algorithm>
#include <cctype>

namespace dates::detail {

namespace {

// A reading position in the text. A read that fails may already have moved the position, and
// nothing moves it back, so a caller that gets an empty result has to give up and not try another
// form.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool done() const { return pos_ == text_.size(); }
    bool take(char c) {
        if (!done() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool peekDigit() const { return !done() && std::isdigit(static_cast<unsigned char>(text_[pos_])); }

    // Digits only, at most maxDigits of them, as a number no larger than most.
    std::optional<int> number(int maxDigits, int most) {
        int value = 0;
        int digits = 0;
        // Stopping at maxDigits also keeps value from overflowing. Further digits stay in the
        // text: "1234" read with three digits gives 123 and leaves "4" for the next step to
        // reject.
        while (digits < maxDigits && peekDigit()) {
            value = value * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        if (digits == 0 || value > most) {
            return std::nullopt;
        }
        return value;
    }

    // "EST" or "<-03>": letters, or within angle brackets letters, digits and signs.
    std::optional<std::string> name() {
        std::string out;
        if (take('<')) {
            while (!done() && text_[pos_] != '>') {
                const char c = text_[pos_++];
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') {
                    return std::nullopt;
                }
                out += c;
            }
            if (!take('>')) {
                return std::nullopt;
            }
        } else {
            while (!done() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) {
                out += text_[pos_++];
            }
        }
        // The angle brackets are not counted, so "<-03>" has just the three characters it needs.
        return out.size() >= 3 ? std::optional(out) : std::nullopt;
    }

    // [+-]hh[:mm[:ss]] as seconds, hours up to mostHours.
    std::optional<std::int32_t> duration(int mostHours) {
        const bool negative = take('-');
        if (!negative) {
            take('+');
        }
        const auto hours = number(3, mostHours);
        if (!hours) {
            return std::nullopt;
        }
        std::int32_t seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(2, 59);
            if (!minutes) {
                return std::nullopt;
            }
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(2, 59);
                if (!secs) {
                    return std::nullopt;
                }
                seconds += *secs;
            }
        }
        // The sign covers the whole duration, not only the hours: "-3:30" is -(10800 + 1800) =
        // -12600.
        return negative ? -seconds : seconds;
    }

    std::optional<PosixDateRule> dateRule() {
        PosixDateRule rule;
        if (take('J')) {
            const auto day = number(3, 365);
            if (!day || *day < 1) {
                return std::nullopt;
            }
            rule.kind = PosixDateRule::Kind::julianNoLeap;
            rule.day = *day;
        } else if (take('M')) {
            // Each field is read only if the one before it and its dot were there, so testing
            // weekday covers all three. number() accepts 0, so the lower bounds of month and week
            // are checked separately.
            const auto month = number(2, 12);
            const auto week = month && take('.') ? number(1, 5) : std::nullopt;
            const auto weekday = week && take('.') ? number(1, 6) : std::nullopt;
            if (!weekday || *month < 1 || *week < 1) {
                return std::nullopt;
            }
            rule.kind = PosixDateRule::Kind::monthWeekDay;
            rule.month = *month;
            rule.week = *week;
            rule.weekday = *weekday;
        } else {
            const auto day = number(3, 365);
            if (!day) {
                return std::nullopt;
            }
            rule.kind = PosixDateRule::Kind::zeroBased;
            rule.day = *day;
        }
        if (take('/')) {
            // Reaches a week less an hour in both directions, so a change can fall on a day before
            // or after the one the date names.
            const auto seconds = duration(167);
            if (!seconds) {
                return std::nullopt;
            }
            rule.seconds = *seconds;
        }
        return rule;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool isLeap(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

} // namespace

std::optional<PosixTz> parsePosixTz(std::string_view text) {
    Cursor in(text);
    PosixTz tz;
    const auto standardName = in.name();
    const auto standardWest = standardName ? in.duration(24) : std::nullopt;
    if (!standardWest) {
        return std::nullopt;
    }
    tz.standardName = *standardName;
    // "CET-1" reads as -3600 west and is stored as 3600 east.
    tz.standardOffset = -*standardWest;
    if (in.done()) {
        return tz;
    }
    PosixTz::Daylight daylight;
    const auto daylightName = in.name();
    if (!daylightName) {
        return std::nullopt;
    }
    daylight.name = *daylightName;
    // One hour ahead of standard time, unless the text gives an offset of its own below.
    daylight.offset = tz.standardOffset + 3600;
    bool rules = in.take(',');
    if (!rules && !in.done()) {
        const auto daylightWest = in.duration(24);
        if (!daylightWest) {
            return std::nullopt;
        }
        daylight.offset = -*daylightWest;
        rules = in.take(',');
        if (!rules && !in.done()) {
            return std::nullopt;
        }
    }
    if (!rules) {
        // No dates: those of the United States since 2007, as the C library assumes.
        daylight.start = {PosixDateRule::Kind::monthWeekDay, 0, 3, 2, 0, 7200};
        // The fields are kind, day, month, week, weekday and seconds: the second Sunday of March
        // to the first Sunday of November, both at 02:00 local time.
        daylight.end = {PosixDateRule::Kind::monthWeekDay, 0, 11, 1, 0, 7200};
    } else {
        const auto start = in.dateRule();
        const auto end = start && in.take(',') ? in.dateRule() : std::nullopt;
        if (!end || !in.done()) {
            return std::nullopt;
        }
        daylight.start = *start;
        daylight.end = *end;
    }
    if (daylight.offset == tz.standardOffset) {
        return tz; // "daylight saving" that changes nothing
    }
    tz.daylight = daylight;
    return tz;
}

std::int64_t posixRuleDay(const PosixDateRule& rule, std::int64_t year) {
    const std::int64_t newYear = daysFromCivil({year, 1, 1});
    switch (rule.kind) {
    case PosixDateRule::Kind::julianNoLeap:
        // Day 60 is 1 March in every year, so a leap year moves it and later days on by one. In
        // 2024, J60 is newYear + 60, after 31 + 29 days.
        return newYear + rule.day - 1 + (isLeap(year) && rule.day >= 60 ? 1 : 0);
    case PosixDateRule::Kind::zeroBased:
        return newYear + rule.day;
    case PosixDateRule::Kind::monthWeekDay:
        break;
    }
    const std::int64_t first = daysFromCivil({year, rule.month, 1});
    // 1970-01-01 was a Thursday (weekday 4).
    const auto weekdayOf = [](std::int64_t day) {
        // floorDiv rounds down, so days before 1970 also give 0 to 6: day -5 gives -1 + 7 = 6, a
        // Saturday.
        return static_cast<int>(day + 4 - floorDiv(day + 4, 7) * 7);
    };
    if (rule.week == 5) {
        const std::int64_t last = first + daysInMonth(year, rule.month) - 1;
        // Steps back from the month's last day: 31 October 2024 is a Thursday (4), so the last
        // Sunday is 4 days earlier, the 27th.
        return last - (weekdayOf(last) - rule.weekday + 7) % 7;
    }
    // 1 March 2024 is a Friday (5), so week 2, Sunday, is 1 + 2 + 7 = 10 March. Weeks 1 to 4 end
    // by the 28th and so stay within the month.
    return first + (rule.weekday - weekdayOf(first) + 7) % 7 + 7 * (rule.week - 1);
}

std::vector<PosixChange> posixChangesInYear(const PosixTz& rule, std::int64_t year) {
    if (!rule.daylight) {
        return {};
    }
    const PosixTz::Daylight& d = *rule.daylight;
    // Each local time is converted with the offset in force before the change: the standard one
    // for the start, the daylight one for the end. For "CET-1CEST,M3.5.0,M10.5.0/3" both come to
    // 01:00 UTC. Where daylight saving spans the new year, the end sorts first.
    std::vector<PosixChange> changes{
        {posixRuleDay(d.start, year) * 86400 + d.start.seconds - rule.standardOffset, true},
        {posixRuleDay(d.end, year) * 86400 + d.end.seconds - d.offset, false},
    };
    // At one instant the end comes last, so that an empty daylight-saving period leaves standard time.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const PosixChange& a, const PosixChange& b) { return a.at < b.at; });
    return changes;
}

} // namespace dates::detail
