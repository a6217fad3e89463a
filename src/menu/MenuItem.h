#pragma once

#include "richtext/AttributedString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace menu {

// What choosing an item does; named after the controller action it reaches. none: a disabled item.
enum class Action : std::uint8_t {
    none,
    quit,
    goToWebsite,
    goToMAS,
    chooseAndSaveReminders,
    chooseAndOpenReminders,
    newReminder,
    exposeCurrentAlert,
    showAllCurrentAlerts,
    hideAllCurrentAlerts,
    printAllCurrentAlerts,
    closeAllCurrentAlerts,
    recentReminder,
    clearRecent,
    prefs,
    sortByDate,
    sortByDateReverse,
    sortByDateCreated,
    sortByDateCreatedReverse,
    sortByName,
    sortByNameReverse,
    sortByDateTimeFired,
    sortByDateTimeFiredReverse,
    sortByDateModified,
    sortByDateModifiedReverse,
    clearQueue,
    importCalendarEventsPrefs,
    print,
    about,
    help,
    setShowItemIndex,
    setShowRichText,
    truncateReminders,
    setShowRuler,
    showReminder,
    deleteMenuItem,
    copyMenuItem,
    chooseAndImportMacPreferences,
};

// One row of the status menu as plain data: the tick builds a fresh tree every second and the tray
// applies only its differences to the live menu.
struct Item {
    enum class Kind : std::uint8_t { command, separator };

    Kind kind = Kind::command;
    // Stable across ticks for the same row ("quit", "entry/<uuid>/countdown"), so the tray can match
    // rows of consecutive trees and change only what changed.
    std::string id;
    std::string title;
    std::optional<richtext::AttributedString> styledTitle; // shown where the desktop can style titles
    Action action = Action::none;
    std::int64_t tag = -1;
    // Entry rows carry their reminder's identity: a command chosen from an older menu finds its entry
    // by it, never by a stale index.
    std::string reminderUUID;
    // A row that toggles a setting or chooses one of several: drawn with its box, ticked when checked.
    bool checkable = false;
    bool checked = false;
    // The row's global hot key in the desktop's notation ("Ctrl+Super+M"), shown in the menu's shortcut
    // column: never in the title, where the Mac's "^⌘M" would read as stray symbols.
    std::string shortcut;
    std::string toolTip;
    // What a screen reader says beside the title (a reminder's due date and countdown, which are rows
    // of their own that the keyboard skips).
    std::string accessibleDescription;
    // What a screen reader says for the row where its title moves every second (a countdown): the
    // same to the minute. Empty: the title.
    std::string accessibleName;
    int indentation = 0;
    std::vector<Item> submenu;

    static Item separator(std::string id) {
        Item item;
        item.kind = Kind::separator;
        item.id = std::move(id);
        return item;
    }
    bool isSeparator() const { return kind == Kind::separator; }
    bool enabled() const { return action != Action::none || !submenu.empty(); }
};

// The rows an entry's group has, told without making them: how many, and which are separators (bit k
// for row k). Its one reminder row, which opens the entry, is its last row that is not a separator.
struct EntryShape {
    std::uint8_t rows = 0;
    std::uint8_t separators = 0;

    bool operator==(const EntryShape&) const = default;
};

} // namespace menu
