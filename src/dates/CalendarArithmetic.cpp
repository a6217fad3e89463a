#include "dates/CalendarArithmetic.h"

#include "dates/CalendarArithmeticDetail.h"
#include "dates/GregorianArithmetic.h"
#include "dates/IcuSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace dates {

namespace {

constexpr std::int64_t millisPerSecond = 1000;
constexpr std::int64_t millisPerMinute = 60 * millisPerSecond;
constexpr std::int64_t millisPerHour = 60 * millisPerMinute;
constexpr std::int64_t millisPerDay = 24 * millisPerHour;

double elapsedSeconds(int hours, int minutes, int seconds) {
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

void addField(icu::Calendar& calendar, UCalendarDateFields field, int amount) {
    if (amount == 0) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar.add(field, amount, status);
    detail::check(status, "calendar increment failed");
}

int fieldDifference(icu::Calendar& calendar, UDate end, UCalendarDateFields field) {
    UErrorCode status = U_ZERO_ERROR;
    const int count = calendar.fieldDifference(end, field, status);
    detail::check(status, "calendar difference failed");
    return count;
}

UDate icuSteps(icu::Calendar& calendar, UDate start, int years, int months, int days) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(start, status);
    detail::check(status, "calendar increment failed");
    addField(calendar, UCAL_YEAR, years);
    addField(calendar, UCAL_MONTH, months);
    addField(calendar, UCAL_DATE, days);
    const UDate stepped = calendar.getTime(status);
    detail::check(status, "calendar increment failed");
    return stepped;
}

std::optional<UDate> fastSteps(const detail::ZoneOffsets* zone, UDate start, int years, int months,
                               int days) {
    if (zone == nullptr) {
        return std::nullopt;
    }
    const auto stepped =
        detail::gregorianIncrement(static_cast<std::int64_t>(start), years, months, days, *zone);
    return stepped ? std::optional(static_cast<UDate>(*stepped)) : std::nullopt;
}

CalendarDifference icuDifference(icu::Calendar& calendar, UDate start, UDate end) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(start, status);
    detail::check(status, "calendar difference failed");

    // A year step is never shorter than 363 days, nor a month step than 26, even in a zone that skips a
    // whole day; most countdowns are shorter than that, so their search for years and months is skipped.
    const double span = std::fabs(end - start);
    CalendarDifference result;
    if (span >= 363.0 * millisPerDay) {
        result.years = fieldDifference(calendar, end, UCAL_YEAR);
    }
    if (span >= 26.0 * millisPerDay) {
        result.months = fieldDifference(calendar, end, UCAL_MONTH);
    }
    result.days = fieldDifference(calendar, end, UCAL_DATE);
    const UDate cursor = calendar.getTime(status);
    detail::check(status, "calendar difference failed");

    // What is left is under a calendar day (at most 25 hours across a daylight-saving change) and is
    // elapsed time; both ends are whole seconds, so the split is exact. Integer division truncates
    // toward zero, which is "counted backwards" when the end is earlier.
    auto rest = static_cast<std::int64_t>(end - cursor);
    result.hours = static_cast<int>(rest / millisPerHour);
    rest %= millisPerHour;
    result.minutes = static_cast<int>(rest / millisPerMinute);
    rest %= millisPerMinute;
    result.seconds = static_cast<int>(rest / millisPerSecond);
    return result;
}

std::optional<CalendarDifference> fastDifference(const detail::ZoneOffsets* zone, UDate start, UDate end) {
    if (zone == nullptr) {
        return std::nullopt;
    }
    return detail::gregorianDifference(static_cast<std::int64_t>(start), static_cast<std::int64_t>(end),
                                       *zone);
}

// The calendar steps whole seconds (every zone offset is a whole number of seconds), so a span breaks
// down as the span between whole seconds does: the start's second, and the end's moved one toward the
// start when the end's fraction would otherwise make up a second that is not there. Exact, where
// rounding both ends to milliseconds first would count 0.9997 s as a whole second.
struct Span {
    UDate start;
    UDate end;
};

