/*
 * Presents the calendar import and its sources to the preferences window. Most calls go straight
 * to controls_ or sources_, and the row methods copy their data into the window's own types afresh
 * on each call, so nothing is cached here. Taking a source away involves both objects: sources_
 * drops it first, then controls_ hears of it under the name it had before.
 */
#include "calendar/PreferencesCalendar.h"

#include "calendar/CalendarFetch.h"
#include "i18n/Translate.h"

namespace calendar {

namespace {

// There is no default case, so a compiler that checks enum switches can point out a kind added
// later; a value outside the enum ends as file. rowKind is the inverse and must change together
// with this.
SourceSpec::Kind specKind(preferences::PreferenceCalendar::SourceKind kind) {
    using K = preferences::PreferenceCalendar::SourceKind;
    switch (kind) {
    case K::file:
        return SourceSpec::Kind::file;
    case K::subscription:
        return SourceSpec::Kind::subscription;
    case K::caldav:
        return SourceSpec::Kind::caldav;
    }
    return SourceSpec::Kind::file;
}

preferences::PreferenceCalendar::SourceKind rowKind(SourceSpec::Kind kind) {
    using K = preferences::PreferenceCalendar::SourceKind;
    switch (kind) {
    case SourceSpec::Kind::file:
        return K::file;
    case SourceSpec::Kind::subscription:
        return K::subscription;
    case SourceSpec::Kind::caldav:
        return K::caldav;
    }
    return K::file;
}

} // namespace

void PreferencesCalendar::setImportEnabled(bool on, ShowSummary showSummary) {
    // The callback is moved on, so this object keeps no copy of it.
    controls_.setImportEnabled(on, std::move(showSummary));
}

void PreferencesCalendar::importNow(ShowSummary showSummary) {
    controls_.importNow(std::move(showSummary));
}

std::vector<PreferencesCalendar::CalendarRow> PreferencesCalendar::calendarRows() const {
    std::vector<CalendarRow> rows;
    for (const auto& row : controls_.calendarRows())
        rows.push_back({row.identifier, row.title, row.sourceName, row.read});
    return rows;
}

void PreferencesCalendar::setCalendarRead(const std::string& identifier, bool read) {
    controls_.setCalendarRead(identifier, read);
}

std::vector<PreferencesCalendar::EventRow> PreferencesCalendar::eventRows() const {
    std::vector<EventRow> rows;
    for (const auto& row : controls_.eventRows())
        rows.push_back({row.title, row.startDate});
    return rows;
}

void PreferencesCalendar::setTablesChanged(std::function<void()> handler) {
    controls_.setTablesChanged(std::move(handler));
}

std::vector<PreferencesCalendar::SourceRow> PreferencesCalendar::sources() const {
    std::vector<SourceRow> rows;
    for (const SourceSpec& described : sources_.sources()) {
        const CalendarSources::Status status = sources_.status(described.identifier);
        // The status text is picked in order: an error's text wins, then the last read, then
        // whether a first read is under way.
        std::string text = shownCalendarError(status.error);
        const auto events = static_cast<std::int64_t>(status.events);
        // timeOfDay_ may be empty, as the constructor defaults it, and calling an empty
        // std::function throws; the next branch then words the status without a time.
        if (text.empty() && status.read && timeOfDay_)
            // TRANSLATORS: a calendar's state in the Calendar tab; %1 is the time it was read ("09:30 AM")
            text = i18n::fill(i18n::trn("Read at %1, "
                                        "%n event this week",
                                        "Read at %1, %n events this week", events),
                              {timeOfDay_(*status.read)});
        else if (text.empty() && status.read)
            // TRANSLATORS: a calendar's state in the Calendar tab
            text = i18n::trn("Read, %n event this week", "Read, %n events this week", events);
        else if (text.empty())
            text = status.reading ? i18n::tr("Reading…") : i18n::tr("Not read yet");
        // The row carries both the stored error and the text made for display, so the two can
        // differ.
        rows.push_back({described.identifier, rowKind(described.kind), described.location, described.user,
                        status.error, text});
    }
    return rows;
}

void PreferencesCalendar::setDesktopCalendarsEnabled(bool on) {
    // The identifier and name are taken before the switch, while the service can still be looked
    // up; sourceRemoved needs both afterwards.
    const std::string id = sources_.desktopServiceIdentifier();
    const std::string name = id.empty() ? std::string() : sources_.sourceName(id);
    sources_.setDesktopServiceEnabled(on);
    // Turning the service on removes nothing, and without an identifier there is no source to
    // report.
    if (!on && !id.empty())
        controls_.sourceRemoved(id, name);
}

std::string PreferencesCalendar::addSource(SourceKind kind, const std::string& location,
                                           const std::string& user) {
    return sources_.addSource({specKind(kind), "", location, user});
}

void PreferencesCalendar::removeSource(const std::string& identifier) {
    // The name has to be read before removeSource, because the source can't be relied on to have
    // one afterwards.
    const std::string name = sources_.sourceName(identifier);
    sources_.removeSource(identifier);
    // Told last, so controls_ acts when the source is already gone from sources_.
    controls_.sourceRemoved(identifier, name);
}

} // namespace calendar
