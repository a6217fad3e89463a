/*
 * Shifts the system clock's microseconds since 1970 to seconds since 2001: 978307201500000
 * microseconds become 1.5.
 */
#include "platform/qt/system/ClockQt.h"

#include <chrono>

namespace platform {

plist::Date ClockQt::now() const {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    return plist::Date{static_cast<double>(sinceEpoch.count()) / 1e6 - secondsFrom1970To2001};
}

} // namespace platform
