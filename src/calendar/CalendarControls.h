#pragma once

#include <functional>
#include <string>
#include <vector>

namespace calendar {

// What the preferences window's Calendar tab shows and does, with no widgets: the calendars found and
// whether Dorvane reads each, the import switch, the table of the coming week's events and the import
// button. Everything runs on the main thread.
class CalendarControls {
public:
    struct CalendarRow {
        std::string identifier;
        std::string title;
        std::string sourceName;
        bool read = false;
    };
    struct EventRow {
        std::string title;
        std::string startDate; // the user's date pattern, in the user's locale and zone
    };

    virtual ~CalendarControls() = default;

    virtual std::vector<CalendarRow> calendarRows() const = 0;
    virtual void setCalendarRead(const std::string& identifier, bool read) = 0;
    virtual std::vector<EventRow> eventRows() const = 0;

    // Reads the sources anew, imports, and hands the summary to showSummary (a sheet with a beep on the
    // tab, a panel from the menu) once every source has answered.
    virtual void importNow(std::function<void(const std::string& summary)> showSummary) = 0;
    // The check box: stores the setting, and when it is on imports at once as importNow does.
    virtual void setImportEnabled(bool on, std::function<void(const std::string& summary)> showSummary) = 0;
    virtual bool importEnabled() const = 0;
    // Called whenever calendarRows() or eventRows() may have changed, so the tab reloads its tables.
    virtual void setTablesChanged(std::function<void()> handler) = 0;
    // A source the user removed: its waiting, unedited reminders go once the user agrees.
    virtual void sourceRemoved(const std::string& identifier, const std::string& name) = 0;
};

} // namespace calendar
