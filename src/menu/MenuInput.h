#pragma once

#include "dates/Locality.h"
#include "dates/PlainDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {
class ReminderQueue;
}

namespace menu {

// The settings the menu shows or obeys, read by the caller at every tick.
struct MenuSettings {
    std::int32_t sortType = 1;
    // The count line's name of the order ("name", "reverse date"); nothing for a sortType outside 1-10.
    std::optional<std::string> sortTypeText;
    bool showItemIndex = false;
    bool showRichText = false;
    bool truncateReminders = false;
    // Stored settings of the same names.
    bool useGlobalHotKeys = false;
    bool showRuler = false;
    bool useAbsolute = false;
    bool useCountdown = false;
};

// Everything the builders read; they read nothing else. The queue (and its recent-reminders list) is
// read through the reference while building, so it must outlive the call.
struct MenuInput {
    const store::ReminderQueue& queue;
    // The reminder text of every open alert window, in the order of the list.
    std::vector<std::string> openAlertTitles;
    std::int64_t outgoingMailCount = 0;
    MenuSettings settings;
    dates::PlainDate now;
    dates::Locality locality;
};

} // namespace menu
