/*
 * Turns iCalendar text into the event occurrences that start within a time window, sorted by
 * start. The text is first cut into byte ranges by a line scan, with the components of one UID
 * grouped together. Each group is then parsed, read and freed before the next, so memory holds one
 * event's components at a time beside the time zones. Zones must be in the shared root before any
 * event is read, because times look up their TZID there. Overrides of a series are collected
 * before its rules are expanded, and every time becomes an instant before it is compared.
 */
#include "calendar/IcalEvents.h"

#include "dates/Locality.h"
#include "dates/PlainDate.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <cctype>
#include <libical/ical.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace calendar {

namespace {

// Bounds on what one event may cost: occurrences in the window, and steps of its rule to get there.
constexpr int kMaxOccurrences = 1000;
// Steps count from the series' start, not the window's: a rule that repeats every minute gets
// about 138 days past its start (200000 / 1440) before this ends it.
constexpr int kMaxSteps = 200000;

// Freeing a component frees its children too, so one that is handed to a parent must be released
// from its Component first.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// What the readers of one text share. The references and the root belong to icalEventsBetween and
// must outlive the context; zones found in the root are pointers into it.
struct Context {
    plist::Date start;
    plist::Date end;
    icaltimezone* local;
    icalcomponent* root; // holds the text's VTIMEZONEs, and the event being read
    const std::string& calendarId;
    std::vector<services::CalendarEvent>& out;
};

plist::Date fromUnix(double seconds) {
    return dates::dateWithTimeIntervalSince1970(seconds);
}

// Days from 1970-01-01 in the Gregorian calendar. The year is shifted to begin in March, so a leap
// day comes last and month lengths follow one formula; 400 years are 146097 days. For 1970-01-01:
// y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// A wall time's fields counted as if they were UTC.
long long wallSeconds(const icaltimetype& t) {
    return daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
           t.hour * 3600LL + t.minute * 60LL + t.second;
}

// The zone's offset in seconds, positive to the east, at an instant and not at a wall time.
// libical wants a place for the daylight flag, which is not used here.
int offsetAt(icaltimezone* zone, long long unix) {
    icaltimetype u =
        icaltime_from_timet_with_zone(static_cast<time_t>(unix), 0, icaltimezone_get_utc_timezone());
    int daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(zone, &u, &daylight);
}

// A wall time of a zone as an instant. Around a clock change the offsets of a day before and a day after
// are the candidates: a time both fit is repeated and its first occurrence counts; a time neither fits
// was skipped and takes the offset from before the change, so it moves forward (RFC 5545, 3.3.5).
long long instantInZone(const icaltimetype& t, icaltimezone* zone) {
    const long long wall = wallSeconds(t);
    if (!zone || zone == icaltimezone_get_utc_timezone())
        return wall;
    // The wall time read as UTC is off from the true instant by less than a day, so a day to each
    // side lies before and after a change near it.
    const int before = offsetAt(zone, wall - 86400);
    const int after = offsetAt(zone, wall + 86400);
    const long long early = wall - before;
    const long long late = wall - after;
    // A candidate fits when the zone really has, at that instant, the offset used to compute it.
    // New York, 2024-11-03 01:30: offsets -4 h and -5 h give 05:30 and 06:30 UTC, both fit, and
    // 05:30 is taken.
    const bool earlyFits = offsetAt(zone, early) == before;
    const bool lateFits = offsetAt(zone, late) == after;
    if (earlyFits && lateFits)
        return std::min(early, late);
    if (lateFits)
        return late;
    // Also reached when neither fits. New York, 2024-03-10 02:30: the offset before is -5 h, which
    // gives 07:30 UTC, shown there as 03:30.
    return early;
}

// A start as an instant: all-day and floating times in the user's zone, others in their own.
plist::Date instantOf(icaltimetype t, icaltimezone* local) {
    // An all-day start is midnight in the user's zone, whatever zone the value carries; the copy
    // is changed, not the caller's time.
    if (t.is_date) {
        t.is_date = 0;
        t.hour = t.minute = t.second = 0;
        return fromUnix(static_cast<double>(instantInZone(t, local)));
    }
    if (icaltime_is_utc(t))
        return fromUnix(static_cast<double>(wallSeconds(t)));
    // A null zone marks a floating time. The cast is needed because the offset lookup takes a
    // non-const zone.
    return fromUnix(
        static_cast<double>(instantInZone(t, t.zone ? const_cast<icaltimezone*>(t.zone) : local)));
}

// The zone a time's own TZID names: a VTIMEZONE of the text (Outlook's "W. Europe Standard Time"
// included), else the system's zone of that name; floating without one.
icaltimetype zoned(icaltimetype t, icalproperty* p, icalcomponent* root) {
    if (t.is_date || icaltime_is_utc(t) || !p)
        return t;
    // Cleared first, so that a time whose TZID is absent or unknown ends up floating and is read
    // in the user's zone.
    t.zone = nullptr;
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
        if (const char* name = icalparameter_get_tzid(tzid)) {
            // The text's own definition goes before the system's, since a calendar may define a
            // zone under any name, with its own rules.
            icaltimezone* zone = icalcomponent_get_timezone(root, name);
            if (!zone)
                zone = icaltimezone_get_builtin_timezone(name);
            // Last try: identifiers in libical's own prefixed form instead of a plain zone name.
            if (!zone)
                zone = icaltimezone_get_builtin_timezone_from_tzid(name);
            t.zone = zone;
        }
    return t;
}

// The first property of the kind as a string, "" when there is none, so callers treat absent and
// empty alike. The result is a copy, as the pointers stay libical's.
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

// CREATED is preferred; when it is absent, null or invalid the loop goes on to DTSTAMP, and
// without a usable one of either there is no date.
std::optional<plist::Date> creation(Context& ctx, icalcomponent* c) {
    for (auto kind : {ICAL_CREATED_PROPERTY, ICAL_DTSTAMP_PROPERTY})
        if (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
            const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
            if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t))
                return instantOf(zoned(t, p, ctx.root), ctx.local);
        }
    return std::nullopt;
}

