/*
 * Builds the upper part of the tray menu as a tree of plain Item values and joins it with the
 * entry groups under one root. Small helpers make a row and pass it on by value to be given a
 * shortcut, a tick or a submenu; upperMenuItems puts the results in their fixed order. Nothing is
 * kept between calls: titles, ticks and counts come from the MenuInput at every build. What must
 * stay constant from build to build is the ids, by which rows of consecutive trees are matched.
 */
#include "i18n/Translate.h"
#include "menu/StatusMenu.h"
#include "store/ReminderQueue.h"

#include <array>
#include <utility>

namespace menu {

namespace {

// A row left with the default action and no submenu counts as disabled (Item::enabled), which is
// how headings, notes and the count line are made. A tag of -1 means that the row stands for no
// list position.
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
    // While the hot keys are off the shortcut stays empty, so the menu does not name a key that
    // would do nothing.
    if (useGlobalHotKeys)
        item.shortcut = std::string("Ctrl+Super+") + letter;
    return item;
}

// The parents passed in here have no action of their own; it is a submenu with at least one row
// that makes them enabled.
Item withSubmenu(Item item, std::vector<Item> submenu) {
    item.submenu = std::move(submenu);
    return item;
}

// The separator ids used here recur in the recent reminders' submenu and at the top level, so an
// id is unique among its siblings, not in the whole tree.
std::vector<Item> currentAlertsSubmenu(const MenuInput& input) {
    const bool hotKeys = input.settings.useGlobalHotKeys;
    std::vector<Item> items;
    // The placeholder is itself disabled, but it keeps the submenu from being empty, so "Current
    // Alerts" can still be opened.
    if (input.openAlertTitles.empty()) {
        items.push_back(command("none", i18n::tr("There Are No Current Alerts")));
        return items;
    }
    // Both id and tag hold the position in openAlertTitles: the second alert gets "alerts/1" and
    // tag 1. The position, not the title, tells apart two alerts with the same text.
    for (std::size_t p = 0; p < input.openAlertTitles.size(); ++p)
        items.push_back(command("alerts/" + std::to_string(p),
                                store::shortenedText(input.openAlertTitles[p], 40),
                                Action::exposeCurrentAlert, static_cast<std::int64_t>(p)));
    items.push_back(Item::separator("sep/1"));
    items.push_back(withHotKey(
        command("showAll", i18n::tr("Show All Current Alerts"), Action::showAllCurrentAlerts), hotKeys, 'S'));
    items.push_back(withHotKey(
        command("hideAll", i18n::tr("Hide All Current Alerts"), Action::hideAllCurrentAlerts), hotKeys, 'H'));
    items.push_back(
        withHotKey(command("printAll", i18n::tr("Print All Current Alerts"), Action::printAllCurrentAlerts),
                   hotKeys, 'P'));
    items.push_back(Item::separator("sep/2"));
    items.push_back(command("closeAll", i18n::tr("Close All Current Alerts"), Action::closeAllCurrentAlerts));
    return items;
}

// A damaged element still takes its place, so the tags of the others stay their positions.
std::string recentTitle(const plist::Value& element) {
    // This has to come before asDictionary, since an element of the stored list may be of another
    // kind. Such an element, like one without a string description, gets an empty title.
    if (!element.isDictionary())
        return {};
    const plist::Value* description = element.asDictionary().find("description");
    return description != nullptr && description->isString() ? description->asString() : std::string();
}

// An empty list still gives the separator and the clear row, so this submenu needs no placeholder.
std::vector<Item> recentRemindersSubmenu(const plist::Array& recent) {
    std::vector<Item> items;
    for (std::size_t p = 0; p < recent.size(); ++p)
        items.push_back(command("recent/" + std::to_string(p), recentTitle(recent[p]), Action::recentReminder,
                                static_cast<std::int64_t>(p)));
    items.push_back(Item::separator("sep/1"));
    items.push_back(command("clearRecent", i18n::tr("Clear All Recent Reminders"), Action::clearRecent));
    return items;
}

// The title is the untranslated text; sortSubmenu translates it whenever the menu is built, which
// a constexpr table cannot do.
struct SortChoice {
    const char* title;
    Action action;
};

// The order is part of the meaning: the choice at index k stands for sortType k + 1. "By Name" at
// index 4 is sortType 5, so moving or inserting a row here would tick the wrong choice for a
// stored setting.
constexpr std::array<SortChoice, 10> kSortChoices{{
    {i18n::noop("By Date"), Action::sortByDate},
    {i18n::noop("By Reverse Date"), Action::sortByDateReverse},
    {i18n::noop("By Date Created"), Action::sortByDateCreated},
    {i18n::noop("By Reverse Date Created"), Action::sortByDateCreatedReverse},
    {i18n::noop("By Name"), Action::sortByName},
    {i18n::noop("By Reverse Name"), Action::sortByNameReverse},
    {i18n::noop("By Date Fired"), Action::sortByDateTimeFired},
    {i18n::noop("By Reverse Date Fired"), Action::sortByDateTimeFiredReverse},
    {i18n::noop("By Date Modified"), Action::sortByDateModified},
    {i18n::noop("By Reverse Date Modified"), Action::sortByDateModifiedReverse},
}};

std::vector<Item> sortSubmenu(std::int32_t sortType) {
    std::vector<Item> items;
    for (std::size_t k = 0; k < kSortChoices.size(); ++k) {
        const auto number = static_cast<std::int32_t>(k + 1);
        Item item = command("sort/" + std::to_string(number), i18n::translated(kSortChoices[k].title),
                            kSortChoices[k].action);
        item.checkable = true;
        // At most one row is ticked; a sortType outside 1-10 matches no number and leaves them all
        // unticked.
        item.checked = sortType == number;
        items.push_back(std::move(item));
    }
    return items;
}

// The tick shows the setting as it was read for this build; choosing the row changes nothing in
// the item itself.
Item checkable(std::string id, std::string title, Action action, bool checked) {
    Item item = command(std::move(id), std::move(title), action);
    item.checkable = true;
    item.checked = checked;
    return item;
}

// The first five rows are plain commands, the last four toggles whose ticks come from the settings
// of the same names.
std::vector<Item> optionsSubmenu(const MenuSettings& s) {
    std::vector<Item> items;
    items.push_back(command("clearQueue", i18n::trc("tray menu", "Clear Queue"), Action::clearQueue));
    items.push_back(
        command("importCalendar", i18n::tr("Import Calendar Events"), Action::importCalendarEventsPrefs));
    items.push_back(command("print", i18n::trc("tray menu", "Print..."), Action::print));
    items.push_back(command("about", i18n::trc("tray menu", "About..."), Action::about));
    items.push_back(command("help", i18n::tr("Dorvane Help"), Action::help));
    items.push_back(
        checkable("showItemIndex", i18n::tr("Show Item Index"), Action::setShowItemIndex, s.showItemIndex));
    items.push_back(
        checkable("showRichText", i18n::tr("Show Rich Text"), Action::setShowRichText, s.showRichText));
    items.push_back(checkable("truncateReminders", i18n::tr("Truncate Reminders"), Action::truncateReminders,
                              s.truncateReminders));
    items.push_back(checkable("showRuler", i18n::tr("Show Ruler In New Reminder Windows"),
                              Action::setShowRuler, s.showRuler));
    return items;
}

// "Preferences...", "Sort Queue" and "Options".
void addOtherMenuItems(std::vector<Item>& items, const MenuSettings& settings) {
    items.push_back(command("prefs", i18n::trc("tray menu", "Preferences..."), Action::prefs));
    items.push_back(withSubmenu(command("sort", i18n::tr("Sort Queue")), sortSubmenu(settings.sortType)));
    items.push_back(
        withSubmenu(command("options", i18n::trc("tray menu", "Options")), optionsSubmenu(settings)));
}

} // namespace

