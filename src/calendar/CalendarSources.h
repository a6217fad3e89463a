#pragma once

#include "calendar/CalendarFetch.h"
#include "calendar/CalendarService.h"
#include "platform/services/CalendarStore.h"
#include "tasks/TaskRunner.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace services {
class FileWatcher;
class Log;
class PreferencesStore;
class Scheduler;
} // namespace services

namespace calendar {

// At most this many occurrences of one source in the import's week; the rest are left out, with one
// log line naming the source. No real calendar has that many; a generated feed may.
inline constexpr std::size_t kMaxEventsPerWeek = 2000;
// What all sources' calendar texts may hold together.
inline constexpr std::size_t kMaxPassBytes = 256u << 20;

// The calendar store on Linux: the files, subscribed addresses and CalDAV accounts the user added, and
// the desktop's calendar service once the user turns it on. Each source is read on a sequence of its own
// and parsed there when what it gave changed (one parse at a time, so memory stays near the largest
// text), then told as it arrives: a slow source delays only itself. CalDAV accounts are asked for their
// calendars' change tags every minute (one PROPFIND), files and subscriptions every hour, sooner where a
// feed asks for it (never below 15 minutes), the desktop service every 15 minutes and at its own change
// notices. Quitting waits for readings under way no longer than the task runner's deadline. A source
// that fails gives one log line per failure and no events until it reads again; the others go on.
class CalendarSources : public services::CalendarStore {
public:
    // The password of a CalDAV source, answered on the main thread ("" when none is stored).
    using PasswordLookup = std::function<void(const SourceSpec&, std::function<void(std::string)>)>;
    // Makes the desktop's calendar service (a plugin loaded then), or nothing with the reason.
    using ServiceMaker = std::function<std::unique_ptr<CalendarService>(std::string& problem)>;

    // tickSeconds: the length of the minute its timings count in (shorter only in tests). Each source is
    // read on a sequence of its own of runner.
    CalendarSources(tasks::TaskRunner& runner, services::Scheduler& scheduler, services::Log& log,
                    services::PreferencesStore& prefs, PasswordLookup passwords, std::string localZone = "",
                    double tickSeconds = 60.0);
    // With a runner of its own, whose deadline its destructor waits at most.
    CalendarSources(services::Scheduler& scheduler, services::Log& log, services::PreferencesStore& prefs,
                    PasswordLookup passwords, std::string localZone = "", double tickSeconds = 60.0);
    ~CalendarSources() override;
    CalendarSources(const CalendarSources&) = delete;
    CalendarSources& operator=(const CalendarSources&) = delete;

    std::vector<services::CalendarInfo> calendars() const override;
    void fetchEvents(plist::Date start, plist::Date end, bool reload,
                     std::function<void(std::vector<services::SourceEvents>)> done) override;
    void setChangeHandler(std::function<void()> handler) override { changed_ = std::move(handler); }

    // The sources, as stored in the settings ("calendarSources").
    std::vector<SourceSpec> sources() const;
    // Adds a source and reads it; its identifier.
    std::string addSource(SourceSpec source);
    void removeSource(const std::string& identifier);
    // A source's new address or user, kept under its identifier (so its reminders stay its own), and read.
    void editSource(const std::string& identifier, const std::string& location, const std::string& user);
    // Reads one source, or all, again now (a file watcher's notice, the daily timer).
    void reload(const std::string& identifier);
    void reloadAll();
    // The error of the source's last reading ("" when it read well or has not been read).
    std::string lastError(const std::string& identifier) const;
    struct Status {
        std::string error;               // in words
        std::optional<plist::Date> read; // when it last read well
        std::size_t events = 0;          // its occurrences in the coming week
        bool reading = false;
    };
    Status status(const std::string& identifier) const;
    // How the source is named to the user.
    std::string sourceName(const std::string& identifier) const;

    // Calendar files are read again when the watcher sees them change.
    void setFileWatcher(services::FileWatcher* watcher);
    // A service's calendars are read with the accounts', and again soon after it tells of a change; it
    // lives as long as the sources.
    void addService(std::unique_ptr<CalendarService> service);

    // The desktop's calendar service: made and read only while the user has it on ("calendarReadDesktop"),
    // and at start only read when it is already running; turning it on in the preferences may start it.
    void setDesktopService(std::string title, ServiceMaker make);
    bool desktopServiceAvailable() const { return static_cast<bool>(makeDesktop_); }
    bool desktopServiceEnabled() const;
    // Its identifier among the sources when it is on; "" otherwise.
    std::string setDesktopServiceEnabled(bool on);
    std::string desktopServiceIdentifier() const { return desktopId_; }

private:
    struct Parsed;
    struct State {
        SourceSpec described;
        std::shared_ptr<const std::vector<FetchedCalendar>> calendars;
        std::shared_ptr<const std::vector<services::CalendarEvent>> occurrences; // parsed, by start
        plist::Date parsedFrom;
        plist::Date parsedUntil;
        bool truncated = false; // the parse kept only the earliest occurrences
        bool complete = false;  // the last reading gave everything the source has
        std::vector<services::CalendarInfo> infos;
        std::string error;
        std::vector<std::string> warnings;
        std::optional<plist::Date> lastRead;
        std::optional<double> refreshSeconds;
        std::string home; // a CalDAV account's calendar home, once found
        // The account's password once read from the keyring, so the minute's check asks no keyring (a
        // locked one would ask the user every minute); forgotten when the source is read again on purpose.
        std::optional<std::string> password;
        bool loading = false;
        bool again = false; // asked to read while reading
        bool cappedLogged = false;
        std::uint64_t lastTick = 0;
        // Not a source of the settings. Shared with its readings, which a hung call may keep past quit.
        std::shared_ptr<CalendarService> service;
        tasks::Sequence sequence; // its readings, one at a time
    };
    void load(State& state);
    void loaded(const std::string& identifier, Fetched result, std::shared_ptr<Parsed> parsed,
                std::string home);
    void whenIdle(std::function<void()> then);
    void store();
    void watchFiles();
    void everyMinute();
    void followSources();
    std::string addServiceState(std::unique_ptr<CalendarService> service, const std::string& title);
    std::unique_ptr<tasks::TaskRunner> ownRunner_;
    tasks::TaskRunner& runner_;
    services::Scheduler& scheduler_;
    services::Log& log_;
    services::PreferencesStore& prefs_;
    PasswordLookup passwords_;
    std::string localZone_;
    std::map<std::string, State> states_;
    std::vector<std::function<void()>> waitingForLoads_;
    std::function<void()> changed_;
    std::vector<std::uint64_t> timers_;
    std::uint64_t ticks_ = 0;
    double tickSeconds_ = 60.0;
    std::optional<std::uint64_t> tickTimer_;
    services::FileWatcher* watcher_ = nullptr;
    std::vector<std::shared_ptr<CalendarService>> services_;
    ServiceMaker makeDesktop_;
    std::string desktopTitle_;
    std::string desktopId_;
    // One parse at a time, whichever source's, bounds memory.
    std::shared_ptr<std::mutex> parsing_ = std::make_shared<std::mutex>();

    tasks::Owner owner_; // last: goes first, so no reading's answer reaches a half-destroyed object
};

} // namespace calendar
