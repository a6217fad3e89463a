#pragma once

#include <cstdint>
#include <string>

namespace scheduling {

// The menu steps of a clock tick, implemented by the tray. The tick calls them in this order:
// setStatusTitle, startMenu, (due check), addEntryItems, updateHotKeys, attachMenu.
class StatusMenu {
public:
    virtual ~StatusMenu() = default;

    // At start-up: the status item with the icon named by "clockoption" (1 to 4; others: no icon).
    virtual void createStatusItem(std::int64_t clockoption) = 0;
    // The icon chosen in the preferences window (1 to 4); callers pass no other value.
    virtual void changeClockIcon(std::int64_t clockoption) { (void)clockoption; }
    // The sync state ("none", "green", "yellow_upload", ...): its own icon while sync is in use, the
    // chosen clock for "none"; an unknown state leaves the icon as it is.
    virtual void showSyncState(const std::string& state) { (void)state; }
    // The counts shown beside the icon.
    virtual void setStatusTitle() = 0;
    // While the user has the menu open the tick still sorts, saves and fires, but builds and attaches
    // nothing, so the open menu never changes under the pointer. The tray decides how long that lasts.
    virtual bool isMenuOpen() const { return false; }
    // True while someone may see the live countdowns (the menu is open, or a window lists them): the
    // tick then runs every second. Otherwise it sleeps until the queue has something to do.
    virtual bool wantsEverySecond() const { return true; }
    // A fresh menu with its fixed upper part, down to the queue heading and count line.
    virtual void startMenu() = 0;
    // The items of every entry, in queue order, after this tick's firing.
    virtual void addEntryItems() = 0;
    virtual void updateHotKeys(bool useGlobalHotKeys) = 0;
    // Puts the new menu in place of the previous one.
    virtual void attachMenu() = 0;
};

// Until the tray exists.
class NullStatusMenu : public StatusMenu {
public:
    void createStatusItem(std::int64_t) override {}
    void setStatusTitle() override {}
    void startMenu() override {}
    void addEntryItems() override {}
    void updateHotKeys(bool) override {}
    void attachMenu() override {}
};

} // namespace scheduling