// The instant in UTC, such as 20240310T073000Z. Series and overrides both build identifiers with
// it, so an occurrence's identifier does not depend on the zone its time was written in.
std::string recurrenceText(plist::Date instant) {
    const auto t = icaltime_from_timet_with_zone(static_cast<time_t>(dates::timeIntervalSince1970(instant)),
                                                 0, icaltimezone_get_utc_timezone());
    return icaltime_as_ical_string(t);
}

// An event without a STATUS does not count as cancelled.
bool cancelled(icalcomponent* c) {
    return icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
}

void add(Context& ctx, icalcomponent* c, plist::Date when, const std::string& identifier) {
    // The window is half open and looks at starts alone: an event at ctx.end is left out, and so
    // is one that began before ctx.start and still runs.
    if (when < ctx.start || !(when < ctx.end))
        return;
    services::CalendarEvent e;
    e.title = text(c, ICAL_SUMMARY_PROPERTY);
    std::string notes = text(c, ICAL_DESCRIPTION_PROPERTY);
    if (!notes.empty())
        e.notes = std::move(notes);
    e.startDate = when;
    e.creationDate = creation(ctx, c);
    e.eventIdentifier = identifier;
    e.calendarIdentifier = ctx.calendarId;
    ctx.out.push_back(std::move(e));
}

// A null time when there is no DTSTART; callers check for it before making an instant.
icaltimetype startOf(Context& ctx, icalcomponent* c) {
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    return p ? zoned(icalproperty_get_dtstart(p), p, ctx.root) : icaltime_null_time();
}

