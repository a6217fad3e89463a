#include "platform/eds/EdsCalendars.h"

#include "dates/PlainDate.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <libecal/libecal.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace eds {

namespace {

// Not waiting for a remote calendar to come online: its backend answers from what it keeps, and the
// wait would need a main loop on this thread to notice it.
constexpr guint32 kNoWait = static_cast<guint32>(-1);
// The name the registry of evolution-data-server 3.x takes on the bus.
constexpr const char* kRegistryName = "org.gnome.evolution.dataserver.Sources5";
constexpr int kBusTimeoutMs = 30000;
// Changes come in bursts (an account's sync, an import): told once they settle, and within a few seconds
// however long the burst.
constexpr guint kSettleMs = 1000;
constexpr gint64 kSettleLongestUs = 5 * G_USEC_PER_SEC;
// The views watch a little more than the import's window, which moves on; they are made again daily.
constexpr double kViewBefore = 86400.0;
constexpr double kViewAfter = 15 * 86400.0;
constexpr double kViewRenewed = 86400.0;

std::atomic<int> stallMode{0};
std::atomic<std::atomic<bool>*> stallInFlight{nullptr};

template <typename T> struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref<T>>;

std::string takeError(GError*& error) {
    std::string text = error && error->message ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

std::string utcStamp(double since1970) {
    const auto t = static_cast<time_t>(std::floor(since1970));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// The zones the event names, from the calendar's own definitions.
void addZones(ECalClient* client, ICalComponent* event, ICalComponent* into, std::set<std::string>& added,
              GCancellable* cancel) {
    for (Ref<ICalProperty> p(i_cal_component_get_first_property(event, I_CAL_ANY_PROPERTY)); p;
         p.reset(i_cal_component_get_next_property(event, I_CAL_ANY_PROPERTY))) {
        Ref<ICalParameter> tzid(i_cal_property_get_first_parameter(p.get(), I_CAL_TZID_PARAMETER));
        const char* name = tzid ? i_cal_parameter_get_tzid(tzid.get()) : nullptr;
        if (!name || !added.insert(name).second)
            continue;
        ICalTimezone* zone = nullptr; // owned by the client
        GError* error = nullptr;
        if (!e_cal_client_get_timezone_sync(client, name, &zone, cancel, &error) || !zone) {
            g_clear_error(&error);
            continue; // the system's zone database may know it by name
        }
        if (Ref<ICalComponent> definition{i_cal_timezone_get_component(zone)})
            i_cal_component_take_component(into, i_cal_component_clone(definition.get()));
    }
}

// One calendar's events in the window as one iCalendar text, or the reason it could not be read.
bool readCalendar(ESource* source, const std::string& query, std::string& text, std::string& problem,
                  GCancellable* cancel) {
    GError* error = nullptr;
    Ref<EClient> client(
        e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kNoWait, cancel, &error));
    if (!client) {
        problem = takeError(error);
        return false;
    }
    auto* cal = E_CAL_CLIENT(client.get());
    GSList* events = nullptr;
    if (!e_cal_client_get_object_list_sync(cal, query.c_str(), &events, cancel, &error)) {
        problem = takeError(error);
        return false;
    }
    Ref<ICalComponent> calendar(i_cal_component_new_vcalendar());
    std::set<std::string> zones;
    for (GSList* e = events; e; e = e->next) {
        auto* event = static_cast<ICalComponent*>(e->data);
        addZones(cal, event, calendar.get(), zones, cancel);
        i_cal_component_take_component(calendar.get(), i_cal_component_clone(event));
    }
    e_util_free_nullable_object_slist(events);
    gchar* ical = i_cal_component_as_ical_string(calendar.get());
    text = ical ? ical : "";
    g_free(ical);
    return true;
}

std::string parentName(ESourceRegistry* registry, ESource* source) {
    const gchar* parent = e_source_get_parent(source);
    if (parent) {
        if (Ref<ESource> p{e_source_registry_ref_source(registry, parent)}) {
            const gchar* name = e_source_get_display_name(p.get());
            if (name && *name)
                return name;
        }
    }
    return "Evolution";
}

// The registry of calendars answers even when nobody serves it, as an empty one: whether the service is
// there is asked of the bus itself. Asking to start it activates it when it is installed but not running,
// which only the user's own choice may do; otherwise only whether it already runs is asked.
std::string serviceProblem(GCancellable* cancel, bool mayStart) {
    GError* error = nullptr;
    Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, &error));
    if (!bus)
        return "no session bus: " + takeError(error);
    if (!mayStart) {
        GVariant* owned = g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", kRegistryName), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, cancel, &error);
        if (!owned)
            return "not on the session bus: " + takeError(error);
        gboolean running = FALSE;
        g_variant_get(owned, "(b)", &running);
        g_variant_unref(owned);
        return running ? std::string() : std::string("evolution-data-server is not running");
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "StartServiceByName", g_variant_new("(su)", kRegistryName, 0u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, cancel, &error);
    if (!reply)
        return "not on the session bus: " + takeError(error);
    g_variant_unref(reply);
    return {};
}

std::string timeRange(double from, double to) {
    return "(occur-in-time-range? (make-time \"" + utcStamp(from) + "\") (make-time \"" + utcStamp(to) +
           "\"))";
}

calendar::Fetched readAll(plist::Date from, plist::Date to, const std::atomic<bool>& abort,
                          GCancellable* cancel, bool mayStart) {
    calendar::Fetched f;
    if (std::string problem = serviceProblem(cancel, mayStart); !problem.empty()) {
        f.error = std::move(problem);
        return f;
    }
    GError* error = nullptr;
    Ref<ESourceRegistry> registry(e_source_registry_new_sync(cancel, &error));
    if (!registry) {
        f.error = "not on the session bus: " + takeError(error);
        return f;
    }
    // Every event with an occurrence in the window, its exceptions with it: the expansion is ours.
    const std::string query = timeRange(dates::timeIntervalSince1970(from), dates::timeIntervalSince1970(to));
    GList* sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* s = sources; s && !abort; s = s->next) {
        auto* source = static_cast<ESource*>(s->data);
        const gchar* title = e_source_get_display_name(source);
        calendar::FetchedCalendar cal{std::string("eds ") + e_source_get_uid(source), title ? title : "", {}};
        cal.sourceName = parentName(registry.get(), source);
        std::string text;
        std::string problem;
        if (!readCalendar(source, query, text, problem, cancel)) {
            f.warnings.push_back(cal.title + " (" + cal.sourceName + "): " + problem);
            continue;
        }
        cal.texts.push_back(std::move(text));
        f.calendars.push_back(std::move(cal));
    }
    g_list_free_full(sources, g_object_unref);
    if (abort)
        f.error = "stopped";
    return f;
}

