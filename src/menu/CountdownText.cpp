#include "menu/CountdownText.h"

#include <cstdlib>

namespace menu {

namespace {

std::string join(std::initializer_list<std::pair<int, const char*>> parts) {
    std::string text;
    for (const auto& [value, unit] : parts) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(value);
        text += ' ';
        text += unit;
    }
    return text;
}

} // namespace

std::string countdownText(const dates::CalendarDifference& d) {
    if (d.years > 0)
        return join({{d.years, "years"},
                     {d.months, "months"},
                     {d.days, "days"},
                     {d.hours, "hours"},
                     {d.minutes, "minutes"},
                     {d.seconds, "seconds"}});
    if (d.months > 0)
        return join({{d.months, "months"},
                     {d.days, "days"},
                     {d.hours, "hours"},
                     {d.minutes, "minutes"},
                     {d.seconds, "seconds"}});
    if (d.days > 0)
        return join({{d.days, "days"}, {d.hours, "hours"}, {d.minutes, "minutes"}, {d.seconds, "seconds"}});
    if (d.hours > 0)
        return join({{d.hours, "hours"}, {d.minutes, "minutes"}, {d.seconds, "seconds"}});
    if (d.minutes > 0)
        return join({{d.minutes, "minutes"}, {d.seconds, "seconds"}});
    if (d.seconds > 0)
        return join({{d.seconds, "seconds"}});
    return "Expired";
}

std::string minuteCountdownText(const dates::CalendarDifference& d) {
    const std::pair<int, const char*> units[] = {
        {d.years, "year"}, {d.months, "month"}, {d.days, "day"}, {d.hours, "hour"}, {d.minutes, "minute"}};
    const bool ahead =
        d.years > 0 || d.months > 0 || d.days > 0 || d.hours > 0 || d.minutes > 0 || d.seconds > 0;
    if (!ahead)
        return "expired";
    std::string text;
    for (const auto& [value, unit] : units) {
        if (value <= 0)
            continue;
        text += text.empty() ? "in " : ", ";
        text += std::to_string(value) + ' ' + unit + (value == 1 ? "" : "s");
    }
    return text.empty() ? "in less than a minute" : text;
}

std::string minuteCountdown(dates::PlainDate due, dates::PlainDate now, const dates::Locality& locality) {
    if (!(due > now))
        return "expired";
    // A minute less a millisecond earlier: the difference's whole minutes are then the ones rounded up.
    const dates::PlainDate earlier{now.secondsSince2001 - 59.999};
    dates::CalendarDifference d = dates::calendarDifferenceSinceDate(due, earlier, locality);
    d.seconds = 0;
    return minuteCountdownText(d);
}

std::string countDownTextFromDifference(const dates::CalendarDifference& difference) {
    const int y = std::abs(difference.years);
    const int mo = std::abs(difference.months);
    const int d = std::abs(difference.days);
    const int h = std::abs(difference.hours);
    const int mi = std::abs(difference.minutes);
    const auto n = [](int value) { return std::to_string(value); };
    if (y != 0)
        return n(y) + " y, " + n(mo) + " m, " + n(d) + " d ago";
    if (mo != 0)
        return n(mo) + " m, " + n(d) + " d, " + n(h) + " h ago";
    if (d != 0)
        return n(d) + " d, " + n(h) + " h, " + n(mi) + " m ago";
    if (h != 0)
        return n(h) + " h, " + n(mi) + " m ago";
    if (mi != 0)
        return n(mi) + " m ago";
    return "now";
}

std::string countDownStringFromDate(dates::PlainDate date, dates::PlainDate now,
                                    const dates::Locality& locality) {
    return countDownTextFromDifference(dates::calendarDifferenceSinceDate(date, now, locality));
}

} // namespace menu
