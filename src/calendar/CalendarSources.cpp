/*
 * Keeps one state per calendar source, reads each source on a worker thread, and answers event
 * queries from the parsed results it holds. Readings are started by the tick timer, the file
 * watcher, a service's notice or an explicit reload, and all pass through load(), which fetches
 * and parses away from the states and hands the result to loaded(). Only loaded() puts reading
 * results into a state, finding it again by identifier because the source may have gone in
 * between. A caller who asks for fresh events is parked until no source is loading, while others
 * get what is held. Sources the user added are written to the preferences; services share the same
 * map but are never stored there.
 */
#include "calendar/CalendarSources.h"

#include "calendar/IcalEvents.h"
#include "dates/PlainDate.h"
#include "platform/services/FileWatcher.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Scheduler.h"
#include "store/ReminderQueue.h"

#include <algorithm>
#include <chrono>

namespace calendar {

namespace {

constexpr const char* kSourcesKey = "calendarSources";
constexpr const char* kDesktopKey = "calendarReadDesktop";
constexpr double kMinute = 60.0;
// In minutes: how often each kind is read when nothing tells of a change.
constexpr std::uint64_t kAccountMinutes = 1;
constexpr std::uint64_t kServiceMinutes = 15;
constexpr std::uint64_t kFileMinutes = 60;
// A subscription's own refresh wish is held between these two: 300 seconds becomes 900, or 15
// ticks, and 7200 becomes 3600, or 60 ticks.
constexpr double kShortestFeedSeconds = 900.0;
constexpr double kLongestFeedSeconds = 3600.0;
// Sources are read for a little more than the import's week, so a refresh between readings finds it.
constexpr double kWindowBefore = 86400.0;
// The gap between this and the eight days needed is what lets an unchanged calendar go about a
// week without being parsed again.
constexpr double kWindowAfter = 15 * 86400.0;
// An unchanged calendar is asked again once what it gave no longer reaches past the coming week.
constexpr double kWindowNeeded = 8 * 86400.0;
// What one source keeps parsed: well past a week's cap, so the cap is always judged on a full week.
constexpr std::size_t kMaxKeptOccurrences = 4 * kMaxEventsPerWeek;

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

// Tries each kind against kindName(), so the two cannot disagree on spelling. An unknown name
// gives nothing, and sources() then skips the entry.
std::optional<SourceSpec::Kind> kindNamed(const std::string& name) {
    for (auto k : {SourceSpec::Kind::file, SourceSpec::Kind::subscription, SourceSpec::Kind::caldav})
        if (name == kindName(k))
            return k;
    return std::nullopt;
}

// A missing key and a value of another type both read as empty, so callers need only one check for
// a malformed entry.
std::string field(const plist::Dictionary& d, const char* key) {
    const plist::Value* v = d.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

// The system clock counts from 1970 and plist dates from the start of 2001; the constant is the
// seconds between the two.
plist::Date wallNow() {
    return plist::Date{
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
        978307200.0};
}

// Order counts: the same calendars in another order are taken as changed, which costs one more
// parse but loses nothing.
bool sameTexts(const std::vector<FetchedCalendar>& a, const std::vector<FetchedCalendar>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].identifier != b[i].identifier || a[i].title != b[i].title || a[i].texts != b[i].texts)
            return false;
    return true;
}

// Comparing position by position is enough because load() sorts both lists by start before they
// get here.
bool sameOccurrences(const std::vector<services::CalendarEvent>& a,
                     const std::vector<services::CalendarEvent>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].eventIdentifier != b[i].eventIdentifier || a[i].startDate != b[i].startDate ||
            a[i].title != b[i].title || a[i].notes != b[i].notes ||
            a[i].calendarIdentifier != b[i].calendarIdentifier)
            return false;
    return true;
}

std::size_t textBytes(const std::vector<FetchedCalendar>& calendars) {
    std::size_t n = 0;
    for (const auto& c : calendars)
        for (const auto& t : c.texts)
            n += t.size();
    return n;
}

} // namespace

