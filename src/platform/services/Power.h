#pragma once

#include "plist/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace services {

// The machine's sleep and wake, delivered on the main thread, and its wake-up clock.
class Power {
public:
    virtual ~Power() = default;
    virtual void setHandlers(std::function<void()> willSleep, std::function<void()> didWake) = 0;

    // Why the machine cannot be woken from sleep for a reminder (a sentence for the user), or nothing
    // when it can.
    virtual std::optional<std::string> wakeAlarmUnavailable() const {
        return "This computer's wake-up clock cannot be used here.";
    }
    // Wakes the machine at `when` should it sleep then, in place of the instant set before; nothing
    // disarms it.
    virtual void setWakeAlarm(std::optional<plist::Date> when) { (void)when; }
};

} // namespace services
