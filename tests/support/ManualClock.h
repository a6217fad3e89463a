#pragma once

#include "platform/services/Clock.h"

namespace testing_support {

// A clock that moves only when told to.
class ManualClock : public services::Clock {
public:
    explicit ManualClock(plist::Date start = plist::Date{0}) : now_(start) {}

    plist::Date now() const override { return now_; }
    void set(plist::Date date) { now_ = date; }
    void advance(double seconds) { now_.secondsSince2001 += seconds; }

private:
    plist::Date now_;
};

} // namespace testing_support
