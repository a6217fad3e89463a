#pragma once

#include "platform/services/Clock.h"

namespace platform {

// The system's wall clock.
class ClockQt : public services::Clock {
public:
    // Seconds from 1970-01-01 to 2001-01-01, both UTC.
    static constexpr double secondsFrom1970To2001 = 978307200.0;

    plist::Date now() const override;
};

} // namespace platform
