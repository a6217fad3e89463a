#pragma once

#include "plist/Value.h"

#include <string>

// What the preferences window tells the rest of the program and asks of the sync side.

namespace preferences {

// The application's own notices: "ChangeClockIcon" and "updatePrefs" after a save, each with the user
// information "value" = the chosen icon's number.
class PreferenceNotices {
public:
    virtual ~PreferenceNotices() = default;
    virtual void postNotification(const std::string& name, const plist::Dictionary& userInfo) = 0;
};

// The sync controller as the window's sync tab sees it.
class PreferenceSync {
public:
    virtual ~PreferenceSync() = default;
    // Whether sync can be used here at all; the switch is off and disabled when it cannot.
    virtual bool iCloudIsOn() const = 0;
    virtual bool useiCloud() const = 0;
    virtual std::string statusText() const = 0;
    // The text beside the switch, for either answer of iCloudIsOn().
    virtual std::string availabilityText(bool usable) const = 0;
    virtual void switchedUseiCloud(bool on) = 0;
};

// Until sync exists: not usable, and saying so.
class LaterSync : public PreferenceSync {
public:
    bool iCloudIsOn() const override { return false; }
    bool useiCloud() const override { return false; }
    std::string statusText() const override { return "Not available"; }
    std::string availabilityText(bool) const override {
        return "Keeping your reminders in step between computers comes in a later version of Dorvane.";
    }
    void switchedUseiCloud(bool) override {}
};

} // namespace preferences
