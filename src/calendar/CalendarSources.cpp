#include "calendar/CalendarSources.h"

#include "calendar/IcalEvents.h"
#include "platform/services/FileWatcher.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Scheduler.h"
#include "store/ReminderQueue.h"

#include <algorithm>

namespace calendar {

namespace {

constexpr const char* kSourcesKey = "calendarSources";
constexpr double kSubscriptionSeconds = 3600.0;
constexpr double kAccountSeconds = 900.0;
// Accounts are asked for a little more than the import's week, so a refresh between readings finds it.
constexpr double kAccountWindowBefore = 86400.0;
constexpr double kAccountWindowAfter = 15 * 86400.0;
// An unchanged calendar is asked again once what it gave no longer reaches past the coming week.
constexpr double kAccountWindowNeeded = 8 * 86400.0;
// How long quitting waits for a reading that was told to stop.
constexpr auto kStopWait = std::chrono::seconds(2);

const char* kindName(SourceSpec::Kind k) {
    switch (k) {
    case SourceSpec::Kind::file:
        return "file";
    case SourceSpec::Kind::subscription:
        return "subscription";
    case SourceSpec::Kind::caldav:
        return "caldav";
    }
    return "file";
}

std::optional<SourceSpec::Kind> kindNamed(const std::string& name) {
    for (auto k : {SourceSpec::Kind::file, SourceSpec::Kind::subscription, SourceSpec::Kind::caldav})
        if (name == kindName(k))
            return k;
    return std::nullopt;
}

std::string field(const plist::Dictionary& d, const char* key) {
    const plist::Value* v = d.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

} // namespace

CalendarSources::CalendarSources(services::Scheduler& scheduler, services::Log& log,
                                 services::PreferencesStore& prefs, PasswordLookup passwords,
                                 std::string localZone)
    : scheduler_(scheduler), log_(log), prefs_(prefs), passwords_(std::move(passwords)),
      localZone_(std::move(localZone)) {
    thread_ = std::thread([worker = worker_] { work(worker); });
    for (const auto& described : sources())
        states_[described.identifier].described = described;
    for (auto& [id, state] : states_)
        load(state);
    timers_.push_back(scheduler_.scheduleRepeating(kSubscriptionSeconds, [this] {
        for (auto& [id, state] : states_)
            if (state.described.kind != SourceSpec::Kind::caldav && !state.service)
                load(state);
    }));
    timers_.push_back(scheduler_.scheduleRepeating(kAccountSeconds, [this] {
        for (auto& [id, state] : states_)
            if (state.described.kind == SourceSpec::Kind::caldav || state.service)
                load(state);
    }));
}

CalendarSources::~CalendarSources() {
    *alive_ = false;
    setFileWatcher(nullptr);
    for (auto id : timers_)
        scheduler_.cancel(id);
    for (auto& service : services_)
        service->stop();
    std::unique_lock lock(worker_->mutex);
    worker_->stopping = true;
    worker_->abort = true;
    worker_->wake.notify_all();
    if (worker_->finished.wait_for(lock, kStopWait, [this] { return worker_->done; })) {
        lock.unlock();
        thread_.join();
        return;
    }
    // A call that does not hear its cancellation keeps the worker: it is left to the end of the process,
    // with the service it is inside.
    worker_->abandoned = true;
    lock.unlock();
    log_.line("Calendar reading did not stop in time; Dorvane quits without it.");
    thread_.detach();
    for (auto& service : services_)
        (void)service.release();
}

std::vector<SourceSpec> CalendarSources::sources() const {
    std::vector<SourceSpec> out;
    for (const plist::Value& v : prefs_.arrayValue(kSourcesKey)) {
        if (!v.isDictionary())
            continue;
        const auto& d = v.asDictionary();
        const auto kind = kindNamed(field(d, "kind"));
        SourceSpec s{kind.value_or(SourceSpec::Kind::file), field(d, "identifier"), field(d, "location"),
                     field(d, "user")};
        if (kind && !s.identifier.empty() && !s.location.empty())
            out.push_back(std::move(s));
    }
    return out;
}

void CalendarSources::store() {
    plist::Array list;
    for (const auto& [id, state] : states_)
        if (!state.service)
            list.push_back(plist::Dictionary{{"kind", std::string(kindName(state.described.kind))},
                                             {"identifier", state.described.identifier},
                                             {"location", state.described.location},
                                             {"user", state.described.user}});
    prefs_.set(kSourcesKey, std::move(list));
    prefs_.flush();
    watchFiles();
}

void CalendarSources::setFileWatcher(services::FileWatcher* watcher) {
    if (watcher_)
        watcher_->setChangeHandler({});
    watcher_ = watcher;
    if (!watcher_)
        return;
    watcher_->setChangeHandler([this](const std::string& path) {
        for (auto& [id, state] : states_)
            if (state.described.kind == SourceSpec::Kind::file && !state.service &&
                state.described.location == path)
                load(state);
    });
    watchFiles();
}

void CalendarSources::watchFiles() {
    if (!watcher_)
        return;
    std::vector<std::string> paths;
    for (const auto& [id, state] : states_)
        if (state.described.kind == SourceSpec::Kind::file && !state.service)
            paths.push_back(state.described.location);
    watcher_->watch(paths);
}

void CalendarSources::addService(std::unique_ptr<CalendarService> service) {
    State& state = states_["service " + service->name()];
    state.described = {SourceSpec::Kind::file, "service " + service->name(), service->name(), {}};
    state.service = service.get();
    std::weak_ptr<bool> alive = alive_;
    service->watch([this, alive, id = state.described.identifier] {
        scheduler_.post([this, alive, id] {
            if (!alive.expired())
                reload(id);
        });
    });
    services_.push_back(std::move(service));
    load(state);
}

std::string CalendarSources::addSource(SourceSpec source) {
    if (source.identifier.empty())
        source.identifier = store::UUIDString();
    State& state = states_[source.identifier];
    state.described = std::move(source);
    store();
    load(state);
    return state.described.identifier;
}

void CalendarSources::removeSource(const std::string& identifier) {
    const auto it = states_.find(identifier);
    if (it == states_.end() || it->second.service)
        return;
    states_.erase(it);
    store();
    if (changed_)
        changed_();
}

void CalendarSources::reload(const std::string& identifier) {
    if (auto it = states_.find(identifier); it != states_.end())
        load(it->second);
}

void CalendarSources::reloadAll() {
    for (auto& [id, state] : states_)
        load(state);
}

std::string CalendarSources::lastError(const std::string& identifier) const {
    const auto it = states_.find(identifier);
    return it == states_.end() ? std::string() : it->second.error;
}

void CalendarSources::load(State& state) {
    if (state.loading) {
        state.again = true; // what it is reading may already be old
        return;
    }
    state.loading = true;
    const SourceSpec described = state.described;
    std::weak_ptr<bool> alive = alive_;
    CalendarService* service = state.service;
    auto start = [this, alive, described, previous = state.calendars, service](std::string password) mutable {
        if (alive.expired())
            return;
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
            978307200.0;
        const plist::Date from{now - kAccountWindowBefore};
        const plist::Date to{now + kAccountWindowAfter};
        const plist::Date neededUntil{now + kAccountWindowNeeded};
        enqueue([this, worker = worker_, alive, described, password = std::move(password), from, to,
                 neededUntil, previous = std::move(previous), service, &scheduler = scheduler_] {
            Fetched result =
                service ? service->fetch(from, to, worker->abort)
                        : fetchSource(described, password, from, to, worker->abort, previous, neededUntil);
            postBack(*worker, scheduler,
                     [this, alive, id = described.identifier, result = std::move(result)]() mutable {
                         if (!alive.expired())
                             loaded(id, std::move(result));
                     });
        });
    };
    if (described.kind == SourceSpec::Kind::caldav && passwords_)
        passwords_(described, start);
    else
        start({});
}

void CalendarSources::loaded(const std::string& identifier, Fetched result) {
    const auto it = states_.find(identifier);
    if (it == states_.end())
        return; // removed meanwhile
    State& state = it->second;
    state.loading = false;
    const bool hadData = !state.calendars.empty();
    // A new or cleared error is news too: the preferences show each source's error beside it.
    const bool errorChanged = result.error != state.error;
    if (!result.error.empty()) {
        if (result.error != state.error)
            log_.line("Calendar source " + state.described.location + " could not be read: " + result.error);
        state.error = std::move(result.error);
        state.calendars.clear();
    } else {
        state.error.clear();
    }
    for (const auto& w : result.warnings)
        if (std::find(state.warnings.begin(), state.warnings.end(), w) == state.warnings.end())
            log_.line("Calendar of " + state.described.location + " could not be read: " + w);
    state.warnings = std::move(result.warnings);
    bool changed = errorChanged || hadData != !result.calendars.empty();
    if (result.error.empty()) {
        changed = changed || result.calendars.size() != state.calendars.size();
        for (std::size_t i = 0; !changed && i < result.calendars.size(); ++i)
            changed = result.calendars[i].texts != state.calendars[i].texts ||
                      result.calendars[i].title != state.calendars[i].title;
        state.calendars = std::move(result.calendars);
    }
    if (std::exchange(state.again, false))
        load(state);
    if (std::none_of(states_.begin(), states_.end(), [](const auto& s) { return s.second.loading; })) {
        auto waiting = std::exchange(waitingForLoads_, {});
        for (auto& then : waiting)
            then();
    }
    if (changed && changed_)
        changed_();
}

std::vector<services::CalendarInfo> CalendarSources::calendars() const {
    std::vector<services::CalendarInfo> out;
    for (const auto& [id, state] : states_)
        for (const auto& c : state.calendars)
            out.push_back({c.identifier, c.title, c.sourceName.empty() ? state.described.location : c.sourceName});
    return out;
}

void CalendarSources::whenIdle(std::function<void()> then) {
    if (std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s.second.loading; }))
        waitingForLoads_.push_back(std::move(then));
    else
        then();
}