Span wholeSecondSpan(PlainDate date, PlainDate reference) {
    const double start = detail::checkedInRange(reference).secondsSince2001;
    const double end = detail::checkedInRange(date).secondsSince2001;
    const double startSecond = std::floor(start);
    double endSecond = std::floor(end);
    const double startFraction = start - startSecond;
    const double endFraction = end - endSecond;
    if (end > start && endFraction < startFraction) {
        endSecond -= 1.0;
    } else if (end < start && endFraction > startFraction) {
        endSecond += 1.0;
    }
    return {detail::toIcuMillis(PlainDate{startSecond}), detail::toIcuMillis(PlainDate{endSecond})};
}

} // namespace

namespace detail {

PlainDate icuIncrement(PlainDate date, int years, int months, int days, const Locality& locality) {
    const UDate start = toIcuMillis(date);
    return fromIcuMillis(icuSteps(userCalendar(locality), start, years, months, days));
}

std::optional<PlainDate> fastIncrement(PlainDate date, int years, int months, int days,
                                       const Locality& locality) {
    const UDate start = toIcuMillis(date);
    const auto stepped =
        fastSteps(userCalendarWithOffsets(locality).gregorianOffsets, start, years, months, days);
    return stepped ? std::optional(fromIcuMillis(*stepped)) : std::nullopt;
}

CalendarDifference icuCalendarDifference(PlainDate date, PlainDate reference, const Locality& locality) {
    const Span span = wholeSecondSpan(date, reference);
    return icuDifference(userCalendar(locality), span.start, span.end);
}

std::optional<CalendarDifference> fastCalendarDifference(PlainDate date, PlainDate reference,
                                                         const Locality& locality) {
    const Span span = wholeSecondSpan(date, reference);
    return fastDifference(userCalendarWithOffsets(locality).gregorianOffsets, span.start, span.end);
}

} // namespace detail

PlainDate dateByIncrementingYears(PlainDate date, int years, int months, int days, int hours, int minutes,
                                  int seconds, const Locality& locality) {
    // The calendar works on whole seconds; the fraction is put back afterwards so that it survives
    // exactly (ICU's millisecond doubles would round it).
    const double whole = std::floor(date.secondsSince2001);
    const double fraction = date.secondsSince2001 - whole;
    const double elapsed = elapsedSeconds(hours, minutes, seconds);
    if (years == 0 && months == 0 && days == 0) {
        return PlainDate{(whole + elapsed) + fraction};
    }
    // Past these the result leaves the calendar's range anyway, and ICU's field sums could overflow.
    if (std::abs(years) > 6'000'000 || std::abs(months) > 72'000'000) {
        throw DateError("calendar increment out of range");
    }
    const detail::UserCalendar user = detail::userCalendarWithOffsets(locality);
    const UDate start = detail::toIcuMillis(PlainDate{whole});
    const auto fast = fastSteps(user.gregorianOffsets, start, years, months, days);
    const UDate stepped = fast ? *fast : icuSteps(user.calendar, start, years, months, days);
    // Hours and smaller are elapsed time, as the calendar would add them, without its cost.
    const PlainDate steppedDate = detail::checkedInRange(detail::fromIcuMillis(stepped));
    return PlainDate{(steppedDate.secondsSince2001 + elapsed) + fraction};
}

CalendarDifference calendarDifferenceSinceDate(PlainDate date, PlainDate reference,
                                               const Locality& locality) {
    const Span span = wholeSecondSpan(date, reference);
    const detail::UserCalendar user = detail::userCalendarWithOffsets(locality);
    if (const auto fast = fastDifference(user.gregorianOffsets, span.start, span.end)) {
        return *fast;
    }
    return icuDifference(user.calendar, span.start, span.end);
}

} // namespace dates
