/*
 * Turns the coming week's calendar events into reminders and keeps the two in step. A refresh asks
 * the store for a window of seven days, receive() merges the answer into sources_, and applyTo()
 * then matches those events to queue entries by the UID stored in each entry: it updates, appends
 * and finally removes. The time of that run is stored per source, and edited() compares it with an
 * entry's modification time to tell the user's changes from the import's own. bind() has to come
 * before any import can write, and mayRead() puts the question about access before events are
 * applied.
 */
#include "calendar/CalendarImport.h"

#include "calendar/CalendarFetch.h"
#include "dates/CalendarArithmetic.h"
#include "dates/DateFormatting.h"
#include "dates/UserFormats.h"
#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Scheduler.h"
#include "store/QueueHost.h"
#include "store/ReminderQueue.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

namespace calendar {

namespace {

// Our own settings beside the stored "iCalCalendars" list, which keeps its meaning untouched: whether
// the user let Dorvane read the calendars found (absent until asked), and the calendars switched
// on or off one by one since.
constexpr const char* kAccessKey = "calendarAccessGranted";
// A dictionary from calendar identifier to a boolean; a calendar without an entry follows the
// general answer under kAccessKey.
constexpr const char* kReadKey = "calendarsRead";
// Decides whether a refresh may import by itself; importNow() runs without looking at it.
constexpr const char* kImportKey = "importEventsFromCalendar";

void logEvent(services::Log& log, const char* what, const services::CalendarEvent& e) {
    // The entry as a dictionary would describe itself; free text stays on one line.
    std::string line = std::string(what) + "{title = \"" + e.title + "\"; startDate = \"" +
                       dateDescription(e.startDate) + "\"; eventIdentifier = \"" + e.eventIdentifier + "\";}";
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    log.line(line);
}

} // namespace

CalendarImport::CalendarImport(CalendarImportServices services) : s_(std::move(services)) {}

// The change handler and the guarded answers capture this, so both are cut off here; one arriving
// later would work on a destroyed object.
CalendarImport::~CalendarImport() {
    owner_.revoke();
    s_.store.setChangeHandler({});
}

// Both pointers are borrowed and must outlive their use here. They are set together, which is why
// the other methods test queue_ alone before using host_ as well.
void CalendarImport::bind(store::ReminderQueue& queue, store::QueueHost& host) {
    queue_ = &queue;
    host_ = &host;
}

// The first reading is asked without a continuation, so by itself it only fills sources_. It
// imports when importCalendarEvents() was called while it was still under way.
void CalendarImport::start() {
    s_.store.setChangeHandler([this] { refreshAndApply(false); });
    refreshEventArray(false, {});
}

// The window runs from now to seven days ahead. The answer comes through a callback, and then runs
// after receive(), so it sees the new sources_.
void CalendarImport::refreshEventArray(bool reload, Then then) {
    const plist::Date start = s_.clock.now();
    plist::Date end = start;
    try {
        // Seven calendar days in the user's locality, which over a change to or from daylight
        // saving time can differ by an hour from the fallback's flat 7 * 86400 = 604800 seconds.
        end = dates::dateByIncrementingYears(start, 0, 0, 7, 0, 0, 0, s_.locality);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        end.secondsSince2001 += 7 * 86400.0;
    }
    // end travels with the callback, so windowEnd_ matches the window that was asked for and not
    // the moment the answer arrives.
    s_.store.fetchEvents(
        start, end, reload,
        owner_.guard([this, end, then = std::move(then)](std::vector<services::SourceEvents> answer) {
            receive(std::move(answer), end);
            if (then)
                then();
        }));
}

// Builds the new list beside the old one, because sources_ is still needed as the earlier reading
// while the answer is merged. A source missing from the answer drops out of the list.
void CalendarImport::receive(std::vector<services::SourceEvents> answer, plist::Date end) {
    refreshed_ = true;
    windowEnd_ = end;
    const plist::Date now = s_.clock.now();
    std::vector<services::SourceEvents> list;
    for (auto& source : answer) {
        // Events already started are skipped; the calendars switched off are kept apart, so that their
        // reminders do not count as gone.
        std::erase_if(source.events, [&](const services::CalendarEvent& e) { return e.startDate < now; });
        const auto before = std::find_if(sources_.begin(), sources_.end(),
                                         [&](const auto& s) { return s.identifier == source.identifier; });
        // An incomplete source that still gave events and no error is taken as it is. With no
        // earlier reading to fall back on, a failed source is taken too, so that its error reaches
        // the summary.
        if (!source.complete && (source.events.empty() || !source.error.empty()) &&
            before != sources_.end()) {
            // A reading that failed keeps what the source gave before.
            services::SourceEvents kept = *before;
            // The old events come back marked incomplete and with the new error: applyTo() then
            // removes no reminders on their account, and withProblems() can name the source.
            kept.complete = false;
            kept.error = source.error;
            // Time has passed since the earlier reading, so events that began in between are
            // dropped from it as well.
            std::erase_if(kept.events, [&](const services::CalendarEvent& e) { return e.startDate < now; });
            list.push_back(std::move(kept));
            continue;
        }
        list.push_back(std::move(source));
    }
    sources_ = std::move(list);
    // The flag is cleared before the import runs, so a request made before the first reading is
    // served once.
    if (std::exchange(importAfterFirst_, false))
        importCalendarEvents();
}

// Filters at the time of asking, as sources_ also holds the events of calendars switched off. The
// stable sort leaves events with the same start in the order of their sources.
std::vector<services::CalendarEvent> CalendarImport::eventList() const {
    std::vector<services::CalendarEvent> all;
    for (const auto& source : sources_)
        for (const auto& e : source.events)
            if (calendarRead(e.calendarIdentifier))
                all.push_back(e);
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.startDate < b.startDate; });
    return all;
}