// A fetch stalled for tests, as a call hung on a backend that does not answer.
void stallForTests(GCancellable* cancel) {
    const int mode = stallMode;
    if (mode == 0)
        return;
    if (auto* inFlight = stallInFlight.load())
        *inFlight = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && !(mode == 1 && g_cancellable_is_cancelled(cancel)))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

// What the watching task follows, shared with it: dropping the service may leave it behind in a call.
struct Watch {
    Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
        g_object_unref(cancel);
    }

    // One calendar followed through a view of the window.
    struct View {
        Ref<EClient> client;
        Ref<ECalClientView> view;
        Watch* watch = nullptr;
        View() = default;
        View(View&&) = default;
        View& operator=(View&&) = default;
        ~View() {
            if (view)
                g_signal_handlers_disconnect_by_data(view.get(), watch);
        }
    };

    // Every call, the fetches' and the thread's, is given up through it at stop().
    GCancellable* cancel = g_cancellable_new();
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::atomic<bool> mayStart{true}; // whether reading may start the service

    std::mutex mutex;
    std::function<void()> changed; // cleared at stop()
    bool stopped = false;
    bool started = false;

    // The thread's own.
    Ref<ESourceRegistry> registry;
    std::map<std::string, View> views;
    double viewsFrom = 0;
    GSource* settling = nullptr;
    gint64 settlingSince = 0;
    bool sourcesChanged = false;

    void run();
    // Gives up every call and ends the loop, even one that has not started yet; from any thread.
    void quit();
    // Makes the registry and follows it; false when the service does not answer.
    bool begin();
    void follow(bool renew);
    void settle(bool sources);
    void settled();
};

