#pragma once

#include "calendar/CalendarFetch.h"
#include "calendar/CalendarService.h"
#include "platform/services/CalendarStore.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace services {
class FileWatcher;
class Log;
class PreferencesStore;
class Scheduler;
} // namespace services

namespace calendar {

// The calendar store on Linux: the files, subscribed addresses and CalDAV accounts the user added,
// read on one worker thread and merged. Files and subscriptions are read again every hour, accounts
// every 15 minutes; a source whose calendars changed sends the change notice. Quitting waits at most two
// seconds for a reading under way. A source that fails
// gives one log line and no events until it reads again; the others go on.
class CalendarSources : public services::CalendarStore {
public:
    // The password of a CalDAV source, answered on the main thread ("" when none is stored).
    using PasswordLookup = std::function<void(const SourceSpec&, std::function<void(std::string)>)>;

    CalendarSources(services::Scheduler& scheduler, services::Log& log, services::PreferencesStore& prefs,
                    PasswordLookup passwords, std::string localZone = "");
    ~CalendarSources() override;
    CalendarSources(const CalendarSources&) = delete;
    CalendarSources& operator=(const CalendarSources&) = delete;

    std::vector<services::CalendarInfo> calendars() const override;
    void fetchEvents(plist::Date start, plist::Date end, bool reload,
                     std::function<void(std::vector<services::CalendarEvent>)> done) override;
    void setChangeHandler(std::function<void()> handler) override { changed_ = std::move(handler); }

    // The sources, as stored in the settings ("calendarSources").
    std::vector<SourceSpec> sources() const;
    // Adds a source and reads it; its identifier.
    std::string addSource(SourceSpec source);
    void removeSource(const std::string& identifier);
    // Reads one source, or all, again now (a file watcher's notice, the daily timer).
    void reload(const std::string& identifier);
    void reloadAll();
    // The error of the source's last reading ("" when it read well or has not been read).
    std::string lastError(const std::string& identifier) const;

    // Calendar files are read again when the watcher sees them change.
    void setFileWatcher(services::FileWatcher* watcher);
    // A service's calendars are read with the accounts', and again soon after it tells of a change; it
    // lives as long as the sources.
    void addService(std::unique_ptr<CalendarService> service);

private:
    struct State {
        SourceSpec described;
        std::vector<FetchedCalendar> calendars;
        std::string error;
        std::vector<std::string> warnings;
        bool loading = false;
        bool again = false; // asked to read while reading
        CalendarService* service = nullptr; // not a source of the settings
    };
    void load(State& state);
    void loaded(const std::string& identifier, Fetched result);
    void whenIdle(std::function<void()> then);
    void store();
    void watchFiles();
    // The worker's own state, shared with it: at quit it may be left behind inside a hung call.
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable finished;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
        bool done = false;
        bool abandoned = false; // nothing it finishes reaches the scheduler any more
        std::atomic<bool> abort{false};
    };
    void enqueue(std::function<void()> job);
    // Hands the worker's result to the main thread, unless the sources are gone.
    static void postBack(Worker& worker, services::Scheduler& scheduler, std::function<void()> work);
    static void work(const std::shared_ptr<Worker>& worker);

    services::Scheduler& scheduler_;
    services::Log& log_;
    services::PreferencesStore& prefs_;
    PasswordLookup passwords_;
    std::string localZone_;
    std::map<std::string, State> states_;
    std::vector<std::function<void()>> waitingForLoads_;
    std::function<void()> changed_;
    std::vector<std::uint64_t> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    services::FileWatcher* watcher_ = nullptr;
    std::vector<std::unique_ptr<CalendarService>> services_;

    std::shared_ptr<Worker> worker_ = std::make_shared<Worker>();
    std::thread thread_;
};

} // namespace calendar