// What a reading's thread made of the texts, when they changed.
struct CalendarSources::Parsed {
    // False when the texts were unchanged and still reach far enough; loaded() then keeps the
    // occurrences and the window it already has.
    bool reparsed = false;
    std::vector<services::CalendarEvent> occurrences;
    std::vector<services::CalendarInfo> infos;
    std::string error;                 // the source as a whole could not be read
    std::vector<std::string> warnings; // parts of it could not
    std::optional<double> refreshSeconds;
    bool truncated = false;
    plist::Date from;
    plist::Date until;
};

CalendarSources::CalendarSources(services::Scheduler& scheduler, services::Log& log,
                                 services::PreferencesStore& prefs, PasswordLookup passwords,
                                 std::string localZone, double tickSeconds)
    // Owned from the body on; it goes last of the members.
    : CalendarSources(*new tasks::TaskRunner(scheduler, log), scheduler, log, prefs, std::move(passwords),
                      std::move(localZone), tickSeconds) {
    ownRunner_.reset(&runner_);
}

// The map is filled before any reading starts, and an identifier stored twice ends up as one state
// holding the later entry. The tick length must be set before followSources(), which may start the
// timer with it.
CalendarSources::CalendarSources(tasks::TaskRunner& runner, services::Scheduler& scheduler,
                                 services::Log& log, services::PreferencesStore& prefs,
                                 PasswordLookup passwords, std::string localZone, double tickSeconds)
    : runner_(runner), scheduler_(scheduler), log_(log), prefs_(prefs), passwords_(std::move(passwords)),
      localZone_(std::move(localZone)) {
    for (const auto& described : sources())
        states_[described.identifier].described = described;
    for (auto& [id, state] : states_)
        load(state);
    tickSeconds_ = tickSeconds;
    followSources();
}

// The minutes are counted only while there is a source to read again: with none they would wake the
// computer every minute for nothing.
void CalendarSources::followSources() {
    // True when the timer already matches: no sources and no timer, or sources and a timer. Past
    // this line exactly one of the two is out of step, so the existing timer is cancelled or a
    // missing one is started.
    if (states_.empty() == !tickTimer_)
        return;
    if (tickTimer_) {
        scheduler_.cancel(*tickTimer_);
        tickTimer_.reset();
    } else {
        tickTimer_ = scheduler_.scheduleRepeating(tickSeconds_, [this] { everyMinute(); });
    }
}

CalendarSources::~CalendarSources() {
    owner_.revoke(); // readings under way see the stop; queued ones never start
    // Takes back the change handler, which captures this object and would otherwise outlive it in
    // the watcher.
    setFileWatcher(nullptr);
    for (auto id : timers_)
        scheduler_.cancel(id);
    if (tickTimer_)
        scheduler_.cancel(*tickTimer_);
    // This list also holds services that were switched off earlier, since a reading may still be
    // inside one of them.
    for (auto& service : services_)
        service->stop();
    // A reading that does not hear its cancellation keeps its service alive, and is left behind at the
    // runner's deadline (our own runner's, when we made one: it goes last, with the members).
}

// Each state's interval counts from its last load() of whatever cause, so a file just read after a
// change notice waits a full 60 ticks again. The tick counter stands for minutes only as long as
// the tick length is a minute.
void CalendarSources::everyMinute() {
    ++ticks_;
    for (auto& [id, state] : states_) {
        std::uint64_t every = kFileMinutes;
        // Tested before the kind, because a service's state is described with the file kind and
        // would otherwise get the file interval.
        if (state.service)
            every = kServiceMinutes;
        else if (state.described.kind == SourceSpec::Kind::caldav)
            every = kAccountMinutes;
        else if (state.described.kind == SourceSpec::Kind::subscription && state.refreshSeconds)
            every = static_cast<std::uint64_t>(
                std::clamp(*state.refreshSeconds, kShortestFeedSeconds, kLongestFeedSeconds) / kMinute);
        if (ticks_ - state.lastTick >= every)
            load(state);
    }
}

