#include "calendar/IcalEvents.h"

#include "dates/Locality.h"
#include "dates/PlainDate.h"

#include <algorithm>
#include <libical/ical.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace calendar {

namespace {

// Bounds on what one event may cost: occurrences in the window, and steps of its rule to get there.
constexpr int kMaxOccurrences = 1000;
constexpr int kMaxSteps = 200000;

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

struct Context {
    plist::Date start;
    plist::Date end;
    icaltimezone* local;
    const std::string& calendarId;
    std::vector<services::CalendarEvent>& out;
};

plist::Date fromUnix(double seconds) {
    return dates::dateWithTimeIntervalSince1970(seconds);
}

// A start as an instant: all-day and floating times in the user's zone, others in their own.
plist::Date instantOf(icaltimetype t, icaltimezone* local) {
    if (t.is_date) {
        t.is_date = 0;
        t.hour = t.minute = t.second = 0;
        return fromUnix(static_cast<double>(icaltime_as_timet_with_zone(t, local)));
    }
    if (icaltime_is_utc(t))
        return fromUnix(static_cast<double>(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone())));
    const icaltimezone* zone = t.zone ? t.zone : local;
    return fromUnix(static_cast<double>(icaltime_as_timet_with_zone(t, const_cast<icaltimezone*>(zone))));
}

// A time whose TZID named no VTIMEZONE of the file: the system's zone of that name.
icaltimetype withZone(icaltimetype t, icalproperty* p) {
    if (t.zone || t.is_date || icaltime_is_utc(t) || !p)
        return t;
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
        if (const char* name = icalparameter_get_tzid(tzid))
            if (icaltimezone* zone = icaltimezone_get_builtin_timezone(name))
                t.zone = zone;
    return t;
}

std::string text(icalcomponent* c, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    const char* value = p ? icalproperty_get_value_as_string(p) : nullptr;
    if (!p || !value)
        return {};
    // Text values come back escaped for the wire; their own accessor gives the plain text.
    if (kind == ICAL_SUMMARY_PROPERTY)
        value = icalproperty_get_summary(p);
    else if (kind == ICAL_DESCRIPTION_PROPERTY)
        value = icalproperty_get_description(p);
    else if (kind == ICAL_UID_PROPERTY)
        value = icalproperty_get_uid(p);
    return value ? value : "";
}

std::optional<plist::Date> creation(icalcomponent* c, icaltimezone* local) {
    for (auto kind : {ICAL_CREATED_PROPERTY, ICAL_DTSTAMP_PROPERTY})
        if (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
            const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
            if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t))
                return instantOf(withZone(t, p), local);
        }
    return std::nullopt;
}

std::string recurrenceText(plist::Date instant) {
    const auto t = icaltime_from_timet_with_zone(static_cast<time_t>(dates::timeIntervalSince1970(instant)),
                                                 0, icaltimezone_get_utc_timezone());
    return icaltime_as_ical_string(t);
}

bool cancelled(icalcomponent* c) {
    return icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
}

void add(Context& ctx, icalcomponent* c, plist::Date when, const std::string& identifier) {
    if (when < ctx.start || !(when < ctx.end))
        return;
    services::CalendarEvent e;
    e.title = text(c, ICAL_SUMMARY_PROPERTY);
    std::string notes = text(c, ICAL_DESCRIPTION_PROPERTY);
    if (!notes.empty())
        e.notes = std::move(notes);
    e.startDate = when;
    e.creationDate = creation(c, ctx.local);
    e.eventIdentifier = identifier;
    e.calendarIdentifier = ctx.calendarId;
    ctx.out.push_back(std::move(e));
}