// Before the first reading there is nothing to apply, so the request is only noted and receive()
// takes it up.
void CalendarImport::importCalendarEvents() {
    if (!refreshed_) {
        importAfterFirst_ = true;
        return;
    }
    if (!mayRead())
        return;
    applyEventList();
}

// The daily timer: every source is asked again (an account answers from its change tag when nothing
// changed), and the window moves on by a day.
void CalendarImport::storeChanged() {
    refreshAndApply(true);
}

// mayRead() comes second in the condition, so nobody is asked about access while the import is
// off. The tables are told in either case, since the events shown may have changed.
void CalendarImport::refreshAndApply(bool reload) {
    refreshEventArray(reload, [this] {
        if (s_.prefs.boolValue(kImportKey) && mayRead())
            applyEventList();
        tellTables();
        s_.log.line("Dorvane updated from Calendar.");
    });
}

// Returns the summary for the user, also when nothing could be done or applyTo() threw; the counts
// are then those reached so far.
std::string CalendarImport::applyEventList() {
    ImportCounts counts;
    const bool events =
        std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return !s.events.empty(); });
    const bool complete =
        std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return s.complete; });
    // A complete source without events still has to go through applyTo(), because its emptiness is
    // what shows that earlier reminders have lost their events. Only when no source has events or
    // is complete is there nothing to learn.
    if (!queue_ || (!events && !complete))
        return withProblems(importSummary(counts));
    try {
        applyTo(*queue_, counts);
        // Saved after every run over events, and after one that only removed.
        if (events || counts.removed) {
            host_->saveDefaults();
            host_->setDataModificationDate();
        }
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
    return withProblems(importSummary(counts));
}

