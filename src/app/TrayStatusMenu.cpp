#include "app/TrayStatusMenu.h"

#include "alerts/AlertWindows.h"
#include "app/AppController.h"
#include "mail/Notifier.h"
#include "menu/StatusMenu.h"
#include "platform/services/Clock.h"
#include "platform/services/HotKeys.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/StatusItem.h"

#include <exception>
#include <stdexcept>

namespace app {

TrayStatusMenu::TrayStatusMenu(Services services) : s_(services) {
    s_.statusItem.setMenuSource([this] { return currentMenu(); });
    s_.statusItem.setSparseMenuSource([this] { return sparseMenu(); });
    // The cache holds a decoded title and a date for every entry the last showing built; kept for a
    // closed menu, it would cost as much again as the queue.
    s_.statusItem.setRowsReleasedHandler([this] { cache_ = menu::EntryCache{}; });
}

TrayStatusMenu::~TrayStatusMenu() {
    s_.statusItem.setMenuSource({});
    s_.statusItem.setSparseMenuSource({});
    s_.statusItem.setRowsReleasedHandler({});
}

std::string TrayStatusMenu::clockIconName(std::int64_t clockoption) {
    switch (clockoption) {
    case 1:
        return "clock";
    case 2:
        return "clock2";
    case 3:
        return "clock3";
    case 4:
        return "clock4";
    default:
        return {};
    }
}

std::string TrayStatusMenu::syncIconName(const std::string& state) {
    for (const char* known : {"green", "yellow", "yellow_upload", "yellow_merge", "yellow_download", "red",
                              "red_upload", "red_download"})
        if (state == known)
            return std::string("menu_item_icon_") + known;
    return {};
}

// A clock chosen while sync is in use shows once sync reports "none" again; until then the sync's
// state stays in view.
void TrayStatusMenu::changeClockIcon(std::int64_t clockoption) {
    if (syncIcon_.empty())
        s_.statusItem.setIcon(clockIconName(clockoption));
}

void TrayStatusMenu::createStatusItem(std::int64_t clockoption) {
    changeClockIcon(clockoption);
}

void TrayStatusMenu::showSyncState(const std::string& state) {
    if (state == "none") {
        syncIcon_.clear();
        if (const std::string clock = clockIconName(s_.prefs.integerValue("clockoption")); !clock.empty())
            s_.statusItem.setIcon(clock);
        return;
    }
    if (std::string icon = syncIconName(state); !icon.empty()) {
        syncIcon_ = icon;
        s_.statusItem.setIcon(icon);
    }
}

void TrayStatusMenu::setStatusTitle() {
    const auto openAlerts = static_cast<std::size_t>(s_.alerts.openAlertCount());
    s_.statusItem.setTitle(menu::statusTitle(s_.mail.outgoingMailCount(), openAlerts));
    s_.statusItem.setNeedsAttention(openAlerts > 0);
    if (controller_)
        s_.statusItem.setToolTipText(menu::nextRemindersText(input(false)));
}

// The open menu is kept current in place (its rows never move under the pointer), so the tick always
// runs its menu steps; what they build depends on what the status item wants.
bool TrayStatusMenu::isMenuOpen() const {
    return false;
}

bool TrayStatusMenu::wantsEverySecond() const {
    return s_.statusItem.menuDemand() != services::StatusItem::MenuDemand::none;
}

// Some settings come from the controller's fields, others straight from the preferences, so a
// change to the latter shows at the next build.
menu::MenuInput TrayStatusMenu::input(bool forCountLine) const {
    if (!controller_)
        throw std::logic_error("status menu used before its controller was set");
    AppController& c = *controller_;
    menu::MenuSettings settings;
    settings.sortType = c.sorter().sortType;
    // Asked only where the count line names the order: an invalid order beeps once per asking.
    if (forCountLine && c.queue().size() >= 2)
        settings.sortTypeText = c.sorter().sortTypeText();
    settings.showItemIndex = c.showItemIndex();
    settings.showRichText = c.showRichText();
    settings.truncateReminders = c.truncatesReminders();
    settings.useGlobalHotKeys = s_.prefs.boolValue("useGlobalHotKeys");
    settings.showRuler = s_.prefs.boolValue("showRuler");
    settings.useAbsolute = s_.prefs.boolValue("useAbsolute");
    settings.useCountdown = s_.prefs.boolValue("useCountdown");
    return menu::MenuInput{
        c.queue(),  s_.alerts.openAlertTitles(), s_.mail.outgoingMailCount(), settings, s_.clock.now(),
        s_.locality};
}

void TrayStatusMenu::startMenu() {
    upper_.clear();
    entries_.clear();
    building_ = s_.statusItem.menuDemand() != services::StatusItem::MenuDemand::none;
    if (building_)
        upper_ = menu::upperMenuItems(input(true));
}

void TrayStatusMenu::addEntryItems() {
    if (!building_)
        return;
    // An open menu that draws only what is in sight is kept current there; a damaged entry among those
    // is logged once while it stays in sight.
    if (const auto sight = s_.statusItem.entriesInSight())
        entries_ = menu::entryMenuItems(input(false), s_.log, &cache_, &sightDamage_, *sight);
    else
        entries_ = menu::entryMenuItems(input(false), s_.log, &cache_, &damage_);
}

// Compares the wanted state with the registered one, so repeated calls change nothing once they
// agree. The ids 1 to 4 are those MenuCommands::hotKey understands; a fifth key needs both places.
void TrayStatusMenu::updateHotKeys(bool useGlobalHotKeys) {
    for (int id = 1; id <= 4; ++id) {
        if (useGlobalHotKeys && !s_.hotKeys.isRegistered(id))
            s_.hotKeys.registerHotKey(id); // refused: asked again at the next tick
        else if (!useGlobalHotKeys && s_.hotKeys.isRegistered(id))
            s_.hotKeys.unregisterHotKey(id);
    }
}

void TrayStatusMenu::attachMenu() {
    if (!building_) {
        s_.statusItem.menuOutdated();
        return;
    }
    building_ = false;
    s_.statusItem.setMenu(menu::assembleStatusMenu(std::move(upper_), std::move(entries_)));
    upper_.clear();
    entries_.clear();
}

std::optional<menu::Item> TrayStatusMenu::currentMenu() {
    if (!controller_)
        return std::nullopt;
    try {
        controller_->menuWatched();
        return menu::buildStatusMenu(input(true), s_.log, &cache_, &damage_);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return std::nullopt;
    }
}

std::optional<services::StatusItem::SparseMenu> TrayStatusMenu::sparseMenu() {
    if (!controller_)
        return std::nullopt;
    try {
        controller_->menuWatched();
        const menu::MenuInput in = input(true);
        services::StatusItem::SparseMenu sparse;
        sparse.root = menu::assembleStatusMenu(menu::upperMenuItems(in), {});
        sparse.shapes = menu::entryShapes(in);
        sparse.widest = menu::longestEntries(in, 64);
        sparse.rows = [this, alive = std::weak_ptr<bool>(alive_)](std::size_t first, std::size_t last) {
            return alive.expired() ? std::vector<menu::Item>() : entryRows(first, last);
        };
        return sparse;
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return std::nullopt;
    }
}

std::vector<menu::Item> TrayStatusMenu::entryRows(std::size_t first, std::size_t last) {
    try {
        return menu::entryMenuItems(input(false), s_.log, &cache_, &madeDamage_, {first, last});
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return {};
    }
}

} // namespace app
