#include "menu/StatusMenu.h"
#include "store/ReminderQueue.h"

#include <array>
#include <utility>

namespace menu {

namespace {

Item command(std::string id, std::string title, Action action = Action::none, std::int64_t tag = -1) {
    Item item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.action = action;
    item.tag = tag;
    return item;
}

// A row that names its global hot key while the hot keys are on (they are registered elsewhere).
Item withHotKey(Item item, bool useGlobalHotKeys, char letter) {
    if (useGlobalHotKeys)
        item.shortcut = std::string("Ctrl+Super+") + letter;
    return item;
}

Item withSubmenu(Item item, std::vector<Item> submenu) {
    item.submenu = std::move(submenu);
    return item;
}

std::vector<Item> currentAlertsSubmenu(const MenuInput& input) {
    const bool hotKeys = input.settings.useGlobalHotKeys;
    std::vector<Item> items;
    if (input.openAlertTitles.empty()) {
        items.push_back(command("none", "There Are No Current Alerts"));
        return items;
    }
    for (std::size_t p = 0; p < input.openAlertTitles.size(); ++p)
        items.push_back(command("alerts/" + std::to_string(p),
                                store::shortenedText(input.openAlertTitles[p], 40),
                                Action::exposeCurrentAlert, static_cast<std::int64_t>(p)));
    items.push_back(Item::separator("sep/1"));
    items.push_back(withHotKey(command("showAll", "Show All Current Alerts", Action::showAllCurrentAlerts),
                               hotKeys, 'S'));
    items.push_back(withHotKey(command("hideAll", "Hide All Current Alerts", Action::hideAllCurrentAlerts),
                               hotKeys, 'H'));
    items.push_back(withHotKey(command("printAll", "Print All Current Alerts", Action::printAllCurrentAlerts),
                               hotKeys, 'P'));
    items.push_back(Item::separator("sep/2"));
    items.push_back(command("closeAll", "Close All Current Alerts", Action::closeAllCurrentAlerts));
    return items;
}

// A damaged element still takes its place, so the tags of the others stay their positions.
std::string recentTitle(const plist::Value& element) {
    if (!element.isDictionary())
        return {};
    const plist::Value* description = element.asDictionary().find("description");
    return description != nullptr && description->isString() ? description->asString() : std::string();
}

std::vector<Item> recentRemindersSubmenu(const plist::Array& recent) {
    std::vector<Item> items;
    for (std::size_t p = 0; p < recent.size(); ++p)
        items.push_back(command("recent/" + std::to_string(p), recentTitle(recent[p]), Action::recentReminder,
                                static_cast<std::int64_t>(p)));
    items.push_back(Item::separator("sep/1"));
    items.push_back(command("clearRecent", "Clear All Recent Reminders", Action::clearRecent));
    return items;
}

struct SortChoice {
    const char* title;
    Action action;
};

constexpr std::array<SortChoice, 10> kSortChoices{{
    {"By Date", Action::sortByDate},
    {"By Reverse Date", Action::sortByDateReverse},
    {"By Date Created", Action::sortByDateCreated},
    {"By Reverse Date Created", Action::sortByDateCreatedReverse},
    {"By Name", Action::sortByName},
    {"By Reverse Name", Action::sortByNameReverse},
    {"By Date Fired", Action::sortByDateTimeFired},
    {"By Reverse Date Fired", Action::sortByDateTimeFiredReverse},
    {"By Date Modified", Action::sortByDateModified},
    {"By Reverse Date Modified", Action::sortByDateModifiedReverse},
}};

std::vector<Item> sortSubmenu(std::int32_t sortType) {
    std::vector<Item> items;
    for (std::size_t k = 0; k < kSortChoices.size(); ++k) {
        const auto number = static_cast<std::int32_t>(k + 1);
        Item item = command("sort/" + std::to_string(number), kSortChoices[k].title, kSortChoices[k].action);
        item.checkable = true;
        item.checked = sortType == number;
        items.push_back(std::move(item));
    }
    return items;
}

Item checkable(std::string id, std::string title, Action action, bool checked) {
    Item item = command(std::move(id), std::move(title), action);
    item.checkable = true;
    item.checked = checked;
    return item;
}

std::vector<Item> optionsSubmenu(const MenuSettings& s) {
    std::vector<Item> items;
    items.push_back(command("clearQueue", "Clear Queue", Action::clearQueue));
    items.push_back(command("importCalendar", "Import Calendar Events", Action::importCalendarEventsPrefs));
    items.push_back(command("print", "Print...", Action::print));
    items.push_back(command("about", "About...", Action::about));
    items.push_back(command("help", "Dorvane Help", Action::help));
    items.push_back(checkable("showItemIndex", "Show Item Index", Action::setShowItemIndex, s.showItemIndex));
    items.push_back(checkable("showRichText", "Show Rich Text", Action::setShowRichText, s.showRichText));
    items.push_back(
        checkable("truncateReminders", "Truncate Reminders", Action::truncateReminders, s.truncateReminders));
    items.push_back(
        checkable("showRuler", "Show Ruler In New Reminder Windows", Action::setShowRuler, s.showRuler));
    return items;
}

// "Preferences...", "Sort Queue" and "Options".
void addOtherMenuItems(std::vector<Item>& items, const MenuSettings& settings) {
    items.push_back(command("prefs", "Preferences...", Action::prefs));
    items.push_back(withSubmenu(command("sort", "Sort Queue"), sortSubmenu(settings.sortType)));
    items.push_back(withSubmenu(command("options", "Options"), optionsSubmenu(settings)));
}

} // namespace

std::string statusTitle(std::int64_t outgoingMailCount, std::size_t openAlertCount) {
    if (outgoingMailCount > 0)
        return std::to_string(outgoingMailCount);
    if (openAlertCount > 0)
        return std::to_string(openAlertCount);
    return {};
}

std::string countLine(std::size_t entries, const std::optional<std::string>& sortTypeText) {
    if (entries == 0)
        return "0 items";
    if (entries == 1)
        return "1 item";
    std::string line = std::to_string(entries) + " items";
    if (sortTypeText)
        line += ", sorted by: " + *sortTypeText;
    return line;
}

std::vector<Item> upperMenuItems(const MenuInput& input) {
    const MenuSettings& s = input.settings;
    std::vector<Item> items;
    items.push_back(command("quit", "Quit Dorvane", Action::quit));
    items.push_back(Item::separator("sep/2"));
    items.push_back(command("website", "View in Quillfen Website...", Action::goToWebsite));
    items.push_back(command("mas", "View in Software Centre...", Action::goToMAS));
    items.push_back(Item::separator("sep/5"));
    items.push_back(Item::separator("sep/6"));
    items.push_back(command("save", "Save Reminders...", Action::selItemSaveReminders));
    items.push_back(command("open", "Open Reminders...", Action::selItemOpenReminders));
    items.push_back(command("importMac", "Import Mac Preferences...", Action::selItemImportMacPreferences));
    items.push_back(Item::separator("sep/9"));
    items.push_back(
        withHotKey(command("new", "New Reminder...", Action::newReminder), s.useGlobalHotKeys, 'M'));
    items.push_back(Item::separator("sep/11"));
    items.push_back(withSubmenu(command("alerts", "Current Alerts"), currentAlertsSubmenu(input)));
    items.push_back(Item::separator("sep/13"));
    items.push_back(withSubmenu(command("recent", "Recent Reminders"),
                                recentRemindersSubmenu(input.queue.recentReminders)));
    items.push_back(Item::separator("sep/15"));
    addOtherMenuItems(items, s);
    items.push_back(command("preview", "Preview...", Action::print));
    items.push_back(Item::separator("sep/20"));
    items.push_back(command("heading", "Reminder Queue"));
    items.push_back(command("count", countLine(input.queue.size(), s.sortTypeText)));
    items.push_back(Item::separator("sep/23"));
    if (input.queue.empty()) {
        items.push_back(command("noReminders", "No Reminders"));
        items.push_back(Item::separator("sep/24"));
    }
    return items;
}

Item assembleStatusMenu(std::vector<Item> upper, std::vector<Item> entries) {
    Item root;
    root.id = "root";
    root.submenu.reserve(upper.size() + entries.size());
    root.submenu.insert(root.submenu.end(), std::make_move_iterator(upper.begin()),
                        std::make_move_iterator(upper.end()));
    root.submenu.insert(root.submenu.end(), std::make_move_iterator(entries.begin()),
                        std::make_move_iterator(entries.end()));
    return root;
}

Item buildStatusMenu(const MenuInput& input, services::Log& log, EntryCache* cache, DamageLog* damage) {
    return assembleStatusMenu(upperMenuItems(input), entryMenuItems(input, log, cache, damage));
}

} // namespace menu