std::vector<SourceSpec> CalendarSources::sources() const {
    std::vector<SourceSpec> out;
    for (const plist::Value& v : prefs_.arrayValue(kSourcesKey)) {
        if (!v.isDictionary())
            continue;
        const auto& d = v.asDictionary();
        const auto kind = kindNamed(field(d, "kind"));
        // The fallback kind only lets the entry be built; the check below still drops an entry
        // whose kind was not recognised.
        SourceSpec s{kind.value_or(SourceSpec::Kind::file), field(d, "identifier"), field(d, "location"),
                     field(d, "user")};
        if (kind && !s.identifier.empty() && !s.location.empty())
            out.push_back(std::move(s));
    }
    return out;
}

// Rewrites the whole list from the states. Services are left out because they would come back at
// the next start as file sources with a title for a path. The watched paths are renewed here too,
// so each change to the stored list reaches the watcher.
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

// The old watcher loses its handler before the pointer is replaced, so only one watcher at a time
// can start readings. Passing null just detaches.
void CalendarSources::setFileWatcher(services::FileWatcher* watcher) {
    if (watcher_)
        watcher_->setChangeHandler({});
    watcher_ = watcher;
    if (!watcher_)
        return;
    // Matches on the path, so two sources naming the same file are both read again.
    watcher_->setChangeHandler([this](const std::string& path) {
        for (auto& [id, state] : states_)
            if (state.described.kind == SourceSpec::Kind::file && !state.service &&
                state.described.location == path)
                load(state);
    });
    watchFiles();
}

// Hands over the full list of paths each time, not a difference; it is empty when no file source
// is left.
void CalendarSources::watchFiles() {
    if (!watcher_)
        return;
    std::vector<std::string> paths;
    for (const auto& [id, state] : states_)
        if (state.described.kind == SourceSpec::Kind::file && !state.service)
            paths.push_back(state.described.location);
    watcher_->watch(paths);
}

// The identifier comes from the service's name, so adding a second service of the same name
// replaces the first one's state. The title goes into the location field, which is what the log,
// sourceName() and the event answers show.
std::string CalendarSources::addServiceState(std::unique_ptr<CalendarService> service,
                                             const std::string& title) {
    std::string id = "service " + service->name();
    State& state = states_[id];
    state = State{};
    state.described = {SourceSpec::Kind::file, id, title.empty() ? service->name() : title, {}};
    state.service = std::shared_ptr<CalendarService>(std::move(service));
    std::function<void()> notice = owner_.guard([this, id] { reload(id); });
    state.service->useRunner(runner_);
    // The service may call from any thread, so the notice is only posted here; the guarded reload
    // touches the states later, when the scheduler runs it.
    state.service->watch([&scheduler = scheduler_, notice] { scheduler.post(notice); });
    // A second owner beside the state, so that erasing the state does not destroy the service and
    // the destructor can still stop it.
    services_.push_back(state.service);
    load(state);
    followSources();
    return id;
}

void CalendarSources::addService(std::unique_ptr<CalendarService> service) {
    addServiceState(std::move(service), {});
}

// With the preference already on, the service is made at once, and as nothing was newly chosen it
// is told not to start the desktop's service.
void CalendarSources::setDesktopService(std::string title, ServiceMaker make) {
    desktopTitle_ = std::move(title);
    makeDesktop_ = std::move(make);
    if (desktopServiceEnabled())
        setDesktopServiceEnabled(true);
}

bool CalendarSources::desktopServiceEnabled() const {
    return prefs_.boolValue(kDesktopKey);
}

