#include "platform/eds/EdsCalendars.h"

#include "dates/PlainDate.h"

#include <cmath>
#include <ctime>
#include <libecal/libecal.h>
#include <memory>
#include <set>

namespace eds {

namespace {

// Not waiting for a remote calendar to come online: its backend answers from what it keeps, and the
// wait would need a main loop on this thread to notice it.
constexpr guint32 kNoWait = static_cast<guint32>(-1);
// The name the registry of evolution-data-server 3.x takes on the bus.
constexpr const char* kRegistryName = "org.gnome.evolution.dataserver.Sources5";
constexpr int kBusTimeoutMs = 30000;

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

std::string utcStamp(plist::Date d) {
    const auto t = static_cast<time_t>(std::floor(dates::timeIntervalSince1970(d)));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// The zones the event names, from the calendar's own definitions.
void addZones(ECalClient* client, ICalComponent* event, ICalComponent* into, std::set<std::string>& added) {
    for (Ref<ICalProperty> p(i_cal_component_get_first_property(event, I_CAL_ANY_PROPERTY)); p;
         p.reset(i_cal_component_get_next_property(event, I_CAL_ANY_PROPERTY))) {
        Ref<ICalParameter> tzid(i_cal_property_get_first_parameter(p.get(), I_CAL_TZID_PARAMETER));
        const char* name = tzid ? i_cal_parameter_get_tzid(tzid.get()) : nullptr;
        if (!name || !added.insert(name).second)
            continue;
        ICalTimezone* zone = nullptr; // owned by the client
        GError* error = nullptr;
        if (!e_cal_client_get_timezone_sync(client, name, &zone, nullptr, &error) || !zone) {
            g_clear_error(&error);
            continue; // the system's zone database may know it by name
        }
        if (Ref<ICalComponent> definition{i_cal_timezone_get_component(zone)})
            i_cal_component_take_component(into, i_cal_component_clone(definition.get()));
    }
}

// One calendar's events in the window as one iCalendar text, or the reason it could not be read.
bool readCalendar(ESource* source, const std::string& query, std::string& text, std::string& problem) {
    GError* error = nullptr;
    Ref<EClient> client(
        e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kNoWait, nullptr, &error));
    if (!client) {
        problem = takeError(error);
        return false;
    }
    auto* cal = E_CAL_CLIENT(client.get());
    GSList* events = nullptr;
    if (!e_cal_client_get_object_list_sync(cal, query.c_str(), &events, nullptr, &error)) {
        problem = takeError(error);
        return false;
    }
    Ref<ICalComponent> calendar(i_cal_component_new_vcalendar());
    std::set<std::string> zones;
    for (GSList* e = events; e; e = e->next) {
        auto* event = static_cast<ICalComponent*>(e->data);
        addZones(cal, event, calendar.get(), zones);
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
// there is asked of the bus itself, which starts it when it is installed but not yet running.
std::string serviceProblem() {
    GError* error = nullptr;
    Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus)
        return "no session bus: " + takeError(error);
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
        g_variant_new("(su)", kRegistryName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        kBusTimeoutMs, nullptr, &error);
    if (!reply)
        return "not on the session bus: " + takeError(error);
    g_variant_unref(reply);
    return {};
}

calendar::Fetched readAll(plist::Date from, plist::Date to, const std::atomic<bool>& abort) {
    calendar::Fetched f;
    if (std::string problem = serviceProblem(); !problem.empty()) {
        f.error = std::move(problem);
        return f;
    }
    GError* error = nullptr;
    Ref<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &error));
    if (!registry) {
        f.error = "not on the session bus: " + takeError(error);
        return f;
    }
    // Every event with an occurrence in the window, its exceptions with it: the expansion is ours.
    const std::string query = "(occur-in-time-range? (make-time \"" + utcStamp(from) + "\") (make-time \"" +
                              utcStamp(to) + "\"))";
    GList* sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* s = sources; s && !abort; s = s->next) {
        auto* source = static_cast<ESource*>(s->data);
        const gchar* title = e_source_get_display_name(source);
        calendar::FetchedCalendar cal{std::string("eds ") + e_source_get_uid(source), title ? title : "", {}};
        cal.sourceName = parentName(registry.get(), source);
        std::string text;
        std::string problem;
        if (!readCalendar(source, query, text, problem)) {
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

} // namespace

calendar::Fetched EdsCalendars::fetch(plist::Date from, plist::Date to, const std::atomic<bool>& abort) {
    // Everything the clients attach to the thread's main context is released with it after reading,
    // since nothing on this worker runs that context.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    calendar::Fetched f = readAll(from, to, abort);
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return f;
}

} // namespace eds