// The sources that could not be read are named between the summary's two paragraphs, so its counts stay
// its last line.
std::string CalendarImport::withProblems(std::string summary) const {
    std::string problems;
    for (const auto& source : sources_) {
        // An error takes precedence over the count of events left out, so a source gets one line
        // at most.
        if (!source.error.empty())
            // TRANSLATORS: in the import's summary; %1 is a calendar's name, %2 why it could not be read
            problems += i18n::fill(i18n::tr("%1 could not be read: %2."),
                                   {source.name, shownCalendarError(source.error)}) +
                        "\n";
        else if (source.dropped)
            problems += i18n::fill(
                            // TRANSLATORS: in the import's summary; %1 is a calendar's name
                            i18n::trn("%1 has more events "
                                      "this week than Dorvane imports; %n was left out.",
                                      "%1 has more events this week than Dorvane imports; %n were left out.",
                                      static_cast<std::int64_t>(source.dropped)),
                            {source.name}) +
                        "\n";
    }
    if (problems.empty())
        return summary;
    // The last blank line is where the counts begin. With the summary "A\n\nB" the break is found
    // at 1 and the problems go in at 3, giving "A\n\n", the problems, an empty line and "B". A
    // summary of one paragraph gets them at its end.
    const auto counts = summary.rfind("\n\n");
    return counts == std::string::npos ? summary + "\n\n" + problems
                                       : summary.insert(counts + 2, problems + "\n");
}