// Mail being sent hides the alert count: 2 messages and 5 open alerts give "2". A count of zero or
// below falls through to the alerts.
std::string statusTitle(std::int64_t outgoingMailCount, std::size_t openAlertCount) {
    if (outgoingMailCount > 0)
        return std::to_string(outgoingMailCount);
    if (openAlertCount > 0)
        return std::to_string(openAlertCount);
    return {};
}

std::string countLine(std::size_t entries, const std::optional<std::string>& sortTypeText) {
    const auto n = static_cast<std::int64_t>(entries);
    // One entry or none has no order to speak of, so the name is dropped even when there is one: a
    // single entry sorted by "name" reads "1 item".
    if (entries > 1 && sortTypeText)
        // TRANSLATORS: the tray menu's count of reminders; %1 names their order ("name", "reverse date")
        return i18n::fill(i18n::trn("%n item, sorted by: %1", "%n items, sorted by: %1", n), {*sortTypeText});
    // TRANSLATORS: the tray menu's count of reminders
    return i18n::trn("%n item", "%n items", n);
}

// The numbers in the separator ids are labels, not positions: "sep/9" is the tenth row. A new row
// therefore needs an unused id, and the existing ones should keep theirs, or the tray would take
// unchanged rows for different ones.
std::vector<Item> upperMenuItems(const MenuInput& input) {
    const MenuSettings& s = input.settings;
    std::vector<Item> items;
    items.push_back(command("quit", i18n::tr("Quit Dorvane"), Action::quit));
    items.push_back(Item::separator("sep/2"));
    items.push_back(command("website", i18n::tr("View in Quillfen Website..."), Action::goToWebsite));
    items.push_back(command("mas", i18n::tr("View in Software Centre..."), Action::goToMAS));
    items.push_back(Item::separator("sep/5"));
    items.push_back(Item::separator("sep/6"));
    items.push_back(command("save", i18n::tr("Save Reminders..."), Action::chooseAndSaveReminders));
    items.push_back(command("open", i18n::tr("Open Reminders..."), Action::chooseAndOpenReminders));
    items.push_back(
        command("importMac", i18n::tr("Import Mac Preferences..."), Action::chooseAndImportMacPreferences));
    items.push_back(Item::separator("sep/9"));
    items.push_back(withHotKey(command("new", i18n::tr("New Reminder..."), Action::newReminder),
                               s.useGlobalHotKeys, 'M'));
    items.push_back(Item::separator("sep/11"));
    items.push_back(withSubmenu(command("alerts", i18n::tr("Current Alerts")), currentAlertsSubmenu(input)));
    items.push_back(Item::separator("sep/13"));
    items.push_back(withSubmenu(command("recent", i18n::tr("Recent Reminders")),
                                recentRemindersSubmenu(input.queue.recentReminders)));
    items.push_back(Item::separator("sep/15"));
    addOtherMenuItems(items, s);
    items.push_back(command("preview", i18n::trc("tray menu", "Preview..."), Action::print));
    items.push_back(Item::separator("sep/20"));
    // The heading and the count line below it have no action, so they are shown as disabled
    // labels.
    items.push_back(command("heading", i18n::tr("Reminder Queue")));
    items.push_back(command("count", countLine(input.queue.size(), s.sortTypeText)));
    items.push_back(Item::separator("sep/23"));
    // An empty queue has no entry groups to follow, so this disabled row takes their place under
    // the count line.
    if (input.queue.empty()) {
        items.push_back(command("noReminders", i18n::tr("No Reminders")));
        items.push_back(Item::separator("sep/24"));
    }
    return items;
}

// Both lists are taken by value and their items moved, since copying would duplicate whole
// submenus. The order of rows is kept, upper part first, and an empty entries list leaves just the
// upper part.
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

// C++ does not fix which of the two arguments is built first. That does no harm here, because
// upperMenuItems only reads the input and does not touch the log, the cache or the damage log. A
// caller that needs the upper part before other work calls the two builders itself and then
// assembleStatusMenu.
Item buildStatusMenu(const MenuInput& input, services::Log& log, EntryCache* cache, DamageLog* damage) {
    return assembleStatusMenu(upperMenuItems(input), entryMenuItems(input, log, cache, damage));
}

} // namespace menu
