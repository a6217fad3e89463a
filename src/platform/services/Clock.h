#pragma once

#include "plist/Value.h"

namespace services {

// The current instant. Injected everywhere a rule depends on time, so tests run in virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual plist::Date now() const = 0;
};

} // namespace services
