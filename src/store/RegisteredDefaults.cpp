/*
 * Builds the default settings anew on each call, including the quick interval list stored under
 * "quickRemindMenuArray". The queue's parallel arrays all start empty and so agree in length from
 * the start, and "sortType" starts at 1, the date order of SortOrder.
 */
#include "store/RegisteredDefaults.h"

namespace store {

// The texts are plain English and do not pass through translation here, so the registered list is
// the same in every interface language.
plist::Array defaultQuickRemindMenu() {
    return {"1 Minute", "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes",
            "1 Hour",   "2 Hours",   "1 Day",      "2 Days"};
}

plist::Dictionary registeredDefaults() {
    // An explicit Array, so that list settings default to an empty list and not to another kind of
    // empty value.
    const plist::Value empty = plist::Array{};
    // "sendEmail" and "sendSMS" are also read by ReminderQueue::syncArrays, which fills missing
    // flags of single reminders from them.
    return {
        {"sortType", 1},
        {"showItemIndex", false},
        {"showRichText", true},
        {"truncateReminders", true},
        {"showRuler", false},
        {"iCalCalendars", empty},
        {"importedUIDs", empty},
        {"reminderQueue", empty},
        {"reminderDateTimeCreated", empty},
        {"reminderDateTimeFired", empty},
        {"reminderDateTimeModified", empty},
        {"reminderRecent", empty},
        {"reminderUUID", empty},
        {"reminderTypes", empty},
        {"reminderDescriptions", empty},
        {"reminderRTFs", empty},
        {"reminderSendEmail", empty},
        {"reminderSendSMS", empty},
        {"reminderTasks", empty},
        {"reminderIntervals", empty},
        {"recentReminders", empty},
        {"reminderExtras", empty},
        {"reminderOffsets", empty},
        {"email", ""},
        {"sendEmail", false},
        {"importEventsFromCalendar", false},
        {"sms", ""},
        {"phoneBox", ""},
        {"loginItem", false},
        {"sendSMS", false},
        {"noReminder", false},
        {"useADPrefsNoAuth", false},
        {"useADPrefs", false},
        {"emailAddressAD", ""},
        {"smtpServerNameAD", ""},
        {"serverPortAD", ""},
        {"authenticationAD", 0},
        {"usernameAD", ""},
        {"passwordAD", ""},
        {"useSSL", true},
        {"useGlobalHotKeys", false},
        {"defaultTask", 0},
        {"defaultTaskPath", ""},
        {"useDefaultTask", false},
        {"useCountdown", true},
        {"useAbsolute", true},
        {"quickRemindMenuArray", defaultQuickRemindMenu()},
        {"clockoption", 1},
        {"datepicker", true},
    };
}

} // namespace store
