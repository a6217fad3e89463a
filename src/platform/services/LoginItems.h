#pragma once

#include <optional>
#include <string>

namespace services {

// Starting the application when the user logs in (on Linux: an XDG autostart entry).
class LoginItems {
public:
    virtual ~LoginItems() = default;

    // Whether the application starts at login now.
    virtual bool isLoginItem() const = 0;
    // Adds or removes the application at once. Nothing on success, else why it failed, in words for
    // the user ("the folder ... cannot be written: Permission denied").
    virtual std::optional<std::string> setLoginItem(bool on) = 0;
};

} // namespace services
