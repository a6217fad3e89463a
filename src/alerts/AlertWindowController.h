#pragma once

#include "alerts/AlertViews.h"
#include "alerts/AlertWindows.h"
#include "alerts/Snooze.h"
#include "dates/Locality.h"
#include "plist/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace services {
class Log;
}

namespace alerts {

class AlertWindowController;

// What Remind Again hands to whoever makes the new reminder.
struct RemindAgainNotice {
    std::string reminderType;
    std::string reminderMessage;
    plist::Data reminderRTFData;
    bool smsState = false;
    bool emailState = false;

    // The same as the notification's user information, under its keys.
    plist::Dictionary userInfo() const;
};

// What an alert window needs of the list that keeps it.
class AlertWindowHost {
public:
    virtual ~AlertWindowHost() = default;
    virtual void decrementOpenAlertCount() = 0;
    // Takes the controller out of the list (by identity); it stays alive until the current action ends.
    virtual void removeAlertWindow(const AlertWindowController& controller) = 0;
    // Delivered before it returns; the receiver takes the controller out of the list.
    virtual void postRemindAgain(AlertWindowController& controller, const RemindAgainNotice& notice) = 0;
    // The same for a quick snooze: the receiver takes the controller out of the list.
    virtual void postSnooze(AlertWindowController& controller, const SnoozeNotice& notice) = 0;
    // The entry's position in the queue now; nothing when it is gone.
    virtual std::optional<std::int64_t> indexOfReminder(const std::string& reminderUUID) = 0;
    // Asks the user and removes the entry only on Yes.
    virtual void removeReminder(std::int64_t index) = 0;
};

// One alert window: its fields and its three ways out.
class AlertWindowController {
public:
    AlertWindowController(const AlertRequest& request, AlertWindowHost& host, services::Log& log);

    // Makes the view through the factory, fills it and opens it.
    void loadWindow(AlertViewFactory& views, const dates::Locality& locality);

    void setReminderType(const std::string& type) { reminderType_ = type; }

    void OK();
    void remindAgain();
    // Remind Again without the editor: a new reminder with this text, due at the chosen time.
    void snooze(Snooze when);
    void deleteReminder();

    const std::string& theReminder() const { return theReminder_; }
    const plist::Data& theReminderRTFData() const { return theReminderRTFData_; }
    plist::Date thisDate() const { return thisDate_; }
    void setTheReminder(std::string text) { theReminder_ = std::move(text); }
    void setTheReminderRTFData(plist::Data data) { theReminderRTFData_ = std::move(data); }
    void setThisDate(plist::Date date) { thisDate_ = date; }
    bool didOK() const { return ok_; }
    bool didRemindAgain() const { return remindAgain_; }
    bool wasRescheduled() const { return wasRescheduled_; }
    bool emailB() const { return emailB_; }
    bool smsB() const { return smsB_; }
    const std::string& reminderType() const { return reminderType_; }
    const std::string& reminderUUID() const { return reminderUUID_; }
    std::int64_t rescheduledReminderIndex() const { return rescheduledReminderIndex_; }
    // The window, once loaded (null before).
    AlertWindowView* view() const { return view_.get(); }

    // The content the window shows; rich text that cannot be read leaves the plain text.
    AlertWindowContent content(const dates::Locality& locality) const;

private:
    // The open-alert count goes down once per alert, whichever of its buttons (or Close All) ends it.
    void releaseCount();
    void closeWindow();

    AlertWindowHost& host_;
    services::Log& log_;
    std::string theReminder_;
    plist::Data theReminderRTFData_;
    plist::Date thisDate_;
    bool emailB_ = false;
    bool smsB_ = false;
    std::string reminderType_;
    bool ok_ = false;
    bool countReleased_ = false;
    bool remindAgain_ = false;
    bool wasRescheduled_ = false;
    std::int64_t rescheduledReminderIndex_ = -1;
    std::string reminderUUID_;
    std::unique_ptr<AlertWindowView> view_;
};

// The date line of an alert window: "Friday, March 02, 2012 09:05 PM".
std::string alertDateText(plist::Date date, const dates::Locality& locality);

} // namespace alerts
