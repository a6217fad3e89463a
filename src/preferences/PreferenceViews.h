#pragma once

#include "preferences/PreferenceSides.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The preferences window as its controller sees it. The view shows what the controller sets and
// calls the controller's actions when the user acts; it holds no rules. The window is made once and
// then only shown and hidden: what the user typed stays in it whether or not it was saved.

namespace preferences {

class PreferenceWindowController;

// The text fields.
enum class Field {
    email,          // recipient of reminder email
    phone,          // phone number for SMS
    phoneBox,       // carrier suffix (an editable list)
    emailAddress,   // sender address of the mail account
    smtpServerName, // mail server
    serverPort,
    username,
    password,
    taskPath,
    days, // the quick-remind editor's three fields
    hours,
    minutes,
    versionInfo,
    syncFolder, // the Sync tab's store: a folder, or a WebDAV server's address, user and password
    syncWebDAVAddress,
    syncWebDAVUser,
    syncWebDAVPassword,
    caFile,         // extra certificate authorities for the mail server
    mailTestStatus, // what a test button is doing (a label)
};

// The check boxes.
enum class Box {
    sendEmail,
    sendSMS,
    noReminder,
    loginItem,
    ssl,
    useHotKeys,
    useCountdown,
    useAbsolute,
    datePicker,
    useDefaultTask,
    pickSoundRandomly,
    importEvents,
    useSync,
    showAtLogin, // on the welcome sheet
    alertNotifications,
    wakeForReminders,
};

// The lists and radio groups whose position is stored.
enum class Choice {
    authentication, // 0 none, 2 PLAIN, 3 CRAM-MD5
    rate,
    contentType,
    clockOption, // the selected icon's tag, 1 to 4
    defaultTask,
    sound,
    syncStore,  // 0 a sync folder, 1 a WebDAV server
    connection, // 0 STARTTLS, 1 TLS on connect
};

// The window's tabs, in their order; the display options are the third.
enum class Tab { reminders, mailServer, display, tasks, sound, calendar, sync, general };

class PreferenceWindowView {
public:
    virtual ~PreferenceWindowView() = default;

    // The controller whose actions the window calls; set once, before anything is shown.
    virtual void bind(PreferenceWindowController& controller) = 0;
    // Brings the window to the front (centred on its first showing); hide() takes it off screen.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    virtual void selectTab(Tab tab) = 0;

    virtual std::string text(Field field) const = 0;
    virtual void setText(Field field, const std::string& text) = 0;
    virtual bool isOn(Box box) const = 0;
    virtual void setOn(Box box, bool on) = 0;
    virtual void setEnabled(Box box, bool enabled) = 0;
    // A line under a box that cannot be used here, saying why; empty: none.
    virtual void setUnavailableReason(Box box, const std::string& reason) { (void)box, (void)reason; }
    // The position shown (the tag for the icons); -1 when nothing is.
    virtual int selected(Choice choice) const = 0;
    virtual void select(Choice choice, int index) = 0;
    virtual void setItems(Choice choice, const std::vector<std::string>& titles) = 0;
    virtual std::string selectedTitle(Choice choice) const = 0;
    // The carriers offered in the suffix's list.
    virtual void setCarriers(const std::vector<std::string>& carriers) = 0;

    // The preview of the editor's date control: calendar and clock, or text field and stepper; the
    // date shown is in seconds since 2001.
    virtual void setDatePreview(bool calendarAndClock, double date) = 0;

    // The quick-remind table: its rows and the selected one (-1: none).
    virtual void setQuickRemindItems(const std::vector<std::string>& items) = 0;
    virtual int selectedQuickRemindRow() const = 0;
    virtual void selectQuickRemindRow(int row) = 0;

    // The sync tab: its status text, the text saying whether sync can be used, the switch, and the
    // picture of the sync state (a resource name; empty: none).
    virtual void setSyncTexts(const std::string& status, const std::string& availability) = 0;
    virtual void setSyncPicture(const std::string& resource) = 0;
    // Makes the fields of the chosen kind of store usable and the other kind's not.
    virtual void showSyncStore(PreferenceSync::StoreKind kind) = 0;

    // The Calendar tab: whether its controls can be used, the calendars found (a check box each), the
    // coming week's events, and the sources with the error of each one's last reading.
    virtual void setCalendarAvailable(bool available) = 0;
    virtual void setCalendarRows(const std::vector<PreferenceCalendar::CalendarRow>& rows) = 0;
    virtual void setEventRows(const std::vector<PreferenceCalendar::EventRow>& rows) = 0;
    struct SourceLine {
        std::string title;
        std::string status; // its error in words, or when it last read and what it gave
        bool failed = false;
    };
    virtual void setCalendarSources(const std::vector<SourceLine>& lines) = 0;
    virtual int selectedCalendarSource() const = 0; // -1: none
    // The Add… dialog, modal on the window: the kind and what the user typed or chose; nothing when
    // cancelled. The password is for a CalDAV account only. A source the check refuses keeps the
    // dialog open with the reason shown, and what was typed stays for the user to correct.
    struct NewSource {
        PreferenceCalendar::SourceKind kind = PreferenceCalendar::SourceKind::file;
        std::string location;
        std::string user;
        std::string password;
    };
    using SourceCheck = std::function<std::optional<std::string>(const NewSource&)>;
    virtual std::optional<NewSource> askForCalendarSource(const SourceCheck& check) = 0;
    // The same dialog for a source in the list, filled with it; its kind stays. An empty password keeps
    // the stored one.
    virtual std::optional<NewSource> editCalendarSource(const NewSource& current,
                                                        const SourceCheck& check) = 0;
    // The check box of the desktop's calendars.
    virtual void setDesktopCalendars(bool available, bool on) = 0;

    // The welcome sheet, modal on the window; returns once endWelcomeSheet() has been called or the
    // user closed it.
    virtual void runWelcomeSheet() = 0;
    virtual void endWelcomeSheet() = 0;
};

} // namespace preferences