namespace {

// What the import writes into each applied source's record: when it last wrote its entries.
constexpr const char* kAppliedKey = "calendarSourcesApplied";

// A missing date and one no later than kDistantPast both mean that the reminder is still waiting.
bool notFired(const store::ReminderQueue& q, std::size_t i) {
    const plist::Value& fired = std::as_const(q.reminderDateTimeFired).at(i);
    return !fired.isDate() || fired.asDate() <= store::kDistantPast;
}

// Gives the empty string for an entry without a UID, which callers read as not imported. The
// reference may point into the queue, so copy the text before changing the entry.
const std::string& uidAt(const store::ReminderQueue& q, std::size_t i) {
    static const std::string none;
    const plist::Value& uid = std::as_const(q.importedUIDs).at(i);
    return uid.isString() ? uid.asString() : none;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// Leans towards yes: rich text, an unknown time of writing or an unknown time of change all count
// as edited, because a wrong no would delete the user's work.
bool CalendarImport::edited(const store::ReminderQueue& q, std::size_t i, const std::string& source) const {
    const plist::Value& rtf = std::as_const(q.reminderRTFs).at(i);
    if (rtf.isData() && !rtf.asData().empty())
        return true; // the import writes no rich text; the editor does
    const plist::Value* applied = s_.prefs.find(kAppliedKey);
    const plist::Value* when =
        applied && applied->isDictionary() ? applied->asDictionary().find(source) : nullptr;
    if (!when || !when->isDate())
        return true; // not known when the import wrote it: kept to be safe
    const plist::Value& modified = std::as_const(q.reminderDateTimeModified).at(i);
    // The import writes the same time to both sides, so equal times mean untouched. Written at
    // 10:00 and modified at 10:00 is not edited; saved by the user at 10:05 is.
    return !modified.isDate() || when->asDate() < modified.asDate();
}

// An edited entry whose event is gone becomes the user's own reminder: it loses its tie to the event, so
// it is judged (and logged) once.
void CalendarImport::keptEdited(store::ReminderQueue& q, std::size_t i) {
    // The description is read for the log only. With the UID emptied below, applyTo() passes the
    // entry over and sourceRemoved() no longer matches it.
    const plist::Value& text = std::as_const(q.reminderDescriptions).at(i);
    std::string line = "Kept the edited reminder \"" + (text.isString() ? text.asString() : std::string()) +
                       "\": its calendar event is gone.";
    std::replace(line.begin(), line.end(), '\n', ' ');
    s_.log.line(line);
    q.importedUIDs.at(i) = std::string();
}

// Works in three steps: index the entries by UID, match the events against that index, then look
// for entries whose event is gone. Positions in the queue have to stay valid throughout, so new
// entries are appended at the end and removals are only collected until the last loop.
void CalendarImport::applyTo(store::ReminderQueue& q, ImportCounts& counts) {
    // Has to come first, as the positions in importedUIDs are used below for the queue's other
    // lists too.
    q.syncImportedUIDs();
    const plist::Date now = s_.clock.now();
    std::unordered_map<std::string, std::size_t> firstIndex;
    // Entries of earlier versions by the event identifier inside their UID, to be carried over once.
    std::unordered_map<std::string, std::vector<std::size_t>> legacy;
    for (std::size_t i = 0; i < q.importedUIDs.size(); ++i) {
        const std::string& uid = uidAt(q, i);
        if (uid.empty())
            continue;
        // emplace keeps the first position when several entries share a UID, so that one is the
        // entry updated.
        firstIndex.emplace(uid, i);
        if (auto id = legacyEventIdentifier(uid))
            legacy[*id].push_back(i);
    }
    std::set<std::size_t> removals;
    plist::Dictionary applied;
    if (const plist::Value* stored = s_.prefs.find(kAppliedKey); stored && stored->isDictionary())
        applied = stored->asDictionary();
    // Every source's events in the order of their starts, as one list would give them.
    std::vector<const services::CalendarEvent*> ordered;
    // The new times are gathered in a local copy, and the pointers in ordered point into sources_,
    // which must therefore not change before the matching loop is done.
    for (const auto& source : sources_) {
        if (!source.events.empty() || source.complete)
            applied.set(source.identifier, now); // what it gave is written now; a later change is the user's
        for (const auto& e : source.events)
            ordered.push_back(&e);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->startDate < b->startDate; });
    const auto completeSource = [&](const std::string& id) {
        return std::any_of(sources_.begin(), sources_.end(),
                           [&](const auto& s) { return s.identifier == id && s.complete; });
    };
    for (const services::CalendarEvent* each : ordered) {
        const services::CalendarEvent& e = *each;
        // Events of a calendar switched off are neither imported nor updated, yet they still count
        // as present in the removal step below, so their reminders stay.
        if (!calendarRead(e.calendarIdentifier))
            continue;
        const std::string uid = occurrenceIdentity(e);
        std::optional<std::size_t> k;
        if (auto it = firstIndex.find(uid); it != firstIndex.end()) {
            k = it->second;
        } else if (auto old = legacy.find(e.eventIdentifier); old != legacy.end() && !old->second.empty()) {
            // Imported by an earlier version: the first waiting one takes the new identity; the
            // copies that the changing stamp made, untouched, go.
            auto& found = old->second;
            // A waiting entry is preferred because it can still follow the event; when every one
            // has fired, the first takes the identity, so the event is not imported a second time
            // at the same start.
            auto pick =
                std::find_if(found.begin(), found.end(), [&](std::size_t i) { return notFired(q, i); });
            if (pick == found.end())
                pick = found.begin();
            k = *pick;
            found.erase(pick);
            for (std::size_t i : found) {
                const plist::Value& rtf = std::as_const(q.reminderRTFs).at(i);
                const plist::Value& text = std::as_const(q.reminderDescriptions).at(i);
                // A copy goes only if its source was read completely and it is still waiting, has
                // no rich text and carries exactly the text the import would write now. Anything
                // else may hold the user's changes and stays.
                if (completeSource(e.sourceIdentifier) && notFired(q, i) &&
                    !(rtf.isData() && !rtf.asData().empty()) && text.isString() &&
                    text.asString() == reminderText(e))
                    removals.insert(i);
            }
            // Emptied so that another occurrence with the same event identifier does not claim
            // these entries again; it gets an entry of its own.
            found.clear();
            q.importedUIDs.at(*k) = uid;
            firstIndex.emplace(uid, *k);
        }
        const std::string text = reminderText(e);
        // Example: the reminder fired for 9:00 and the event now starts at 15:00. The 9:00 entry
        // loses its UID and remains as a record, and a new entry is appended for 15:00. A fired
        // entry whose start is unchanged goes on to the update below.
        if (k && !notFired(q, *k) && std::as_const(q.reminderQueue).at(*k) != plist::Value(e.startDate)) {
            // A fired entry stays as it fired; the moved event gets an entry of its own.
            q.importedUIDs.at(*k) = std::string();
            // Needed because emplace does not overwrite: with the old position left in the map,
            // the new entry's position would not be recorded.
            firstIndex.erase(uid);
            k.reset();
        }
        if (k) {
            ++counts.updated;
            const plist::Value& due = std::as_const(q.reminderQueue).at(*k);
            const plist::Value& was = std::as_const(q.reminderDescriptions).at(*k);
            // Worked out before the writes below, since due and was refer to the very values that
            // are overwritten.
            const bool changed =
                !due.isDate() || due.asDate() != e.startDate || !was.isString() || was.asString() != text;
            q.reminderQueue.at(*k) = e.startDate;
            q.reminderDescriptions.at(*k) = text;
            // Must stay empty in whatever the import writes, as edited() takes any rich text for
            // the user's.
            q.reminderRTFs.at(*k) = plist::Data{};
            // The same now that is recorded for the source, so edited() finds the two equal and
            // sees the entry as untouched.
            q.reminderDateTimeModified.at(*k) = now;
            if (changed) // an unchanged event is not logged at every reading
                logEvent(s_.log, "Calendar event updates: ", e);
            continue;
        }
        store::ReminderEntry entry = store::newReminderEntry(now);
        entry.dueDate = e.startDate;
        entry.type = "regular";
        entry.sendEmail = s_.prefs.boolValue("sendEmail");
        entry.sendSMS = s_.prefs.boolValue("sendSMS");
        entry.description = text;
        entry.rtf = plist::Data{};
        entry.importedUID = uid;
        q.append(entry);
        // append() puts the entry last, hence size() - 1. A second event with the same UID in this
        // run then updates this entry instead of adding another.
        firstIndex.emplace(uid, q.size() - 1);
        logEvent(s_.log, "Imported calendar event: ", e);
        ++counts.imported;
    }
    for (const auto& source : sources_) {
        std::unordered_set<std::string> present;
        for (const auto& e : source.events)
            present.insert(occurrenceIdentity(e));
        // Absence proves something only after a full reading. A source that failed or was read in
        // part is passed over, or a lost connection would delete its reminders.
        if (source.complete && source.error.empty()) {
            // Waiting entries of this source within the window whose occurrence it no longer has: deleted
            // or moved away in the calendar.
            const std::string prefix = sourceIdentityPrefix(source.identifier);
            for (const auto& [uid, i] : firstIndex) {
                if (!startsWith(uid, prefix) || present.contains(uid) || !notFired(q, i))
                    continue;
                const plist::Value& due = std::as_const(q.reminderQueue).at(i);
                // Only the window that was asked for can be judged: from now up to, but not
                // including, windowEnd_. With a window from Monday 10:00 to the next Monday 10:00,
                // an entry for Tuesday is judged and one due exactly at the end is left alone.
                if (!due.isDate() || due.asDate() < now || !(due.asDate() < windowEnd_))
                    continue;
                // keptEdited() changes the queue and not firstIndex, so the loop over the map may
                // go on.
                if (edited(q, i, source.identifier))
                    keptEdited(q, i);
                else
                    removals.insert(i);
            }
        }
    }
    // From the highest position down, because each removal moves the later entries. For positions
    // 2 and 5, removing 2 first would leave the second one at 4.
    for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
        const plist::Value& text = std::as_const(q.reminderDescriptions).at(*it);
        std::string line = "Removed the reminder \"" + (text.isString() ? text.asString() : std::string()) +
                           "\": its calendar event is gone.";
        std::replace(line.begin(), line.end(), '\n', ' ');
        s_.log.line(line);
        q.remove(*it);
        ++counts.removed;
    }
    // Stored last on purpose: edited() above must still see the time of the previous run. With
    // runs at 10:00 and 11:00 and an edit at 10:05, storing 11:00 earlier would make that edit
    // look like the import's own writing, and the reminder would be removed.
    s_.prefs.set(kAppliedKey, std::move(applied));
}

