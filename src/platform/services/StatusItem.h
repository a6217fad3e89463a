#pragma once

#include "menu/MenuItem.h"

#include <functional>
#include <string>

namespace services {

// The tray icon with its count and its menu.
class StatusItem {
public:
    struct Choice {
        menu::Action action = menu::Action::none;
        std::int64_t tag = -1;
        std::string reminderUUID;
    };

    virtual ~StatusItem() = default;

    // One of "clock", "clock2", "clock3", "clock4", or empty for no icon; a sync state may set others.
    virtual void setIcon(const std::string& name) = 0;
    // The count beside the icon ("2"), or empty for none.
    virtual void setTitle(const std::string& title) = 0;
    // Replaces the menu by this tree; the implementation changes only what differs from the last one.
    virtual void setMenu(const menu::Item& root) = 0;
    // True while the user has the menu open: the tick then leaves the menu alone.
    virtual bool isMenuOpen() const = 0;
    virtual void setChoiceHandler(std::function<void(const Choice&)> handler) = 0;
};

} // namespace services