// The occurrences of a recurring event's rules and dates; those an override replaces are left to it.
void expand(Context& ctx, icalcomponent* c, const std::string& uid, icaltimetype dtstart,
            const std::set<plist::Date>& overridden) {
    // A set, so an instant given by DTSTART, a rule and an RDATE counts once, and the final pass
    // meets them in time order.
    std::set<plist::Date> instants;
    const plist::Date first = instantOf(dtstart, ctx.local);
    instants.insert(first);
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        // The rule steps through wall times alone, and each is made an instant here: libical's own
        // zone handling keeps the hour a clock change moved for the days after it.
        icaltimetype wall = dtstart;
        wall.zone = nullptr;
        // The iterator compares wall times, so a UTC end must become the series' wall time. A
        // daily 09:00 in Tokyo with UNTIL=20240315T000000Z ends at 09:00 on 15 March; compared as
        // 00:00 it would lose that last day.
        if (!icaltime_is_null_time(rule.until) && icaltime_is_utc(rule.until) && dtstart.zone &&
            !dtstart.is_date) {
            rule.until = icaltime_convert_to_zone(rule.until, const_cast<icaltimezone*>(dtstart.zone));
            rule.until.zone = nullptr;
        }
        icalrecur_iterator* it = icalrecur_iterator_new(rule, wall);
        // A rule libical cannot iterate is skipped; the start, other rules and RDATEs still count.
        if (!it)
            continue;
        int steps = 0;
        int taken = 0;
        // A null time means the rule itself has ended, by COUNT or UNTIL.
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && steps < kMaxSteps;
             t = icalrecur_iterator_next(it), ++steps) {
            // The zone taken off for the iteration is put back, so each wall time is converted
            // with the offset of its own day.
            t.zone = dtstart.zone;
            const plist::Date when = instantOf(t, ctx.local);
            // Occurrences come in ascending order, so the first one at or past the window's end
            // finishes the rule; endless rules stop here.
            if (!(when < ctx.end))
                break;
            // Occurrences before the window cost steps but do not use up the allowance, which is
            // counted for each rule separately.
            if (when >= ctx.start && ++taken <= kMaxOccurrences)
                instants.insert(when);
        }
        // Freed by hand, so the loop above may leave by break but must not return.
        icalrecur_iterator_free(it);
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        // An RDATE is either a time or a period; of a period only the start is used.
        icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (!icaltime_is_null_time(t))
            instants.insert(instantOf(zoned(t, p, ctx.root), ctx.local));
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        // Exclusions come after all rules and dates, so they can remove any of them, DTSTART
        // included. An EXDATE's zone may differ from the series', as instants are compared.
        icaltimetype ex = zoned(icalproperty_get_exdate(p), p, ctx.root);
        if (ex.is_date && !dtstart.is_date) {
            // A date excludes the occurrence of that day at the series' own time.
            ex.is_date = 0;
            ex.hour = dtstart.hour;
            ex.minute = dtstart.minute;
            ex.second = dtstart.second;
            ex.zone = dtstart.zone;
        }
        instants.erase(instantOf(ex, ctx.local));
    }
    // The bound again, now over all rules and dates together: two rules may have put in 1000 each,
    // and the earliest 1000 remain. Overridden instants and those before the window are tested
    // first and so are not counted.
    int taken = 0;
    for (const plist::Date& when : instants)
        if (!overridden.contains(when) && when >= ctx.start && taken++ < kMaxOccurrences)
            add(ctx, c, when, uid + "/" + recurrenceText(when));
}

// Decides the identifier's form too: a recurring event's occurrences get "uid/instant", a single
// event the bare UID.
bool recurs(icalcomponent* c) {
    return icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) ||
           icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
}

// An empty id means the user's zone, and a name libical does not know gives UTC, so Context::local
// is not null. Built-in zones belong to libical and are not freed here.
icaltimezone* localZone(const std::string& id) {
    const std::string name = id.empty() ? dates::userTimeZoneId() : id;
    icaltimezone* zone = icaltimezone_get_builtin_timezone(name.c_str());
    return zone ? zone : icaltimezone_get_utc_timezone();
}

// One event's components (its series and overrides), read together inside the root.
void readEvent(Context& ctx, const std::vector<icalcomponent*>& parts) {
    std::set<plist::Date> overridden;
    std::vector<icalcomponent*> masters;
    // First pass: overrides are noted and masters set aside, since an override may stand before
    // its series in the text.
    for (icalcomponent* c : parts) {
        const std::string uid = text(c, ICAL_UID_PROPERTY);
        icalproperty* dtstartProperty = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (uid.empty() || !dtstartProperty)
            continue; // not an event anyone could recognise again
        icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        if (!rid) {
            masters.push_back(c);
            continue;
        }
        const plist::Date original =
            instantOf(zoned(icalproperty_get_recurrenceid(rid), rid, ctx.root), ctx.local);
        // Noted before the cancelled check, so a cancelled override still takes its occurrence out
        // of the series.
        overridden.insert(original);
        const icaltimetype start = startOf(ctx, c);
        // The identifier carries the original instant, not the new one: an occurrence moved from
        // 09:00 to 11:00 UTC keeps the identifier ending in T090000Z.
        if (!cancelled(c) && !icaltime_is_null_time(start) && icaltime_is_valid_time(start))
            add(ctx, c, instantOf(start, ctx.local), uid + "/" + recurrenceText(original));
    }
    for (icalcomponent* c : masters) {
        // A cancelled series gives nothing itself; overrides added above stay.
        if (cancelled(c))
            continue;
        const std::string uid = text(c, ICAL_UID_PROPERTY);
        const icaltimetype dtstart = startOf(ctx, c);
        if (icaltime_is_null_time(dtstart) || !icaltime_is_valid_time(dtstart))
            continue;
        if (recurs(c))
            expand(ctx, c, uid, dtstart, overridden);
        else
            add(ctx, c, instantOf(dtstart, ctx.local), uid);
    }
}