// Deals with the reminders a source leaves behind. Those still waiting and not yet due are split
// by edited(): edited ones become the user's own without a question, the others go only if the
// user agrees. Fired and overdue entries are left as they are.
void CalendarImport::sourceRemoved(const std::string& identifier, const std::string& name) {
    std::erase_if(sources_, [&](const auto& s) { return s.identifier == identifier; });
    tellTables();
    if (!queue_)
        return;
    store::ReminderQueue& q = *queue_;
    q.syncImportedUIDs();
    const plist::Date now = s_.clock.now();
    const std::string prefix = sourceIdentityPrefix(identifier);
    std::vector<std::size_t> unedited;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const plist::Value& due = std::as_const(q.reminderQueue).at(i);
        if (!startsWith(uidAt(q, i), prefix) || !notFired(q, i) || !due.isDate() || due.asDate() < now)
            continue;
        (edited(q, i, identifier) ? kept : unedited).push_back(i);
    }
    for (std::size_t i : kept)
        keptEdited(q, i);
    if (!kept.empty() && unedited.empty()) {
        host_->saveDefaults();
        host_->setDataModificationDate();
    }
    if (!unedited.empty()) {
        services::Question question;
        // TRANSLATORS: %1 is a calendar's name
        question.title = i18n::fill(i18n::tr("Remove the reminders of \u201c%1\u201d?"), {name});
        question.message =
            i18n::trn("%n reminder was imported from this calendar and not edited since. Reminders "
                      "you edited stay.",
                      "%n reminders were imported from this calendar and not edited since. "
                      "Reminders you edited stay.",
                      static_cast<std::int64_t>(unedited.size()));
        question.defaultButton = i18n::trc("button", "Remove");
        question.alternateButton = i18n::trc("button", "Keep");
        if (s_.dialogs.ask(question) == services::Button::Default) {
            // Looked up again: the queue may have changed while the question was open.
            std::vector<std::size_t> now_;
            // The positions collected before the question are not used again; only their number
            // was shown. An entry edited meanwhile now counts as edited and stays, and those
            // released by keptEdited() no longer carry the prefix.
            for (std::size_t i = 0; i < q.size(); ++i)
                if (startsWith(uidAt(q, i), prefix) && notFired(q, i) && !edited(q, i, identifier)) {
                    const plist::Value& due = std::as_const(q.reminderQueue).at(i);
                    if (due.isDate() && !(due.asDate() < now))
                        now_.push_back(i);
                }
            // Backwards again, so that the positions still to come stay right.
            for (auto it = now_.rbegin(); it != now_.rend(); ++it)
                q.remove(*it);
            host_->saveDefaults();
            host_->setDataModificationDate();
            s_.log.line("Removed " + std::to_string(now_.size()) + " reminders of the calendar source " +
                        name + ".");
        }
    }
    plist::Dictionary applied;
    if (const plist::Value* stored = s_.prefs.find(kAppliedKey); stored && stored->isDictionary())
        applied = stored->asDictionary();
    // Dropped only after the last call of edited(): without this record it answers yes for every
    // entry, and none would be offered for removal.
    applied.erase(identifier);
    s_.prefs.set(kAppliedKey, std::move(applied));
}