std::string CalendarSources::setDesktopServiceEnabled(bool on) {
    // Must be worked out before the preference is written below; afterwards the old value is gone
    // and switching on would look like a mere restart.
    const bool chosenNow = on && !desktopServiceEnabled();
    if (on != desktopServiceEnabled()) {
        prefs_.set(kDesktopKey, on);
        prefs_.flush();
    }
    if (!on) {
        if (auto it = states_.find(desktopId_); it != states_.end()) {
            it->second.service->stop(); // it stays until the sources go: a reading may still be inside it
            states_.erase(it);
            followSources();
            if (changed_)
                changed_();
        }
        desktopId_.clear();
        return {};
    }
    // Already running gives the existing identifier. With no maker yet the identifier is empty,
    // but the preference has been saved, so setDesktopService() picks it up later.
    if (!desktopId_.empty() || !makeDesktop_)
        return desktopId_;
    std::string problem;
    std::unique_ptr<CalendarService> service = makeDesktop_(problem);
    // The preference stays on after a failure, so the next call with on, or the next start, tries
    // again.
    if (!service) {
        log_.line(desktopTitle_ + " are not read: " + problem);
        return {};
    }
    // Started only by the user's own choice, never by Dorvane's start.
    service->setMayStart(chosenNow);
    desktopId_ = addServiceState(std::move(service), desktopTitle_);
    return desktopId_;
}

// An empty identifier gets a new one; a known identifier has its description replaced in place.
// The state is looked up before the source is moved into it, since the lookup needs the
// identifier.
std::string CalendarSources::addSource(SourceSpec source) {
    if (source.identifier.empty())
        source.identifier = store::UUIDString();
    State& state = states_[source.identifier];
    state.described = std::move(source);
    store();
    load(state);
    followSources();
    return state.described.identifier;
}

// Services are refused here because they have no stored entry; the desktop one is switched off
// through setDesktopServiceEnabled(). A reading still under way finds no state in loaded() and its
// result is dropped.
void CalendarSources::removeSource(const std::string& identifier) {
    const auto it = states_.find(identifier);
    if (it == states_.end() || it->second.service)
        return;
    states_.erase(it);
    store();
    followSources();
    if (changed_)
        changed_();
}

void CalendarSources::editSource(const std::string& identifier, const std::string& location,
                                 const std::string& user) {
    const auto it = states_.find(identifier);
    if (it == states_.end() || it->second.service)
        return;
    State& state = it->second;
    // Copied out before the reset, which would lose the kind. The reset itself is wanted:
    // password, texts, events and error all belong to the old location or user.
    const SourceSpec described{state.described.kind, identifier, location, user};
    state = State{};
    state.described = described;
    store();
    load(state);
}

void CalendarSources::reload(const std::string& identifier) {
    if (auto it = states_.find(identifier); it != states_.end()) {
        it->second.password.reset(); // its password may just have changed
        load(it->second);
    }
}

void CalendarSources::reloadAll() {
    for (auto& [id, state] : states_)
        load(state);
}

// Empty both for a source without an error and for an unknown identifier.
std::string CalendarSources::lastError(const std::string& identifier) const {
    const auto it = states_.find(identifier);
    return it == states_.end() ? std::string() : it->second.error;
}

CalendarSources::Status CalendarSources::status(const std::string& identifier) const {
    Status s;
    const auto it = states_.find(identifier);
    if (it == states_.end())
        return s;
    const State& state = it->second;
    s.error = state.error;
    s.read = state.lastRead;
    s.reading = state.loading;
    if (state.occurrences) {
        // Counts starts from now up to, not including, seven days ahead, because the kept events
        // span from a day ago to fifteen days on. An event that began an hour ago is not counted,
        // nor is one in eight days.
        const plist::Date now = wallNow();
        const plist::Date weekEnd{now.secondsSince2001 + 7 * 86400.0};
        s.events = static_cast<std::size_t>(
            std::count_if(state.occurrences->begin(), state.occurrences->end(),
                          [&](const auto& e) { return !(e.startDate < now) && e.startDate < weekEnd; }));
        s.events = std::min(s.events, kMaxEventsPerWeek);
    }
    return s;
}

std::string CalendarSources::sourceName(const std::string& identifier) const {
    const auto it = states_.find(identifier);
    return it == states_.end() ? identifier : it->second.described.location;
}