// The text cut into its components without parsing them: what one event costs to parse is then that
// event alone.
struct Line {
    std::string_view text; // without its line end
    std::size_t begin;     // offset of the line
    std::size_t end;       // offset after its line end
};

// Only s is raised to upper case, so the prefix must be given in capitals.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

std::string upperTrimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Pairs are begin and end offsets, the end exclusive, into the very text given to layOut.
struct Layout {
    std::vector<std::pair<std::size_t, std::size_t>> zones;
    // Each event's components by UID, in the order the UIDs first appear.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> events;
    std::vector<std::string> header; // the calendar's own properties, unfolded
    bool calendar = false;
    bool complete = true;
};

// The value of a property line ("NAME;PARAMS:value"), unfolded already.
std::string_view valueOf(std::string_view line) {
    // A colon inside a quoted parameter does not end the name part: X;A="b:c":d gives d. Without
    // an unquoted colon the value is empty.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return line.substr(i + 1);
    }
    return {};
}

// Scans line by line with a stack of open components. A stack of one means directly inside the
// calendar, and of two, directly inside one of its components.
Layout layOut(std::string_view text) {
    Layout layout;
    std::unordered_map<std::string, std::size_t> byUid;
    std::vector<std::string> depth; // components open, outermost first
    std::size_t componentBegin = 0;
    std::string uid;
    std::string* unfolding = nullptr; // the logical line that continuation lines extend
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view line = text.substr(pos, (nl == std::string_view::npos ? text.size() : nl) - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t begin = pos;
        pos = next;
        // A continuation line extends the header or UID line being gathered, less its first
        // character. Others are passed over, as their bytes lie within the component's range
        // anyway.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (unfolding)
                unfolding->append(line.substr(1));
            continue;
        }
        // Cleared at each new logical line, before the header can grow: growth may move its
        // strings and leave this pointer dangling.
        unfolding = nullptr;
        if (startsWithNoCase(line, "BEGIN:")) {
            const std::string name = upperTrimmed(line.substr(6));
            if (depth.empty() && name != "VCALENDAR")
                continue; // outside any calendar
            // Set only for the calendar's direct children, so an alarm nested in an event does not
            // move the event's beginning.
            if (depth.size() == 1)
                componentBegin = begin;
            // Without this an event lacking a UID would be filed under the one before it.
            if (depth.size() == 1 && name == "VEVENT")
                uid.clear();
            depth.push_back(name);
            if (name == "VCALENDAR" && depth.size() == 1)
                layout.calendar = true;
            continue;
        }
        if (startsWithNoCase(line, "END:")) {
            const std::string name = upperTrimmed(line.substr(4));
            if (depth.empty())
                continue;
            if (depth.back() != name) {
                layout.complete = false; // components that do not nest are a cut or broken text
                return layout;
            }
            depth.pop_back();
            if (depth.size() == 1 && name == "VTIMEZONE")
                layout.zones.emplace_back(componentBegin, next);
            if (depth.size() == 1 && name == "VEVENT" && !uid.empty()) {
                // A known UID gives back its existing group, so a series and its overrides come
                // together however far apart they stand.
                auto [it, added] = byUid.emplace(uid, layout.events.size());
                if (added)
                    layout.events.emplace_back();
                layout.events[it->second].emplace_back(componentBegin, next);
            }
            continue;
        }
        if (depth.size() == 1) {
            layout.header.emplace_back(line);
            unfolding = &layout.header.back();
        } else if (depth.size() == 2 && depth.back() == "VEVENT" && startsWithNoCase(line, "UID") &&
                   line.size() > 3 && (line[3] == ':' || line[3] == ';')) {
            // The whole unfolded line serves as grouping key; the UID itself is read later from
            // the parsed component. The depth test keeps out a UID that belongs to a nested
            // component.
            uid = std::string(line);
            unfolding = &uid;
        }
    }
    // Something still open at the end means the text stopped early, as in a broken-off download.
    if (!depth.empty())
        layout.complete = false;
    return layout;
}

