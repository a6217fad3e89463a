#include "menu/CountdownText.h"

#include "i18n/Translate.h"

#include <cstdlib>
#include <vector>

namespace menu {

namespace {

enum class Unit { years, months, days, hours, minutes, seconds };

// The menu's countdown says the plural word in English whatever the number ("1 seconds"), so both
// English forms are the same; other languages still get their own forms.
std::string menuUnit(Unit unit, int n) {
    switch (unit) {
    case Unit::years:
        // TRANSLATORS: one part of the status menu's countdown to a reminder, "1 years, 2 months, …"
        return i18n::trnc("countdown", "%n years", "%n years", n);
    case Unit::months:
        return i18n::trnc("countdown", "%n months", "%n months", n);
    case Unit::days:
        return i18n::trnc("countdown", "%n days", "%n days", n);
    case Unit::hours:
        return i18n::trnc("countdown", "%n hours", "%n hours", n);
    case Unit::minutes:
        return i18n::trnc("countdown", "%n minutes", "%n minutes", n);
    case Unit::seconds:
        return i18n::trnc("countdown", "%n seconds", "%n seconds", n);
    }
    return {};
}

// The units of "in 1 day, 5 minutes": a language that inflects after its word for "in" takes that
// form here.
std::string inUnit(Unit unit, int n) {
    switch (unit) {
    case Unit::years:
        // TRANSLATORS: one part of "in %1" (a time until a reminder is due): "in 1 year, 2 days"
        return i18n::trnc("in (time until due)", "%n year", "%n years", n);
    case Unit::months:
        return i18n::trnc("in (time until due)", "%n month", "%n months", n);
    case Unit::days:
        return i18n::trnc("in (time until due)", "%n day", "%n days", n);
    case Unit::hours:
        return i18n::trnc("in (time until due)", "%n hour", "%n hours", n);
    case Unit::minutes:
        return i18n::trnc("in (time until due)", "%n minute", "%n minutes", n);
    case Unit::seconds:
        return i18n::trnc("in (time until due)", "%n second", "%n seconds", n);
    }
    return {};
}

std::string listSeparator() {
    // TRANSLATORS: between the units of a countdown, "2 hours, 5 minutes"
    return i18n::trc("list separator", ", ");
}

std::string join(std::initializer_list<std::pair<int, Unit>> parts) {
    const std::string separator = listSeparator();
    std::string text;
    for (const auto& [value, unit] : parts) {
        if (!text.empty())
            text += separator;
        text += menuUnit(unit, value);
    }
    return text;
}

} // namespace

bool countdownExpired(const dates::CalendarDifference& d) {
    return !(d.years > 0 || d.months > 0 || d.days > 0 || d.hours > 0 || d.minutes > 0 || d.seconds > 0);
}

std::string countdownText(const dates::CalendarDifference& d) {
    using enum Unit;
    if (d.years > 0)
        return join({{d.years, years},
                     {d.months, months},
                     {d.days, days},
                     {d.hours, hours},
                     {d.minutes, minutes},
                     {d.seconds, seconds}});
    if (d.months > 0)
        return join({{d.months, months},
                     {d.days, days},
                     {d.hours, hours},
                     {d.minutes, minutes},
                     {d.seconds, seconds}});
    if (d.days > 0)
        return join({{d.days, days}, {d.hours, hours}, {d.minutes, minutes}, {d.seconds, seconds}});
    if (d.hours > 0)
        return join({{d.hours, hours}, {d.minutes, minutes}, {d.seconds, seconds}});
    if (d.minutes > 0)
        return join({{d.minutes, minutes}, {d.seconds, seconds}});
    if (d.seconds > 0)
        return join({{d.seconds, seconds}});
    // TRANSLATORS: the status menu's countdown of a reminder whose time has passed
    return i18n::trc("countdown", "Expired");
}

std::string minuteCountdownText(const dates::CalendarDifference& d) {
    const std::pair<int, Unit> units[] = {{d.years, Unit::years},
                                          {d.months, Unit::months},
                                          {d.days, Unit::days},
                                          {d.hours, Unit::hours},
                                          {d.minutes, Unit::minutes}};
    if (countdownExpired(d))
        // TRANSLATORS: said of a reminder whose time has passed (screen reader, tool tip)
        return i18n::trc("spoken countdown", "expired");
    std::string list;
    const std::string separator = listSeparator();
    for (const auto& [value, unit] : units) {
        if (value <= 0)
            continue;
        if (!list.empty())
            list += separator;
        list += inUnit(unit, value);
    }
    if (list.empty())
        return i18n::tr("in less than a minute");
    // TRANSLATORS: %1 is the time until a reminder is due, e.g. "2 hours, 5 minutes"
    return i18n::fill(i18n::tr("in %1"), {list});
}

std::string minuteCountdown(dates::PlainDate due, dates::PlainDate now, const dates::Locality& locality) {
    if (!(due > now))
        return i18n::trc("spoken countdown", "expired");
    // A minute less a millisecond earlier: the difference's whole minutes are then the ones rounded up.
    const dates::PlainDate earlier{now.secondsSince2001 - 59.999};
    dates::CalendarDifference d = dates::calendarDifferenceSinceDate(due, earlier, locality);
    d.seconds = 0;
    return minuteCountdownText(d);
}

std::string countDownTextFromDifference(const dates::CalendarDifference& difference) {
    const std::string y = std::to_string(std::abs(difference.years));
    const std::string mo = std::to_string(std::abs(difference.months));
    const std::string d = std::to_string(std::abs(difference.days));
    const std::string h = std::to_string(std::abs(difference.hours));
    const std::string mi = std::to_string(std::abs(difference.minutes));
    if (difference.years != 0)
        // TRANSLATORS: how long ago, abbreviated: %1 years, %2 months, %3 days
        return i18n::fill(i18n::tr("%1 y, %2 m, %3 d ago"), {y, mo, d});
    if (difference.months != 0)
        // TRANSLATORS: how long ago, abbreviated: %1 months, %2 days, %3 hours
        return i18n::fill(i18n::tr("%1 m, %2 d, %3 h ago"), {mo, d, h});
    if (difference.days != 0)
        // TRANSLATORS: how long ago, abbreviated: %1 days, %2 hours, %3 minutes
        return i18n::fill(i18n::tr("%1 d, %2 h, %3 m ago"), {d, h, mi});
    if (difference.hours != 0)
        // TRANSLATORS: how long ago, abbreviated: %1 hours, %2 minutes
        return i18n::fill(i18n::tr("%1 h, %2 m ago"), {h, mi});
    if (difference.minutes != 0)
        // TRANSLATORS: how long ago, abbreviated: %1 minutes
        return i18n::fill(i18n::tr("%1 m ago"), {mi});
    // TRANSLATORS: how long ago a reminder fired, when less than a minute ago
    return i18n::trc("time ago", "now");
}

std::string countDownStringFromDate(dates::PlainDate date, dates::PlainDate now,
                                    const dates::Locality& locality) {
    return countDownTextFromDifference(dates::calendarDifferenceSinceDate(date, now, locality));
}

} // namespace menu
