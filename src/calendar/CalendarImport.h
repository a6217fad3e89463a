#pragma once

#include "calendar/CalendarControls.h"
#include "calendar/CalendarSide.h"
#include "calendar/ImportedEvents.h"
#include "dates/Locality.h"
#include "platform/services/CalendarStore.h"
#include "tasks/TaskRunner.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace services {
class Clock;
class Dialogs;
class Log;
class PreferencesStore;
class Scheduler;
} // namespace services
namespace store {
class QueueHost;
class ReminderQueue;
} // namespace store

namespace calendar {

struct CalendarImportServices {
    services::Clock& clock;
    services::Scheduler& scheduler;
    services::Log& log;
    services::Dialogs& dialogs;
    services::PreferencesStore& prefs;
    services::CalendarStore& store;
    dates::Locality locality = {};
};

// The coming week's calendar events as reminders: keeps the event list (the last refresh that found
// events), applies it to the queue, and refreshes on the store's change notice and the daily timer.
// Refreshing never waits: the store answers later on the main thread, and the work that needed the
// list (an import, a summary) runs then.
class CalendarImport : public app::CalendarSide, public CalendarControls {
public:
    explicit CalendarImport(CalendarImportServices services);
    ~CalendarImport() override;
    CalendarImport(const CalendarImport&) = delete;
    CalendarImport& operator=(const CalendarImport&) = delete;

    // The queue and its owner; before start().
    void bind(store::ReminderQueue& queue, store::QueueHost& host);

    // app::CalendarSide
    void start() override;
    // The start-up import: applies the event list, after the first refresh when it is still running.
    void importCalendarEvents() override;
    void storeChanged() override;

    // Applies the event list to the queue now; the summary.
    std::string applyEventList();
    // The events of every source, by start.
    std::vector<services::CalendarEvent> eventList() const;

    // A source the user removed: its waiting reminders that nobody edited go, once the user agrees.
    void sourceRemoved(const std::string& identifier, const std::string& name) override;

    // CalendarControls
    std::vector<CalendarRow> calendarRows() const override;
    void setCalendarRead(const std::string& identifier, bool read) override;
    std::vector<EventRow> eventRows() const override;
    void importNow(std::function<void(const std::string&)> showSummary) override;
    void setImportEnabled(bool on, std::function<void(const std::string&)> showSummary) override;
    bool importEnabled() const override;
    void setTablesChanged(std::function<void()> handler) override { tablesChanged_ = std::move(handler); }

    // The status menu's "Import Calendar Events": imports as importNow does and shows the summary in a
    // panel "Import processed.".
    void importFromMenu();

private:
    using Then = std::function<void()>;
    // Re-reads the coming week's events into the list, then runs then.
    void refreshEventArray(bool reload, Then then);
    // Refreshes, then applies the list when importing is on (the change notice, the daily timer).
    void refreshAndApply(bool reload);
    void receive(std::vector<services::SourceEvents> answer, plist::Date end);
    // Asks once, the first time calendars are found while importing, whether Dorvane may read them.
    bool mayRead();
    bool calendarRead(const std::string& identifier) const;
    void tellTables();
    void applyTo(store::ReminderQueue& queue, ImportCounts& counts);
    // Whether the user changed an entry of that source since the import last wrote it.
    bool edited(const store::ReminderQueue& queue, std::size_t index, const std::string& source) const;
    void keptEdited(store::ReminderQueue& queue, std::size_t index);
    std::string withProblems(std::string summary) const;

    CalendarImportServices s_;
    store::ReminderQueue* queue_ = nullptr;
    store::QueueHost* host_ = nullptr;
    std::vector<services::SourceEvents> sources_; // each source's last answer that counts
    plist::Date windowEnd_;
    bool refreshed_ = false;        // a refresh has answered
    bool importAfterFirst_ = false; // the start-up import waits for it
    std::function<void()> tablesChanged_;
    tasks::Owner owner_; // last
};

} // namespace calendar