// The occurrences of a recurring event's rules and dates; those an override replaces are left to it.
void expand(Context& ctx, icalcomponent* c, const std::string& uid, icaltimetype dtstart,
            const std::set<plist::Date>& overridden) {
    std::set<plist::Date> instants;
    const plist::Date first = instantOf(dtstart, ctx.local);
    instants.insert(first);
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
        if (!it)
            continue;
        int steps = 0;
        int taken = 0;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && steps < kMaxSteps;
             t = icalrecur_iterator_next(it), ++steps) {
            t.zone = dtstart.zone;
            const plist::Date when = instantOf(t, ctx.local);
            if (!(when < ctx.end))
                break;
            if (when >= ctx.start && ++taken <= kMaxOccurrences)
                instants.insert(when);
        }
        icalrecur_iterator_free(it);
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (!icaltime_is_null_time(t))
            instants.insert(instantOf(withZone(t, p), ctx.local));
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY))
        instants.erase(instantOf(withZone(icalproperty_get_exdate(p), p), ctx.local));
    int taken = 0;
    for (const plist::Date& when : instants)
        if (!overridden.contains(when) && when >= ctx.start && taken++ < kMaxOccurrences)
            add(ctx, c, when, uid + "/" + recurrenceText(when));
}

bool recurs(icalcomponent* c) {
    return icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) ||
           icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
}

icaltimezone* localZone(const std::string& id) {
    const std::string name = id.empty() ? dates::userTimeZoneId() : id;
    icaltimezone* zone = icaltimezone_get_builtin_timezone(name.c_str());
    return zone ? zone : icaltimezone_get_utc_timezone();
}

} // namespace

IcalEvents icalEventsBetween(std::string_view input, plist::Date start, plist::Date end,
                             const std::string& calendarIdentifier, const std::string& localZoneId) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { icalerror_set_errors_are_fatal(0); });
    IcalEvents result;
    if (input.size() > kMaxIcalBytes) {
        result.error = "larger than " + std::to_string(kMaxIcalBytes >> 20) + " MB";
        return result;
    }
    const std::string text(input); // the parser reads up to a terminating zero
    std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(text.c_str()));
    if (!root) {
        result.error = "not an iCalendar text";
        return result;
    }
    icalcomponent* calendar = root.get();
    if (icalcomponent_isa(calendar) != ICAL_VCALENDAR_COMPONENT) {
        calendar = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
        if (!calendar && icalcomponent_isa(root.get()) != ICAL_XROOT_COMPONENT) {
            result.error = "no calendar in the text";
            return result;
        }
        if (!calendar)
            calendar = root.get();
    }
    if (icalproperty* name = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); name) {
        for (icalproperty* p = name; p; p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY))
            if (const char* n = icalproperty_get_x_name(p); n && std::string_view(n) == "X-WR-CALNAME")
                if (const char* v = icalproperty_get_x(p))
                    result.calendarName = v;
    }
    icaltimezone* local = localZone(localZoneId);
    Context ctx{start, end, local, calendarIdentifier, result.events};

    // Overrides first: each replaces one occurrence of its event.
    std::map<std::string, std::set<plist::Date>> overridden;
    std::vector<icalcomponent*> masters;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        const std::string uid = ::calendar::text(c, ICAL_UID_PROPERTY);
        icalproperty* dtstartProperty = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (uid.empty() || !dtstartProperty)
            continue; // not an event anyone could recognise again
        icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        if (!rid) {
            masters.push_back(c);
            continue;
        }
        const plist::Date original = instantOf(withZone(icalproperty_get_recurrenceid(rid), rid), local);
        overridden[uid].insert(original);
        if (!cancelled(c))
            add(ctx, c, instantOf(withZone(icalcomponent_get_dtstart(c), dtstartProperty), local),
                uid + "/" + recurrenceText(original));
    }
    static const std::set<plist::Date> none;
    for (icalcomponent* c : masters) {
        if (cancelled(c))
            continue;
        const std::string uid = ::calendar::text(c, ICAL_UID_PROPERTY);
        const icaltimetype dtstart = withZone(icalcomponent_get_dtstart(c),
                                              icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY));
        if (icaltime_is_null_time(dtstart) || !icaltime_is_valid_time(dtstart))
            continue;
        if (recurs(c)) {
            const auto it = overridden.find(uid);
            expand(ctx, c, uid, dtstart, it == overridden.end() ? none : it->second);
        } else {
            add(ctx, c, instantOf(dtstart, local), uid);
        }
    }
    std::stable_sort(result.events.begin(), result.events.end(),
                     [](const auto& a, const auto& b) { return a.startDate < b.startDate; });
    return result;
}

} // namespace calendar
