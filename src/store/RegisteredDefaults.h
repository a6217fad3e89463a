#pragma once

#include "plist/Value.h"

namespace store {

// Every setting registered at start, in registration order, with the type and value of its default.
// The preferences file holds these keys with these value types, so a file from the Mac reads unchanged.
plist::Dictionary registeredDefaults();

// The editor's quick intervals as first registered; the preferences window's "default order".
plist::Array defaultQuickRemindMenu();

// Our own setting behind the welcome sheet's "Show this window when Dorvane starts": when true, a start
// at login leaves the preferences window closed. Not registered: absent, the window opens.
inline constexpr const char* kHidePreferencesAtLogin = "hidePreferencesAtLogin";

// Our own setting on the Reminders tab: the next reminder wakes the computer from sleep. Not registered:
// absent, it is off.
inline constexpr const char* kWakeForReminders = "wakeForReminders";

} // namespace store
