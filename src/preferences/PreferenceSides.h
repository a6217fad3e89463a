#pragma once

#include "plist/Value.h"

#include <functional>
#include <string>
#include <vector>

// What the preferences window tells the rest of the program and asks of the sync side.

namespace preferences {

// The application's own notices: "ChangeClockIcon" and "updatePrefs" after a save, each with the user
// information "value" = the chosen icon's number.
class PreferenceNotices {
public:
    virtual ~PreferenceNotices() = default;
    virtual void postNotification(const std::string& name, const plist::Dictionary& userInfo) = 0;
    // The General tab's "Import Mac Preferences…": the application's own import, with its questions.
    virtual void importMacPreferences() = 0;
};

// The sync controller as the window's sync tab sees it.
class PreferenceSync {
public:
    // Where the reminders are kept in step: a folder that a file-syncing tool keeps the same on every
    // computer (the default), or a WebDAV server.
    enum class StoreKind { folder, webdav };
    struct StoreChoice {
        StoreKind kind = StoreKind::folder;
        std::string folder;
        std::string address; // of the WebDAV server
        std::string user;
        bool operator==(const StoreChoice&) const = default;
    };

    virtual ~PreferenceSync() = default;
    // Whether sync can be used here at all; the switch is off and disabled when it cannot.
    virtual bool syncIsOn() const = 0;
    virtual bool useiCloud() const = 0;
    virtual std::string statusText() const = 0;
    // The text beside the switch, for either answer of syncIsOn().
    virtual std::string availabilityText(bool usable) const = 0;
    virtual void switchedUseiCloud(bool on) = 0;
    // The last sync state ("none", "green", ...), for the picture of a window shown after it changed.
    virtual std::string syncState() const = 0;
    // The store the settings name.
    virtual StoreChoice storeChoice() const = 0;
    // Stores a checked choice and tells the sync that its store changed (its password, if it needs one,
    // is already in the credential store).
    virtual void chooseStore(const StoreChoice& choice) = 0;
};

// The calendar import as the window's Calendar tab sees it: the controls of the import and the sources
// it reads.
class PreferenceCalendar {
public:
    struct CalendarRow {
        std::string identifier;
        std::string title;
        std::string sourceName;
        bool read = false;
    };
    struct EventRow {
        std::string title;
        std::string startDate;
    };
    using ShowSummary = std::function<void(const std::string& summary)>;
    enum class SourceKind { file, subscription, caldav };
    struct SourceRow {
        std::string identifier;
        SourceKind kind = SourceKind::file;
        std::string location;
        std::string user;
        std::string error;       // of the last reading, in words; "" when it read well
        std::string status = {}; // the error, or when it last read and how many events it gave
    };

    virtual ~PreferenceCalendar() = default;
    // Whether calendar import exists here at all; the tab's controls are disabled when it does not.
    virtual bool available() const = 0;
    virtual bool importEnabled() const = 0;
    virtual void setImportEnabled(bool on, ShowSummary showSummary) = 0;
    virtual void importNow(ShowSummary showSummary) = 0;
    virtual std::vector<CalendarRow> calendarRows() const = 0;
    virtual void setCalendarRead(const std::string& identifier, bool read) = 0;
    virtual std::vector<EventRow> eventRows() const = 0;
    virtual void setTablesChanged(std::function<void()> handler) = 0;

    virtual std::vector<SourceRow> sources() const = 0;
    // Adds a source and starts reading it; its identifier.
    virtual std::string addSource(SourceKind kind, const std::string& location, const std::string& user) = 0;
    virtual void removeSource(const std::string& identifier) = 0;
    // Reads the source again (once its password is stored).
    virtual void reloadSource(const std::string& identifier) = 0;
    // A source's new address (and user, for an account), kept under its identifier: its reminders stay
    // its own.
    virtual void editSource(const std::string& identifier, const std::string& location,
                            const std::string& user) = 0;
    // The desktop's calendars (GNOME's, through evolution-data-server): whether they can be read here,
    // whether the user reads them, and the user's choice, which alone may start the service.
    virtual bool desktopCalendarsAvailable() const = 0;
    virtual bool desktopCalendarsEnabled() const = 0;
    virtual void setDesktopCalendarsEnabled(bool on) = 0;
};

// Where calendar import does not exist: nothing to show, and nothing changes.
class NullCalendar : public PreferenceCalendar {
public:
    bool available() const override { return false; }
    bool importEnabled() const override { return false; }
    void setImportEnabled(bool, ShowSummary) override {}
    void importNow(ShowSummary) override {}
    std::vector<CalendarRow> calendarRows() const override { return {}; }
    void setCalendarRead(const std::string&, bool) override {}
    std::vector<EventRow> eventRows() const override { return {}; }
    void setTablesChanged(std::function<void()>) override {}
    std::vector<SourceRow> sources() const override { return {}; }
    std::string addSource(SourceKind, const std::string&, const std::string&) override { return {}; }
    void removeSource(const std::string&) override {}
    void reloadSource(const std::string&) override {}
    void editSource(const std::string&, const std::string&, const std::string&) override {}
    bool desktopCalendarsAvailable() const override { return false; }
    bool desktopCalendarsEnabled() const override { return false; }
    void setDesktopCalendarsEnabled(bool) override {}
};

// The key under which a WebDAV sync server's password is kept in the credential store: the stored user
// and address exactly as the settings hold them.
inline std::string webDAVPasswordKey(const std::string& user, const std::string& address) {
    return "webdav:" + user + "@" + address;
}

// The key under which a CalDAV source's password is kept in the credential store.
inline std::string calDAVPasswordKey(const std::string& sourceIdentifier) {
    return "caldav:" + sourceIdentifier;
}

} // namespace preferences