// Starts one reading of the source and returns without waiting. Loading stays set from here until
// loaded() clears it, including the wait for a password, so a source has one reading under way and
// any number of requests meanwhile add just one more.
void CalendarSources::load(State& state) {
    state.lastTick = ticks_;
    if (state.loading) {
        state.again = true; // what it is reading may already be old
        return;
    }
    state.loading = true;
    if (!state.sequence)
        state.sequence = runner_.sequence("calendar source " + state.described.location);
    // The worker gets copies and shared pointers, never the state itself, which can be erased or
    // replaced while the reading runs. The earlier texts are shared as constant data, so they need
    // no copying.
    const SourceSpec described = state.described;
    std::shared_ptr<CalendarService> service = state.service;
    auto start = owner_.guard([this, described, sequence = state.sequence, previous = state.calendars,
                               parsedUntil = state.parsedUntil, home = state.home,
                               service](std::string password) mutable {
        // Taken when the reading really starts, not when load() was called, as the password may
        // have been a long time coming.
        const plist::Date now = wallNow();
        const plist::Date from{now.secondsSince2001 - kWindowBefore};
        const plist::Date to{now.secondsSince2001 + kWindowAfter};
        const plist::Date neededUntil{now.secondsSince2001 + kWindowNeeded};
        struct Read {
            Fetched result;
            std::shared_ptr<Parsed> parsed;
            std::string home;
        };
        sequence.post(
            owner_,
            [described, password = std::move(password), from, to, neededUntil, previous = std::move(previous),
             parsedUntil, home = std::move(home), service, zone = localZone_,
             parsing = parsing_](const tasks::StopToken& stop) mutable {
                static const std::vector<FetchedCalendar> nothing;
                const std::atomic<bool>& abort = stop.flag();
                // A service's calls may block where no flag is looked at: the quit reaches them too.
                tasks::StopHook giveUp;
                if (service)
                    giveUp = tasks::StopHook(stop, [service] { service->stop(); });
                Fetched result = service ? service->fetch(from, to, abort)
                                         : fetchSource(described, password, from, to, abort,
                                                       previous ? *previous : nothing, neededUntil, &home);
                auto parsed = std::make_shared<Parsed>();
                // Parsing is skipped only when the texts are the same and the last parse still
                // covers eight days ahead. Parsed on day 0 up to day 15, an unchanged calendar is
                // skipped until day 7, where 15 days are needed, and parsed again after that.
                if (result.error.empty() &&
                    !(previous && sameTexts(*previous, result.calendars) && !(parsedUntil < neededUntil))) {
                    // Shared by all sources, so several large calendars are never parsed at the
                    // same time; fetching is done before the lock and still overlaps.
                    std::lock_guard oneParse(*parsing);
                    parsed->reparsed = true;
                    parsed->from = from;
                    parsed->until = to;
                    // A file or subscription is one calendar, so text that cannot be parsed fails
                    // the whole source. For an account or service it becomes a warning and the
                    // other calendars still count.
                    const bool single = !service && described.kind != SourceSpec::Kind::caldav;
                    for (const auto& c : result.calendars) {
                        std::string title = c.title;
                        for (const auto& text : c.texts) {
                            if (abort)
                                break;
                            IcalEvents r = icalEventsBetween(text, from, to, c.identifier, zone);
                            if (!r.error.empty()) {
                                if (single)
                                    parsed->error = r.error;
                                else
                                    parsed->warnings.push_back(c.title + ": " + r.error);
                                continue;
                            }
                            if (single && !r.calendarName.empty())
                                title = r.calendarName;
                            // The shortest wish among the texts wins: 3600 and then 1800 gives
                            // 1800.
                            if (r.refreshSeconds &&
                                (!parsed->refreshSeconds || *r.refreshSeconds < *parsed->refreshSeconds))
                                parsed->refreshSeconds = r.refreshSeconds;
                            for (auto& e : r.events) {
                                e.sourceIdentifier = described.identifier;
                                parsed->occurrences.push_back(std::move(e));
                            }
                        }
                        parsed->infos.push_back({c.identifier, title, c.sourceName});
                    }
                    // Has to come before the cut below, so that the latest events are the ones
                    // lost, and fetchEvents() relies on the order too. Events with equal starts
                    // keep the order they were read in.
                    std::stable_sort(parsed->occurrences.begin(), parsed->occurrences.end(),
                                     [](const auto& a, const auto& b) { return a.startDate < b.startDate; });
                    if (parsed->occurrences.size() > kMaxKeptOccurrences) {
                        parsed->occurrences.resize(kMaxKeptOccurrences);
                        parsed->truncated = true;
                    }
                }
                // The fetch was given the address of home, so its value travels back with the
                // result and is kept for the next reading.
                return Read{std::move(result), std::move(parsed), std::move(home)};
            },
            [this, id = described.identifier](tasks::Outcome<Read> read) {
                if (!read.ok()) {
                    // Told as the source's error, as a reading that failed is.
                    read.value.emplace();
                    read.value->result.error = read.failure;
                    // An empty result is still needed, because loaded() reads through this pointer
                    // without checking it.
                    read.value->parsed = std::make_shared<Parsed>();
                }
                loaded(id, std::move(read.value->result), std::move(read.value->parsed),
                       std::move(read.value->home));
            });
    });
    // Only accounts need a password; everything else, and an account when no lookup was given,
    // starts at once with an empty one.
    if (described.kind != SourceSpec::Kind::caldav || !passwords_ || service) {
        start(std::string());
    } else if (state.password) {
        start(*state.password);
    } else {
        passwords_(described,
                   owner_.guard([this, id = described.identifier, start](std::string password) mutable {
                       // An empty answer is not remembered, so the next reading asks again. The
                       // state is looked up anew because the source may have been removed while
                       // the question was open.
                       if (auto it = states_.find(id); it != states_.end() && !password.empty())
                           it->second.password = password;
                       start(std::move(password));
                   }));
    }
}