void CalendarSources::fetchEvents(plist::Date start, plist::Date end, bool reload,
                                  std::function<void(std::vector<services::CalendarEvent>)> done) {
    if (reload)
        reloadAll();
    std::weak_ptr<bool> alive = alive_;
    whenIdle([this, alive, start, end, done = std::move(done)]() mutable {
        // Copies for the worker: the sources may change while it expands.
        std::vector<FetchedCalendar> calendars;
        for (const auto& [id, state] : states_)
            calendars.insert(calendars.end(), state.calendars.begin(), state.calendars.end());
        enqueue([this, worker = worker_, alive, start, end, done = std::move(done),
                 calendars = std::move(calendars), zone = localZone_, &scheduler = scheduler_]() mutable {
            std::vector<services::CalendarEvent> events;
            std::vector<std::string> errors;
            for (const auto& c : calendars)
                for (const auto& text : c.texts) {
                    IcalEvents r = icalEventsBetween(text, start, end, c.identifier, zone);
                    if (!r.error.empty())
                        errors.push_back(c.title + ": " + r.error);
                    std::move(r.events.begin(), r.events.end(), std::back_inserter(events));
                }
            std::stable_sort(events.begin(), events.end(),
                             [](const auto& a, const auto& b) { return a.startDate < b.startDate; });
            postBack(*worker, scheduler,
                     [this, alive, done = std::move(done), events = std::move(events),
                      errors = std::move(errors)]() mutable {
                         if (alive.expired())
                             return;
                         for (const auto& e : errors)
                             log_.line("Calendar could not be read: " + e);
                         done(std::move(events));
                     });
        });
    });
}

void CalendarSources::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->jobs.push_back(std::move(job));
    }
    worker_->wake.notify_one();
}

void CalendarSources::postBack(Worker& worker, services::Scheduler& scheduler, std::function<void()> work) {
    std::lock_guard lock(worker.mutex);
    if (!worker.abandoned)
        scheduler.post(std::move(work));
}

void CalendarSources::work(const std::shared_ptr<Worker>& worker) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(worker->mutex);
            worker->wake.wait(lock, [&] { return worker->stopping || !worker->jobs.empty(); });
            if (worker->stopping) {
                worker->jobs.clear();
                worker->done = true;
                worker->finished.notify_all();
                return;
            }
            job = std::move(worker->jobs.front());
            worker->jobs.pop_front();
        }
        job();
    }
}

} // namespace calendar
