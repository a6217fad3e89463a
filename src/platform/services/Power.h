#pragma once

#include <functional>

namespace services {

// The machine's sleep and wake, delivered on the main thread.
class Power {
public:
    virtual ~Power() = default;
    virtual void setHandlers(std::function<void()> willSleep, std::function<void()> didWake) = 0;
};

} // namespace services