namespace {

void onObjects(ECalClientView*, gpointer, gpointer data) {
    static_cast<Watch*>(data)->settle(false);
}

void onSource(ESourceRegistry*, ESource*, gpointer data) {
    static_cast<Watch*>(data)->settle(true);
}

void onSourceChanged(ESourceRegistry*, ESource* source, gpointer data) {
    // Address books and mail accounts share the registry.
    if (e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR) ||
        e_source_has_extension(source, E_SOURCE_EXTENSION_COLLECTION))
        static_cast<Watch*>(data)->settle(true);
}

gboolean onSettled(gpointer data) {
    static_cast<Watch*>(data)->settled();
    return G_SOURCE_REMOVE;
}

gboolean onRenew(gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (static_cast<double>(std::time(nullptr)) - watch->viewsFrom > kViewRenewed)
        watch->follow(true);
    return G_SOURCE_CONTINUE;
}

// The service appeared on the bus after Dorvane started (the user's session started it): followed from
// now on, and read again.
void onServiceAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (!watch->registry && watch->begin())
        watch->settle(true);
}

gboolean onQuit(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

void attach(GSource* source, GMainContext* context, GSourceFunc call, gpointer data) {
    g_source_set_callback(source, call, data, nullptr);
    g_source_attach(source, context);
}

double unixNow() {
    return static_cast<double>(std::time(nullptr));
}

} // namespace

// GLib's signals need a running main context. Qt's loop runs GLib's default context only under its GLib
// dispatcher, which QT_NO_GLIB turns off, so the service runs a context of its own on this thread.
void Watch::run() {
    g_main_context_push_thread_default(context);
    guint nameWatch = 0;
    if (serviceProblem(cancel, mayStart).empty()) {
        begin();
    } else if (!mayStart && !g_cancellable_is_cancelled(cancel)) {
        // Not running, and not to be started by us: heard of once something else starts it. Watching a
        // name never starts its owner.
        GError* error = nullptr;
        Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, &error));
        g_clear_error(&error);
        if (bus)
            nameWatch =
                g_bus_watch_name_on_connection(bus.get(), kRegistryName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               onServiceAppeared, nullptr, this, nullptr);
    }
    if ((registry || nameWatch) && !g_cancellable_is_cancelled(cancel))
        g_main_loop_run(loop);
    if (nameWatch)
        g_bus_unwatch_name(nameWatch);
    if (registry)
        g_signal_handlers_disconnect_by_data(registry.get(), this);
    if (settling) {
        g_source_destroy(settling);
        g_source_unref(settling);
        settling = nullptr;
    }
    views.clear();
    registry.reset();
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
}

bool Watch::begin() {
    GError* error = nullptr;
    registry.reset(e_source_registry_new_sync(cancel, &error));
    g_clear_error(&error);
    if (!registry || g_cancellable_is_cancelled(cancel))
        return false;
    g_signal_connect(registry.get(), "source-added", G_CALLBACK(onSource), this);
    g_signal_connect(registry.get(), "source-removed", G_CALLBACK(onSource), this);
    g_signal_connect(registry.get(), "source-enabled", G_CALLBACK(onSource), this);
    g_signal_connect(registry.get(), "source-disabled", G_CALLBACK(onSource), this);
    g_signal_connect(registry.get(), "source-changed", G_CALLBACK(onSourceChanged), this);
    follow(true);
    GSource* renew = g_timeout_source_new_seconds(3600);
    attach(renew, context, onRenew, this);
    g_source_unref(renew);
    return true;
}

