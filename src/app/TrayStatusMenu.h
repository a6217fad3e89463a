#pragma once

#include "dates/Locality.h"
#include "menu/DamagedEntries.h"
#include "menu/EntryCache.h"
#include "menu/MenuInput.h"
#include "menu/MenuItem.h"
#include "platform/services/StatusItem.h"
#include "scheduling/StatusMenu.h"

#include <memory>
#include <optional>
#include <vector>

namespace alerts {
class AlertWindows;
}
namespace mail {
class Notifier;
}
namespace services {
class Clock;
class HotKeys;
class Log;
class PreferencesStore;
} // namespace services

namespace app {

class AppController;

// The tick's menu steps on a real tray: builds the menu tree from the queue and the settings and hands
// it to the status item, which applies only what changed. While nobody sees the menu nothing is built:
// the status item asks for the tree when the menu is about to show. While it is open every tick's tree
// keeps its countdowns live.
class TrayStatusMenu : public scheduling::StatusMenu {
public:
    struct Services {
        services::StatusItem& statusItem;
        services::HotKeys& hotKeys;
        services::PreferencesStore& prefs;
        services::Clock& clock;
        services::Log& log;
        alerts::AlertWindows& alerts;
        mail::Notifier& mail;
        dates::Locality locality = {};
    };

    explicit TrayStatusMenu(Services services);
    ~TrayStatusMenu() override;
    TrayStatusMenu(const TrayStatusMenu&) = delete;
    TrayStatusMenu& operator=(const TrayStatusMenu&) = delete;

    // The controller whose queue and display settings the menu shows; set before its init().
    void setController(AppController& controller) { controller_ = &controller; }

    void createStatusItem(std::int64_t clockoption) override;
    void changeClockIcon(std::int64_t clockoption) override;
    void showSyncState(const std::string& state) override;
    void setStatusTitle() override;
    bool isMenuOpen() const override;
    bool wantsEverySecond() const override;
    void startMenu() override;
    void addEntryItems() override;
    void updateHotKeys(bool useGlobalHotKeys) override;
    void attachMenu() override;

    // The icon of a "clockoption" value: "clock" … "clock4", empty for any other value.
    static std::string clockIconName(std::int64_t clockoption);
    // The icon of a sync state other than "none": "menu_item_icon_green" …; empty for an unknown state.
    static std::string syncIconName(const std::string& state);

    // The whole current tree, as the status item asks for it before showing the menu; nothing (and a
    // log line) when it cannot be built.
    std::optional<menu::Item> currentMenu();
    // The same with the entries' rows left to be made as they come into sight.
    std::optional<services::StatusItem::SparseMenu> sparseMenu();

private:
    menu::MenuInput input(bool forCountLine) const;
    std::vector<menu::Item> entryRows(std::size_t first, std::size_t last);

    Services s_;
    AppController* controller_ = nullptr;
    menu::EntryCache cache_;
    menu::DamageLog damage_;      // each damaged entry is logged once, not at every tick
    menu::DamageLog sightDamage_; // the same for the ticks that build only the entries in sight
    menu::DamageLog madeDamage_;  // and for the rows an open menu makes as they come into sight
    // The menu may still hold a sparse menu's maker when this goes.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool building_ = false; // this tick builds a tree
    std::string syncIcon_;  // shown instead of the clock while sync is in use
    std::vector<menu::Item> upper_;
    std::vector<menu::Item> entries_;
};

} // namespace app