// Tells whether to go on, not whether access was granted: once any answer is stored, even a
// refusal, it returns true and calendarRead() filters the events one calendar at a time. False
// comes back only from the call in which the user refuses.
bool CalendarImport::mayRead() {
    if (s_.prefs.value(kAccessKey))
        return true; // answered; the calendars' own switches decide
    const auto found = s_.store.calendars();
    // No answer is stored here, so the question is still put once a calendar turns up.
    if (found.empty())
        return true; // nothing to ask about yet
    std::string names;
    for (const auto& c : found)
        names += "\n\u2022 " + c.title + " (" + c.sourceName + ")";
    services::Question question;
    question.title = i18n::tr("Read your calendars?");
    question.message = i18n::fill(
        // TRANSLATORS: %1 is a list of calendars, one a line, each line starting with a line break
        i18n::tr("Dorvane can turn "
                 "the coming week's events of these calendars into "
                 "reminders:%1\n\nYou can choose calendars one by one in Preferences, "
                 "Calendar."),
        {names});
    question.defaultButton = i18n::trc("button", "Allow");
    question.alternateButton = i18n::trc("button", "Don't Allow");
    const bool granted = s_.dialogs.ask(question) == services::Button::Default;
    s_.prefs.set(kAccessKey, granted);
    s_.prefs.flush();
    // Events already read are forgotten at once, so the tables told below no longer show them.
    if (!granted)
        sources_.clear();
    tellTables();
    return granted;
}