// A view on each enabled calendar that tells of changes only, not of what is there already; renewed,
// all of them follow the window from now. A calendar newly followed is read again, for what changed
// before its view started.
void Watch::follow(bool renew) {
    if (renew) {
        views.clear();
        viewsFrom = unixNow();
    }
    const std::string query = timeRange(viewsFrom - kViewBefore, viewsFrom + kViewAfter);
    std::set<std::string> enabled;
    bool added = false;
    GList* sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* s = sources; s && !g_cancellable_is_cancelled(cancel); s = s->next) {
        auto* source = static_cast<ESource*>(s->data);
        const std::string uid = e_source_get_uid(source);
        enabled.insert(uid);
        if (views.contains(uid))
            continue;
        GError* error = nullptr;
        View v;
        v.watch = this;
        v.client.reset(
            e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kNoWait, cancel, &error));
        ECalClientView* view = nullptr;
        if (!v.client ||
            !e_cal_client_get_view_sync(E_CAL_CLIENT(v.client.get()), query.c_str(), &view, cancel, &error)) {
            g_clear_error(&error); // read by the next fetch, which says why
            continue;
        }
        v.view.reset(view);
        e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
            g_signal_connect(view, signal, G_CALLBACK(onObjects), this);
        e_cal_client_view_start(view, &error);
        if (error) {
            g_clear_error(&error);
            continue;
        }
        views.emplace(uid, std::move(v));
        added = true;
    }
    g_list_free_full(sources, g_object_unref);
    std::erase_if(views, [&](const auto& v) { return !enabled.contains(v.first); });
    if (added)
        settle(false);
}

void Watch::settle(bool sources) {
    sourcesChanged = sourcesChanged || sources;
    const gint64 now = g_get_monotonic_time();
    if (settling) {
        if (now - settlingSince >= kSettleLongestUs)
            return; // told soon anyway
        g_source_destroy(settling);
        g_source_unref(settling);
    } else {
        settlingSince = now;
    }
    settling = g_timeout_source_new(kSettleMs);
    attach(settling, context, onSettled, this);
}

void Watch::settled() {
    g_source_unref(std::exchange(settling, nullptr));
    if (std::exchange(sourcesChanged, false))
        follow(false);
    std::lock_guard lock(mutex);
    if (changed)
        changed();
}

EdsCalendars::EdsCalendars() : watch_(std::make_shared<Watch>()) {}

// Nothing waits here: a call deaf to its cancellation keeps what it shares, and the runner's quit
// deadline leaves it behind.
EdsCalendars::~EdsCalendars() {
    stop();
}

void EdsCalendars::useRunner(tasks::TaskRunner& runner) {
    if (!sequence_)
        sequence_ = runner.sequence("evolution-data-server");
}

void EdsCalendars::watch(std::function<void()> changed) {
    std::lock_guard lock(watch_->mutex);
    if (watch_->stopped || watch_->started || !sequence_)
        return;
    watch_->changed = std::move(changed);
    watch_->started = true;
    sequence_.post(owner_, [watch = watch_](const tasks::StopToken& stop) {
        // The runner's quit reaches the calls in flight, the fetches' too, as stop() does.
        tasks::StopHook hook(stop, [watch] { watch->quit(); });
        watch->run();
    });
}

void EdsCalendars::setMayStart(bool mayStart) {
    watch_->mayStart = mayStart;
}

void EdsCalendars::stop() {
    {
        std::lock_guard lock(watch_->mutex);
        watch_->changed = nullptr;
        watch_->stopped = true;
    }
    watch_->quit();
    owner_.revoke();
}

void Watch::quit() {
    g_cancellable_cancel(cancel);
    GSource* idle = g_idle_source_new();
    attach(idle, context, onQuit, loop);
    g_source_unref(idle);
}

calendar::Fetched EdsCalendars::fetch(plist::Date from, plist::Date to, const std::atomic<bool>& abort) {
    // Everything the clients attach to the thread's main context is released with it after reading,
    // since nothing on this worker runs that context.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    stallForTests(watch_->cancel);
    calendar::Fetched f = readAll(from, to, abort, watch_->cancel, watch_->mayStart);
    if (g_cancellable_is_cancelled(watch_->cancel))
        f.error = "stopped";
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return f;
}

void stallFetchesForTests(int mode, std::atomic<bool>* inFlight) {
    stallInFlight = inFlight;
    stallMode = mode;
}

} // namespace eds
