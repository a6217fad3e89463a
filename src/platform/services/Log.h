#pragma once

#include <string_view>

namespace services {

// One free-form diagnostic line for the system log. Never a password or a token.
class Log {
public:
    virtual ~Log() = default;
    virtual void line(std::string_view text) = 0;
};

} // namespace services
