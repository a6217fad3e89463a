#pragma once

#include "dates/CalendarDate.h"
#include "dates/Locality.h"
#include "plist/Value.h"

namespace scheduling_testing {

// Every test works in one pinned zone and locale, whatever the machine's settings.
inline const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

inline plist::Date at(int year, int month, int day, int hour, int minute, int second = 0) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, kBerlin.timeZoneId)
        .date();
}

inline plist::Value interval(int months, int days, int hours, int minutes) {
    return plist::Array{months, days, hours, minutes};
}
inline plist::Value offset(int days, int hours, int minutes) {
    return plist::Array{days, hours, minutes};
}

// days: seven flags from Sunday; times: start hour, start minute, end hour, end minute.
inline plist::Value extra(std::initializer_list<bool> days, int sh, int sm, int eh, int em) {
    plist::Array d;
    for (bool b : days)
        d.emplace_back(b);
    return plist::Dictionary{{"days", d}, {"times", plist::Array{sh, sm, eh, em}}};
}

} // namespace scheduling_testing