std::string unescaped(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // An escaped n or N becomes a line break, any other escaped character itself, so a\,b
        // gives a,b. A lone backslash at the very end is kept.
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char n = v[++i];
            out += n == 'n' || n == 'N' ? '\n' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

void readHeader(const Layout& layout, IcalEvents& result) {
    for (const std::string& line : layout.header) {
        const std::string_view value = valueOf(line);
        // The check of the 13th character makes sure the property's name ends there and is not
        // merely the beginning of a longer one.
        if (startsWithNoCase(line, "X-WR-CALNAME") &&
            (line.size() > 12 && (line[12] == ':' || line[12] == ';'))) {
            result.calendarName = unescaped(value);
        } else if (startsWithNoCase(line, "REFRESH-INTERVAL") || startsWithNoCase(line, "X-PUBLISHED-TTL")) {
            const std::string v(value);
            const icaldurationtype d = icaldurationtype_from_string(v.c_str());
            // Unreadable, zero and negative intervals are ignored.
            if (icaldurationtype_is_bad_duration(d) || icaldurationtype_is_null_duration(d) || d.is_neg)
                continue;
            const double seconds = icaldurationtype_as_int(d);
            // The shortest interval wins: PT1H and PT30M together give 1800 seconds. No lower
            // bound is applied here.
            if (seconds > 0 && (!result.refreshSeconds || seconds < *result.refreshSeconds))
                result.refreshSeconds = seconds;
        }
    }
}

// May come back null or hold another kind of component than expected, so callers check both before
// using it.
Component parsePart(std::string_view text) {
    const std::string copy(text); // the parser reads up to a terminating zero
    return Component(icalparser_parse_string(copy.c_str()));
}

} // namespace

IcalEvents icalEventsBetween(std::string_view input, plist::Date start, plist::Date end,
                             const std::string& calendarIdentifier, const std::string& localZoneId) {
    static std::once_flag quiet;
    // The setting is global to libical and malformed input could otherwise abort the process; it
    // is made once, even when several threads arrive together.
    std::call_once(quiet, [] { icalerror_set_errors_are_fatal(0); });
    IcalEvents result;
    if (input.size() > kMaxIcalBytes) {
        result.error = "larger than " + std::to_string(kMaxIcalBytes >> 20) + " MB";
        return result;
    }
    const Layout layout = layOut(input);
    if (!layout.calendar) {
        result.error = i18n::noop("not a calendar");
        return result;
    }
    // A cut text gives an error and no events, so that a partial list does not pass for the whole
    // calendar.
    if (!layout.complete) {
        result.error = i18n::noop("the calendar text is cut short or broken");
        return result;
    }
    readHeader(layout, result);
    Component root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    // Parts that are not a VTIMEZONE are dropped; release() hands each good one to the root, which
    // frees it.
    for (const auto& [b, e] : layout.zones)
        if (Component zone = parsePart(input.substr(b, e - b));
            zone && icalcomponent_isa(zone.get()) == ICAL_VTIMEZONE_COMPONENT)
            icalcomponent_add_component(root.get(), zone.release());
    Context ctx{start, end, localZone(localZoneId), root.get(), calendarIdentifier, result.events};
    for (const auto& parts : layout.events) {
        std::vector<icalcomponent*> added;
        for (const auto& [b, e] : parts) {
            Component c = parsePart(input.substr(b, e - b));
            if (c && icalcomponent_isa(c.get()) == ICAL_VEVENT_COMPONENT) {
                // The raw pointer is kept before release() empties c; from the next line on the
                // root owns the component.
                added.push_back(c.get());
                icalcomponent_add_component(root.get(), c.release());
            }
        }
        readEvent(ctx, added);
        // Taking a component out makes it ours to free again. Afterwards the root holds just the
        // zones, ready for the next event.
        for (icalcomponent* c : added) {
            icalcomponent_remove_component(root.get(), c);
            icalcomponent_free(c);
        }
    }
    // Stable, so events with equal starts keep the order in which they were read.
    std::stable_sort(result.events.begin(), result.events.end(),
                     [](const auto& a, const auto& b) { return a.startDate < b.startDate; });
    return result;
}

} // namespace calendar
