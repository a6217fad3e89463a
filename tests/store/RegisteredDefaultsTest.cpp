/*
 * Compares the registered defaults with a second, hand-typed copy of the settings table, so that a
 * change to either one alone fails. The test walks the dictionary and the table side by side and
 * checks key, type and value at each position. A setting that is added, removed or moved therefore
 * has to change in both places.
 */
#include "store/RegisteredDefaults.h"

#include "store/ValueIdentity.h"

#include <gtest/gtest.h>

namespace {

using plist::Type;

// The type is written out beside the value, so a default that turns from a boolean into an integer
// is reported as such.
struct Setting {
    const char* key;
    Type type;
    plist::Value value;
};

// Must stay above the table: objects in one source file are initialised from top to bottom, and
// the table copies this value.
const plist::Value none = plist::Array{};

// The settings table as the product describes it, typed in again by hand.
const Setting table[] = {
    {"sortType", Type::Integer, 1},
    {"showItemIndex", Type::Boolean, false},
    {"showRichText", Type::Boolean, true},
    {"truncateReminders", Type::Boolean, true},
    {"showRuler", Type::Boolean, false},
    {"iCalCalendars", Type::Array, none},
    {"importedUIDs", Type::Array, none},
    {"reminderQueue", Type::Array, none},
    {"reminderDateTimeCreated", Type::Array, none},
    {"reminderDateTimeFired", Type::Array, none},
    {"reminderDateTimeModified", Type::Array, none},
    {"reminderRecent", Type::Array, none},
    {"reminderUUID", Type::Array, none},
    {"reminderTypes", Type::Array, none},
    {"reminderDescriptions", Type::Array, none},
    {"reminderRTFs", Type::Array, none},
    {"reminderSendEmail", Type::Array, none},
    {"reminderSendSMS", Type::Array, none},
    {"reminderTasks", Type::Array, none},
    {"reminderIntervals", Type::Array, none},
    {"recentReminders", Type::Array, none},
    {"reminderExtras", Type::Array, none},
    {"reminderOffsets", Type::Array, none},
    {"email", Type::String, ""},
    {"sendEmail", Type::Boolean, false},
    {"importEventsFromCalendar", Type::Boolean, false},
    {"sms", Type::String, ""},
    {"phoneBox", Type::String, ""},
    {"loginItem", Type::Boolean, false},
    {"sendSMS", Type::Boolean, false},
    {"noReminder", Type::Boolean, false},
    {"useADPrefsNoAuth", Type::Boolean, false},
    {"useADPrefs", Type::Boolean, false},
    {"emailAddressAD", Type::String, ""},
    {"smtpServerNameAD", Type::String, ""},
    {"serverPortAD", Type::String, ""},
    {"authenticationAD", Type::Integer, 0},
    {"usernameAD", Type::String, ""},
    {"passwordAD", Type::String, ""},
    {"useSSL", Type::Boolean, true},
    {"useGlobalHotKeys", Type::Boolean, false},
    {"defaultTask", Type::Integer, 0},
    {"defaultTaskPath", Type::String, ""},
    {"useDefaultTask", Type::Boolean, false},
    {"useCountdown", Type::Boolean, true},
    {"useAbsolute", Type::Boolean, true},
    {"quickRemindMenuArray", Type::Array,
     plist::Array{"1 Minute", "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes", "1 Hour", "2 Hours",
                  "1 Day", "2 Days"}},
    {"clockoption", Type::Integer, 1},
    {"datepicker", Type::Boolean, true},
};

TEST(RegisteredDefaults, MatchTheSettingsTableKeyForKeyInOrder) {
    const plist::Dictionary defaults = store::registeredDefaults();
    // An ASSERT, because with more defaults than rows the loop below would read past the end of
    // the table.
    ASSERT_EQ(defaults.size(), std::size(table));
    std::size_t i = 0;
    // The dictionary has to iterate in the order of insertion. The table is not alphabetical, so a
    // sorted container would fail at its first key.
    for (const auto& [key, value] : defaults) {
        const Setting& expected = table[i++];
        // Names the expected key in a failure, which shows where the two sequences part.
        SCOPED_TRACE(expected.key);
        EXPECT_EQ(key, expected.key);
        EXPECT_EQ(value.type(), expected.type);
        EXPECT_TRUE(store::identical(value, expected.value));
    }
}

} // namespace
