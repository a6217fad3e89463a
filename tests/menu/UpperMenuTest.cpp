/*
 * Checks the status title, the count line and the menu rows above the reminder entries, with their
 * submenus for alerts, recent reminders, sorting and options. The tests build a queue and
 * settings, turn them into a menu input, and read the items that upperMenuItems returns. Rows are
 * looked up by id with find, which gives a null pointer for an id that is not there, while titles
 * reduces a menu to its texts for comparing a whole layout. Positions matter as well as texts,
 * because tags and separator ids are checked against them.
 */
#include "MenuTestSupport.h"
#include "menu/StatusMenu.h"

#include <gtest/gtest.h>

namespace {

using menu::Action;
using menu::Item;
using menu_test::find;
using menu_test::input;
using menu_test::titles;

// A mail count above zero wins over the alerts, so mail 1 with 2 alerts shows "1". Without mail
// the alerts are shown, and when neither is above zero the title is empty rather than "0". A mail
// count of -1 shows no number either.
TEST(StatusTitle, MailBeforeAlertsElseNothing) {
    struct Case {
        std::int64_t mail;
        std::size_t alerts;
        const char* expected;
    } const cases[] = {{0, 0, ""}, {0, 2, "2"}, {1, 2, "1"}, {3, 0, "3"}, {-1, 0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(menu::statusTitle(c.mail, c.alerts), c.expected) << c.mail << " " << c.alerts;
}

// The order is named only where there is something to sort: 0 and 1 items leave it out even when a
// name is given, and 7 items leave it out when there is no name. Only the count 1 takes the
// singular.
TEST(CountLine, CountsAndOrderName) {
    EXPECT_EQ(menu::countLine(0, "name"), "0 items");
    EXPECT_EQ(menu::countLine(1, "name"), "1 item");
    EXPECT_EQ(menu::countLine(7, "name"), "7 items, sorted by: name");
    EXPECT_EQ(menu::countLine(7, std::nullopt), "7 items");
}

TEST(UpperMenu, EmptyQueueLayoutWithoutHotKeys) {
    store::ReminderQueue queue;
    const auto items = menu::upperMenuItems(input(queue));
    // A separator appears as "-" in this list. The two in a row after the Software Centre line are
    // two separate rows and both count towards the positions of the rows below.
    const std::vector<std::string> expected{"Quit Dorvane",
                                            "-",
                                            "View in Quillfen Website...",
                                            "View in Software Centre...",
                                            "-",
                                            "-",
                                            "Save Reminders...",
                                            "Open Reminders...",
                                            "Import Mac Preferences...",
                                            "-",
                                            "New Reminder...",
                                            "-",
                                            "Current Alerts",
                                            "-",
                                            "Recent Reminders",
                                            "-",
                                            "Preferences...",
                                            "Sort Queue",
                                            "Options",
                                            "Preview...",
                                            "-",
                                            "Reminder Queue",
                                            "0 items",
                                            "-",
                                            "No Reminders",
                                            "-"};
    EXPECT_EQ(titles(items), expected);
    // Covers the first 20 rows, down to "Preview...", by position. Separators carry Action::none,
    // and so do the rows that only open a submenu, such as "Current Alerts" and "Sort Queue".
    const std::vector<Action> actions{Action::quit,
                                      Action::none,
                                      Action::goToWebsite,
                                      Action::goToMAS,
                                      Action::none,
                                      Action::none,
                                      Action::chooseAndSaveReminders,
                                      Action::chooseAndOpenReminders,
                                      Action::chooseAndImportMacPreferences,
                                      Action::none,
                                      Action::newReminder,
                                      Action::none,
                                      Action::none,
                                      Action::none,
                                      Action::none,
                                      Action::none,
                                      Action::prefs,
                                      Action::none,
                                      Action::none,
                                      Action::print};
    for (std::size_t k = 0; k < actions.size(); ++k)
        EXPECT_EQ(items[k].action, actions[k]) << items[k].id;
    // The heading and the count line are plain text in the menu and cannot be chosen.
    EXPECT_FALSE(find(items, "heading")->enabled());
    EXPECT_FALSE(find(items, "count")->enabled());
    EXPECT_TRUE(find(items, "alerts")->enabled()); // opens its submenu
}

TEST(UpperMenu, QueueWithEntriesHasNoPlaceholder) {
    store::ReminderQueue queue;
    queue.append(menu_test::entry("a", menu_test::kNow, "A"));
    auto settings = menu::MenuSettings{};
    // An order name is set, yet the count line below stays "1 item", since a single entry has no
    // order to name.
    settings.sortTypeText = "name";
    auto items = menu::upperMenuItems(input(queue, settings));
    // Separator ids end in the row's position counted from zero. In the empty layout row 23 is the
    // separator after the count line, so a menu ending there has lost both "No Reminders" and the
    // separator after it.
    EXPECT_EQ(items.back().id, "sep/23");
    EXPECT_EQ(find(items, "count")->title, "1 item");
    EXPECT_EQ(find(items, "noReminders"), nullptr);
}

TEST(UpperMenu, HotKeySuffixesFollowTheSetting) {
    store::ReminderQueue queue;
    for (bool on : {false, true}) {
        menu::MenuSettings settings;
        settings.useGlobalHotKeys = on;
        auto in = input(queue, settings);
        // One open alert is needed here: without any, the submenu holds only a notice, and find
        // would return null for "showAll" and the other commands.
        in.openAlertTitles = {"Tea"};
        const auto items = menu::upperMenuItems(in);
        // The desktop's notation in the shortcut column; the title stays the command's own.
        auto key = [on](char letter) { return on ? std::string("Ctrl+Super+") + letter : std::string(); };
        EXPECT_EQ(find(items, "new")->title, "New Reminder...");
        EXPECT_EQ(find(items, "new")->shortcut, key('M'));
        const auto& alerts = find(items, "alerts")->submenu;
        EXPECT_EQ(find(alerts, "showAll")->shortcut, key('S'));
        EXPECT_EQ(find(alerts, "hideAll")->shortcut, key('H'));
        EXPECT_EQ(find(alerts, "printAll")->shortcut, key('P'));
        EXPECT_EQ(find(alerts, "printAll")->title, "Print All Current Alerts");
        // Closing all alerts has no hot key, whether the setting is on or off.
        EXPECT_TRUE(find(alerts, "closeAll")->shortcut.empty());
    }
}

TEST(UpperMenu, CurrentAlertsNoneOneAndTruncated) {
    store::ReminderQueue queue;
    auto in = input(queue);
    // The menu is a temporary that ends with this statement, so the submenu is copied out of it; a
    // reference would be left dangling.
    auto alerts = find(menu::upperMenuItems(in), "alerts")->submenu;
    // Stops the test unless there is exactly one row, which makes the access to alerts[0] below
    // valid.
    ASSERT_EQ(titles(alerts), std::vector<std::string>{"There Are No Current Alerts"});
    EXPECT_FALSE(alerts[0].enabled());

    const std::string forty(40, 'x');
    // An emoji straddling unit 40 (units 39 and 40) stays out whole.
    const std::string emojiAtBoundary = std::string(39, 'y') + "\U0001F600" + "tail";
    // Titles are cut after 40 units, and "..." is added only when something was cut: 40 characters
    // stay whole, 45 become 40 and the dots. The last title keeps only 39, because a cut at 40
    // would split the emoji in half.
    in.openAlertTitles = {"Tea", forty, forty + "12345", emojiAtBoundary};
    alerts = find(menu::upperMenuItems(in), "alerts")->submenu;
    EXPECT_EQ(titles(alerts),
              (std::vector<std::string>{"Tea", forty, forty + "...", std::string(39, 'y') + "...", "-",
                                        "Show All Current Alerts", "Hide All Current Alerts",
                                        "Print All Current Alerts", "-", "Close All Current Alerts"}));
    // The tag is the alert's position in openAlertTitles. It tells the rows apart even where the
    // cut has changed their titles.
    for (std::int64_t p = 0; p < 4; ++p) {
        EXPECT_EQ(alerts[static_cast<std::size_t>(p)].action, Action::exposeCurrentAlert);
        EXPECT_EQ(alerts[static_cast<std::size_t>(p)].tag, p);
    }
    EXPECT_EQ(find(alerts, "showAll")->action, Action::showAllCurrentAlerts);
    EXPECT_EQ(find(alerts, "hideAll")->action, Action::hideAllCurrentAlerts);
    EXPECT_EQ(find(alerts, "printAll")->action, Action::printAllCurrentAlerts);
    EXPECT_EQ(find(alerts, "closeAll")->action, Action::closeAllCurrentAlerts);
}

TEST(UpperMenu, RecentRemindersEmptyAndFilled) {
    store::ReminderQueue queue;
    auto recent = find(menu::upperMenuItems(input(queue)), "recent")->submenu;
    // With nothing recent, the separator and the clearing command still stay in the submenu.
    EXPECT_EQ(titles(recent), (std::vector<std::string>{"-", "Clear All Recent Reminders"}));
    EXPECT_EQ(recent[1].action, Action::clearRecent);

    queue.addRecentReminder("Water the plants");
    // Put into the list directly, past addRecentReminder, to stand for a damaged element. It gets
    // a row with an empty title instead of being skipped, so the tags of the rows after it still
    // match their positions in the list: the long text keeps tag 2.
    queue.recentReminders.emplace_back("damaged");
    queue.addRecentReminder(std::string(45, 'z'));
    recent = find(menu::upperMenuItems(input(queue)), "recent")->submenu;
    EXPECT_EQ(titles(recent), (std::vector<std::string>{"Water the plants", "", std::string(40, 'z') + "...",
                                                        "-", "Clear All Recent Reminders"}));
    for (std::int64_t p = 0; p < 3; ++p) {
        EXPECT_EQ(recent[static_cast<std::size_t>(p)].action, Action::recentReminder);
        EXPECT_EQ(recent[static_cast<std::size_t>(p)].tag, p);
    }
}

TEST(UpperMenu, SortQueueHasOneCheckMarkForAnOrder) {
    store::ReminderQueue queue;
    // The orders are numbered 1 to 10, one above their row index. The values 0, 11 and -3 lie
    // outside that range and must leave all ten rows unticked.
    for (std::int32_t sortType : {0, 1, 5, 10, 11, -3}) {
        menu::MenuSettings settings;
        settings.sortType = sortType;
        const auto sort = find(menu::upperMenuItems(input(queue, settings)), "sort")->submenu;
        ASSERT_EQ(sort.size(), 10u);
        for (std::size_t k = 0; k < sort.size(); ++k) {
            // For sortType 5 only k = 4 matches, the row "By Name".
            EXPECT_EQ(sort[k].checked, static_cast<std::int32_t>(k + 1) == sortType) << sortType << " " << k;
            EXPECT_TRUE(sort[k].checkable) << k; // drawn with its box, ticked or empty
        }
    }
    const auto sort = find(menu::upperMenuItems(input(queue)), "sort")->submenu;
    EXPECT_EQ(sort[4].title, "By Name");
    EXPECT_EQ(sort[4].action, Action::sortByName);
    EXPECT_EQ(sort[9].title, "By Reverse Date Modified");
    EXPECT_EQ(sort[9].action, Action::sortByDateModifiedReverse);
}

TEST(UpperMenu, OptionsCheckMarksFollowTheSettings) {
    store::ReminderQueue queue;
    struct Flag {
        const char* id;
        // A pointer to member lets one loop switch on a different setting in each round, starting
        // from fresh defaults.
        bool menu::MenuSettings::*setting;
    } const flags[] = {{"showItemIndex", &menu::MenuSettings::showItemIndex},
                       {"showRichText", &menu::MenuSettings::showRichText},
                       {"truncateReminders", &menu::MenuSettings::truncateReminders},
                       {"showRuler", &menu::MenuSettings::showRuler}};
    for (const Flag& flag : flags) {
        menu::MenuSettings settings;
        settings.*flag.setting = true;
        const auto options = find(menu::upperMenuItems(input(queue, settings)), "options")->submenu;
        for (const Item& item : options) {
            // Just the row whose id matches the setting may be ticked, which also requires the
            // other three flags to be off by default.
            EXPECT_EQ(item.checked, item.id == flag.id) << flag.id << " " << item.id;
            // Commands such as "Clear Queue" have no box at all; only the four rows that stand for
            // a setting do.
            EXPECT_EQ(item.checkable, item.id.starts_with("show") || item.id == "truncateReminders")
                << item.id;
        }
    }
    const auto options = find(menu::upperMenuItems(input(queue)), "options")->submenu;
    EXPECT_EQ(titles(options),
              (std::vector<std::string>{"Clear Queue", "Import Calendar Events", "Print...", "About...",
                                        "Dorvane Help", "Show Item Index", "Show Rich Text",
                                        "Truncate Reminders", "Show Ruler In New Reminder Windows"}));
}

} // namespace
