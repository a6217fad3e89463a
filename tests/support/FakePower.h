/*
 * Lets a test send the sleep and wake calls by hand and see which wake alarm was set last.
 */
#pragma once

#include "platform/services/Power.h"

namespace testing_support {

// Sleep and wake on the test's word.
class FakePower : public services::Power {
public:
    void setHandlers(std::function<void()> willSleep, std::function<void()> didWake) override {
        willSleep_ = std::move(willSleep);
        didWake_ = std::move(didWake);
    }
    void sleep() {
        if (willSleep_)
            willSleep_();
    }
    void wake() {
        if (didWake_)
            didWake_();
    }
    std::optional<std::string> wakeAlarmUnavailable() const override { return unavailable; }
    // An empty value clears the alarm and still counts as a call. The alarm is stored even while
    // unavailable holds a reason, as it does by default.
    void setWakeAlarm(std::optional<plist::Date> when) override {
        wakeAlarm = when;
        ++wakeAlarmsSet;
    }

    std::optional<std::string> unavailable = "No wake-up clock in tests.";
    std::optional<plist::Date> wakeAlarm;
    int wakeAlarmsSet = 0;

private:
    std::function<void()> willSleep_;
    std::function<void()> didWake_;
};

} // namespace testing_support
