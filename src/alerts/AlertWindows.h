#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace alerts {

// What an alert window announces about one firing.
struct AlertRequest {
    std::string text;
    plist::Data rtfData;
    plist::Date announcedDate; // the due date before this firing
    bool sentEmail = false;    // the entry's own flags, whatever the global switches say
    bool sentSMS = false;
    bool rescheduled = false;
    std::string reminderType;
    std::string reminderUUID; // the entry Delete removes, found again by it
};

// The open alert windows, as the rest of the program acts on them.
class AlertWindows {
public:
    virtual ~AlertWindows() = default;

    // Opens an alert window that shows itself, plays its sound and joins the open alerts.
    virtual void openAlert(const AlertRequest& request) = 0;
    virtual void hideAllAlerts() = 0;
    virtual void showAllAlerts() = 0;
    virtual std::int64_t openAlertCount() const = 0;
    // The reminder text of every open alert window, in the order of the list (the tray lists them).
    virtual std::vector<std::string> openAlertTitles() const = 0;

    // Brings the alert at index (a position in the list of open alerts) to the front; an index that
    // no longer names an alert is ignored.
    virtual void exposeCurrentAlert(std::int64_t index) { (void)index; }
    // Asks, then dismisses every alert as if its OK button had been pressed.
    virtual void closeAllCurrentAlerts() {}
    // The small error panel (a message that could not be sent, for instance).
    virtual void openErrorPanel(const std::string& message) { (void)message; }
};

// Until alert windows exist: nothing opens, nothing is open.
class NullAlertWindows : public AlertWindows {
public:
    void openAlert(const AlertRequest&) override {}
    void hideAllAlerts() override {}
    void showAllAlerts() override {}
    std::int64_t openAlertCount() const override { return 0; }
    std::vector<std::string> openAlertTitles() const override { return {}; }
};

} // namespace alerts