// A calendar's own switch wins over the general answer, which covers the rest. With access refused
// and one calendar switched on, that one is read and the others are not; with no answer yet, a
// calendar is read unless it was switched off.
bool CalendarImport::calendarRead(const std::string& identifier) const {
    const plist::Value* access = s_.prefs.find(kAccessKey);
    if (access && access->isNumber() && !access->asBool() && !s_.prefs.find(kReadKey))
        return false;
    if (const plist::Value* read = s_.prefs.find(kReadKey); read && read->isDictionary())
        if (const plist::Value* one = read->asDictionary().find(identifier); one && one->isNumber())
            return one->asBool();
    return !access || !access->isNumber() || access->asBool();
}

std::vector<CalendarControls::CalendarRow> CalendarImport::calendarRows() const {
    std::vector<CalendarRow> rows;
    for (const auto& c : s_.store.calendars())
        rows.push_back({c.identifier, c.title, c.sourceName, calendarRead(c.identifier)});
    return rows;
}

// The other calendars' choices are copied over and only this one is replaced. An access answer
// already stored stays as it is, so switching on one calendar after a refusal does not open the
// rest.
void CalendarImport::setCalendarRead(const std::string& identifier, bool read) {
    plist::Dictionary choices;
    if (const plist::Value* stored = s_.prefs.find(kReadKey); stored && stored->isDictionary())
        choices = stored->asDictionary();
    choices.set(identifier, read);
    s_.prefs.set(kReadKey, std::move(choices));
    if (!s_.prefs.value(kAccessKey))
        s_.prefs.set(kAccessKey, true); // choosing in the tab is the answer
    s_.prefs.flush();
    // Comes after both settings are stored, as the refresh it starts reads them: mayRead() then
    // finds an answer and does not ask.
    storeChanged();
}

std::vector<CalendarControls::EventRow> CalendarImport::eventRows() const {
    std::vector<EventRow> rows;
    for (const auto& e : eventList()) {
        std::string when;
        try {
            when = dates::dateStringWithFormat(
                e.startDate, dates::userDatePattern(dates::DateStyle::dateAndTime, s_.locality), s_.locality);
        } catch (const std::exception& ex) {
            s_.log.line(ex.what());
        }
        rows.push_back({e.title, when});
    }
    return rows;
}

// Asks every source again and runs whether or not the automatic import is on. If the user refuses
// access in the course of it, the summary shows zero counts. showSummary may be empty and runs
// last, after the tables are up to date.
void CalendarImport::importNow(std::function<void(const std::string&)> showSummary) {
    refreshEventArray(true, [this, showSummary = std::move(showSummary)] {
        const std::string summary = mayRead() ? applyEventList() : withProblems(importSummary({}));
        tellTables();
        if (showSummary)
            showSummary(summary);
    });
}

void CalendarImport::importFromMenu() {
    importNow([this](const std::string& summary) {
        services::Question panel;
        panel.title = i18n::tr("Import processed.");
        panel.message = summary;
        // Serves as a plain notice, so the answer is ignored.
        s_.dialogs.ask(panel);
    });
}

// Switching off only stores the setting: reminders already imported stay and showSummary is not
// called.
void CalendarImport::setImportEnabled(bool on, std::function<void(const std::string&)> showSummary) {
    s_.prefs.set(kImportKey, on);
    s_.prefs.flush();
    if (on)
        importNow(std::move(showSummary));
}

bool CalendarImport::importEnabled() const {
    return s_.prefs.boolValue(kImportKey);
}

// The callback is optional, so this may be called before any table listens.
void CalendarImport::tellTables() {
    if (tablesChanged_)
        tablesChanged_();
}

} // namespace calendar
