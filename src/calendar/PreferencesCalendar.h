#pragma once

#include "calendar/CalendarControls.h"
#include "calendar/CalendarSources.h"
#include "preferences/PreferenceSides.h"

namespace calendar {

// The calendar import and its sources as the preferences window's Calendar tab sees them. A source's
// error may change after it was added (its reading ends later), so a change of the sources' state also
// asks the tab to reload.
class PreferencesCalendar : public preferences::PreferenceCalendar {
public:
    // now: the time of day for a source's status ("Read at 14:05").
    PreferencesCalendar(CalendarControls& controls, CalendarSources& sources,
                        std::function<std::string(plist::Date)> timeOfDay = {})
        : controls_(controls), sources_(sources), timeOfDay_(std::move(timeOfDay)) {}

    bool available() const override { return true; }
    bool importEnabled() const override { return controls_.importEnabled(); }
    void setImportEnabled(bool on, ShowSummary showSummary) override;
    void importNow(ShowSummary showSummary) override;
    std::vector<CalendarRow> calendarRows() const override;
    void setCalendarRead(const std::string& identifier, bool read) override;
    std::vector<EventRow> eventRows() const override;
    void setTablesChanged(std::function<void()> handler) override;
    std::vector<SourceRow> sources() const override;
    std::string addSource(SourceKind kind, const std::string& location, const std::string& user) override;
    void removeSource(const std::string& identifier) override;
    void reloadSource(const std::string& identifier) override { sources_.reload(identifier); }
    void editSource(const std::string& identifier, const std::string& location,
                    const std::string& user) override {
        sources_.editSource(identifier, location, user);
    }
    bool desktopCalendarsAvailable() const override { return sources_.desktopServiceAvailable(); }
    bool desktopCalendarsEnabled() const override { return sources_.desktopServiceEnabled(); }
    // Turned off, their reminders go as a removed source's do, once the user agrees.
    void setDesktopCalendarsEnabled(bool on) override;

private:
    CalendarControls& controls_;
    CalendarSources& sources_;
    std::function<std::string(plist::Date)> timeOfDay_;
};

} // namespace calendar