// Settles a finished reading: the state is updated first, then callers waiting for idle are run,
// and the change handler comes last, so both see the new events.
void CalendarSources::loaded(const std::string& identifier, Fetched result, std::shared_ptr<Parsed> parsed,
                             std::string home) {
    const auto it = states_.find(identifier);
    if (it == states_.end())
        return; // removed meanwhile
    State& state = it->second;
    state.loading = false;
    state.home = std::move(home);
    std::string error = !result.error.empty() ? result.error : parsed->error;
    if (error.empty()) {
        // The limit is on the raw texts of all sources together. The source whose result would
        // cross it gets the error and gives up its events, while the others keep theirs.
        std::size_t others = 0;
        for (const auto& [id, s] : states_)
            if (id != identifier && s.calendars)
                others += textBytes(*s.calendars);
        if (others + textBytes(result.calendars) > kMaxPassBytes)
            error = "all calendars together are larger than " + std::to_string(kMaxPassBytes >> 20) + " MB";
    }
    // Compared before the state's error is overwritten; a repeated identical failure is neither
    // logged nor reported as a change.
    bool changed = error != state.error;
    if (!error.empty()) {
        if (error != state.error)
            log_.line("Calendar source " + state.described.location + " could not be read: " + error);
        changed = changed || (state.occurrences && !state.occurrences->empty());
        state.error = std::move(error);
        // Without earlier texts the next successful reading cannot be taken as unchanged, so the
        // occurrences dropped here are parsed anew.
        state.calendars.reset();
        state.occurrences.reset();
        state.infos.clear();
        state.complete = false;
    } else {
        state.error.clear();
        std::vector<std::string> warnings = std::move(result.warnings);
        warnings.insert(warnings.end(), parsed->warnings.begin(), parsed->warnings.end());
        // A warning already given by the last successful reading is not logged again, which keeps
        // a broken calendar from filling the log at every tick.
        for (const auto& w : warnings)
            if (std::find(state.warnings.begin(), state.warnings.end(), w) == state.warnings.end())
                log_.line("Calendar of " + state.described.location + " could not be read: " + w);
        if (parsed->reparsed) {
            changed = changed || !state.occurrences ||
                      !sameOccurrences(*state.occurrences, parsed->occurrences) ||
                      state.infos.size() != parsed->infos.size();
            state.occurrences =
                std::make_shared<const std::vector<services::CalendarEvent>>(std::move(parsed->occurrences));
            state.infos = std::move(parsed->infos);
            state.parsedFrom = parsed->from;
            state.parsedUntil = parsed->until;
            state.truncated = parsed->truncated;
            state.refreshSeconds = parsed->refreshSeconds;
            // One calendar that failed makes the whole source incomplete, and fetchEvents() passes
            // that on so missing events are not mistaken for deleted ones.
            state.complete = warnings.empty();
        }
        state.warnings = std::move(warnings);
        state.calendars = std::make_shared<const std::vector<FetchedCalendar>>(std::move(result.calendars));
        state.lastRead = wallNow();
    }
    // The flag is cleared before the new reading, which sets loading again; those waiting for idle
    // below therefore wait for the newer result as well.
    if (std::exchange(state.again, false))
        load(state);
    if (std::none_of(states_.begin(), states_.end(), [](const auto& s) { return s.second.loading; })) {
        // Moved out before running, since a callback may call whenIdle() and add to the list being
        // walked.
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
        for (const auto& c : state.infos)
            out.push_back(
                {c.identifier, c.title, c.sourceName.empty() ? state.described.location : c.sourceName});
    return out;
}

// Runs the callback inside this call when nothing is loading, so callers must be ready for that.
void CalendarSources::whenIdle(std::function<void()> then) {
    if (std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s.second.loading; }))
        waitingForLoads_.push_back(std::move(then));
    else
        then();
}

