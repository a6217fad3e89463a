#pragma once

#include "dates/CalendarArithmetic.h"
#include "dates/CalendarDate.h"
#include "dates/Locality.h"

#include <ostream>
#include <string>

namespace dates {
// Differences in failure messages as their six fields.
inline void PrintTo(const CalendarDifference& d, std::ostream* os) {
    *os << d.years << "," << d.months << "," << d.days << "," << d.hours << "," << d.minutes << ","
        << d.seconds;
}
} // namespace dates

namespace dates_test {

// Wall-clock fields, for readable tables.
struct Wall {
    int year, month, day, hour, minute, second;
};

// The zone is used only for the conversion; the returned instant no longer carries it.
inline dates::PlainDate at(const Wall& w, const std::string& zone) {
    return dates::CalendarDate::dateWithYear(w.year, w.month, w.day, w.hour, w.minute, w.second, zone);
}

inline const dates::Locality newYork{"America/New_York", "en_US"};
inline const dates::Locality berlin{"Europe/Berlin", "de_DE"};

} // namespace dates_test
