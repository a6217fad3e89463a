/*
 * Shared fixtures for the menu tests: a fixed zone and moment, makers for entries and menu input,
 * and two helpers that reduce or search a list of items. Tests start from these defaults and
 * overwrite the fields they care about.
 */
#pragma once

#include "dates/CalendarDate.h"
#include "menu/MenuInput.h"
#include "menu/MenuItem.h"
#include "store/ReminderQueue.h"

#include <string>
#include <vector>

namespace menu_test {

// Has to stay above kNow, whose initial value is computed through at() and reads this zone.
inline const dates::Locality kNewYork{"America/New_York", "en_US"};

// Wall-clock time in New York.
inline dates::PlainDate at(int year, int month, int day, int hour, int minute, int second) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, kNewYork.timeZoneId);
}

// Monday 3 March 2025, 21:05:00 in New York.
inline const dates::PlainDate kNow = at(2025, 3, 3, 21, 5, 0);

inline store::ReminderEntry entry(std::string text, dates::PlainDate due, std::string uuid) {
    // The fixed creation date keeps the "Created:" tool tip predictable.
    store::ReminderEntry e = store::newReminderEntry(at(2025, 1, 2, 8, 30, 0));
    e.description = std::move(text);
    e.dueDate = due;
    e.uuid = std::move(uuid);
    return e;
}

inline menu::MenuInput input(const store::ReminderQueue& queue, menu::MenuSettings settings = {}) {
    return menu::MenuInput{queue, {}, 0, std::move(settings), kNow, kNewYork};
}

inline std::vector<std::string> titles(const std::vector<menu::Item>& items) {
    std::vector<std::string> out;
    for (const menu::Item& item : items)
        out.push_back(item.isSeparator() ? "-" : item.title);
    return out;
}

// Searches one level only and does not enter submenus. The pointer refers into the given vector
// and is null when the id is absent.
inline const menu::Item* find(const std::vector<menu::Item>& items, const std::string& id) {
    for (const menu::Item& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

} // namespace menu_test