// With reload, every source is read again and the answer waits for all of them; without it, the
// answer comes from what is held, even if a reading is under way.
void CalendarSources::fetchEvents(plist::Date start, plist::Date end, bool reload,
                                  std::function<void(std::vector<services::SourceEvents>)> done) {
    if (reload)
        reloadAll();
    auto answer = owner_.guard([this, start, end, done = std::move(done)]() mutable {
        std::vector<services::SourceEvents> all;
        for (auto& [id, state] : states_) {
            services::SourceEvents s;
            s.identifier = id;
            s.name = state.described.location;
            s.error = state.error;
            if (state.occurrences) {
                for (const auto& e : *state.occurrences) {
                    // Judged by the start alone: an event starting exactly at the end is left out,
                    // and so is one already running at the start.
                    if (e.startDate < start || !(e.startDate < end))
                        continue;
                    if (s.events.size() < kMaxEventsPerWeek)
                        s.events.push_back(e);
                    else
                        ++s.dropped;
                }
                // Events cut off in load() start no earlier than the last one kept. If that one
                // lies at or past the end, nothing in the range was lost; otherwise
                if (state.truncated && !state.occurrences->empty() &&
                    !(state.occurrences->back().startDate < end))
                    s.dropped = std::max<std::size_t>(s.dropped, 1);
            }
            // True only if the answer can be taken as the full list for the range: no error or
            // warning, nothing dropped, and a parsed window that covers it. A range ending on day
            // 16 against a parse up to day 15 is incomplete.
            s.complete = state.error.empty() && state.complete && s.dropped == 0 && state.occurrences &&
                         !(start < state.parsedFrom) && !(state.parsedUntil < end);
            if (s.dropped && !state.cappedLogged)
                log_.line("Calendar source " + s.name + " has more than " +
                          std::to_string(kMaxEventsPerWeek) + " events in the coming week; only the first " +
                          std::to_string(kMaxEventsPerWeek) + " are imported.");
            // Reset once the source fits again, so the cap is logged once per overrun and not at
            // every refresh.
            state.cappedLogged = s.dropped != 0;
            all.push_back(std::move(s));
        }
        done(std::move(all));
    });
    // Always answered later, never inside the call, as the store promises.
    if (reload && std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s.second.loading; }))
        whenIdle(std::move(answer));
    else
        scheduler_.post(std::move(answer));
}

} // namespace calendar
