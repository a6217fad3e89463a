#pragma once

#include "menu/MenuInput.h"
#include "menu/MenuItem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace services {
class Log;
}

namespace menu {

class DamageLog;
class EntryCache;

// The count beside the icon: the messages still being sent, else the open alerts, else nothing.
std::string statusTitle(std::int64_t outgoingMailCount, std::size_t openAlertCount);

// The tray's tool tip below its title: the three reminders due soonest, one a line, each with its
// countdown to the minute ("Call Ann: in 2 hours, 5 minutes"), so that it changes at most once a minute;
// "No Reminders" for an empty queue. Entries that cannot be read are left out.
std::string nextRemindersText(const MenuInput& input, std::size_t count = 3);

// The queue's count line: "0 items", "1 item", "7 items, sorted by: name"; "7 items" when the order
// has no name (a sortType outside 1-10).
std::string countLine(std::size_t entries, const std::optional<std::string>& sortTypeText);

// The fixed upper part of the menu, from "Quit Dorvane" down to the count line and its separator, and
// for an empty queue "No Reminders" and a separator. The tick builds it before its due check.
std::vector<Item> upperMenuItems(const MenuInput& input);

// The group of items of every entry, in queue order, separated from each other (not after the last).
// The tick builds them after its due check, so they show this tick's firing. Rich text that cannot be
// read is logged as "No data to unarchive". The cache, when given, keeps decoded styled titles and
// formatted dates from one tick to the next; results are the same with or without it. An entry whose
// fields are not of their kinds (entryDamage) or whose rows cannot be made is shown as its text marked
// "(damaged)", with the causes as its tool tip, and each cause is logged: once for as long as it lasts
// with a DamageLog kept from one build to the next, else at every build.
std::vector<Item> entryMenuItems(const MenuInput& input, services::Log& log, EntryCache* cache = nullptr,
                                 DamageLog* damage = nullptr);
// The same for the entries [first, last) of the queue only (an open menu's entries in sight), with the
// separators they have in the whole list. Entries that share an identity are told apart only within
// the range.
std::vector<Item> entryMenuItems(const MenuInput& input, services::Log& log, EntryCache* cache,
                                 DamageLog* damage, std::pair<std::size_t, std::size_t> range);

// Every entry's shape as entryMenuItems makes its group, read from the queue's fields and the settings
// without formatting anything, so a menu can lay out all entries and make the rows of those in sight.
// An entry whose rows fail to be made comes out with fewer rows than its shape says.
std::vector<EntryShape> entryShapes(const MenuInput& input);
// The entries with the longest texts, longest first, at most `count`: the widest rows, mostly.
std::vector<std::size_t> longestEntries(const MenuInput& input, std::size_t count);

// The root of the status menu: the upper part followed by the entry groups.
Item assembleStatusMenu(std::vector<Item> upper, std::vector<Item> entries);

// All of it at once, for a caller with nothing to do between the two parts.
Item buildStatusMenu(const MenuInput& input, services::Log& log, EntryCache* cache = nullptr,
                     DamageLog* damage = nullptr);

} // namespace menu
