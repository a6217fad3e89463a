#include "calendar/CalendarImport.h"

#include "dates/CalendarArithmetic.h"
#include "dates/DateFormatting.h"
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Scheduler.h"
#include "store/QueueHost.h"
#include "store/ReminderQueue.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>

namespace calendar {

namespace {

// Our own settings beside the stored "iCalCalendars" list, which keeps its meaning untouched: whether
// the user let Dorvane read the calendars found (absent until asked), and the calendars switched
// on or off one by one since.
constexpr const char* kAccessKey = "calendarAccessGranted";
constexpr const char* kReadKey = "calendarsRead";
constexpr const char* kImportKey = "importEventsFromCalendar";
constexpr const char* kTablePattern = "EEE M/d/yyyy hh:mm a";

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

CalendarImport::~CalendarImport() {
    *alive_ = false;
    s_.store.setChangeHandler({});
}

void CalendarImport::bind(store::ReminderQueue& queue, store::QueueHost& host) {
    queue_ = &queue;
    host_ = &host;
}

void CalendarImport::start() {
    s_.store.setChangeHandler([this] { refreshAndApply(false); });
    refreshEventArray(false, {});
}

void CalendarImport::refreshEventArray(bool reload, Then then) {
    const plist::Date start = s_.clock.now();
    plist::Date end = start;
    try {
        end = dates::dateByIncrementingYears(start, 0, 0, 7, 0, 0, 0, s_.locality);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        end.secondsSince2001 += 7 * 86400.0;
    }
    std::weak_ptr<bool> alive = alive_;
    s_.store.fetchEvents(start, end, reload,
                         [this, alive, then = std::move(then)](std::vector<services::CalendarEvent> events) {
                             if (alive.expired() || !*alive.lock())
                                 return;
                             receive(std::move(events));
                             if (then)
                                 then();
                         });
}

void CalendarImport::receive(std::vector<services::CalendarEvent> events) {
    refreshed_ = true;
    const plist::Date now = s_.clock.now();
    std::vector<services::CalendarEvent> list;
    for (auto& e : events)
        if (e.startDate >= now && calendarRead(e.calendarIdentifier))
            list.push_back(std::move(e));
    if (!list.empty())
        events_ = std::move(list);
    if (std::exchange(importAfterFirst_, false))
        importCalendarEvents();
}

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

void CalendarImport::refreshAndApply(bool reload) {
    refreshEventArray(reload, [this] {
        if (s_.prefs.boolValue(kImportKey) && mayRead())
            applyEventList();
        tellTables();
        s_.log.line("Dorvane updated from Calendar.");
    });
}

std::string CalendarImport::applyEventList() {
    ImportCounts counts;
    if (!queue_ || events_.empty())
        return importSummary(counts);
    try {
        applyTo(*queue_, counts);
        host_->saveDefaults();
        host_->setDataModificationDate();
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
    return importSummary(counts);
}

void CalendarImport::applyTo(store::ReminderQueue& q, ImportCounts& counts) {
    q.syncImportedUIDs();
    const plist::Date now = s_.clock.now();
    // Where each stored UID first stands, and the entries not fired yet by the stem they share with
    // any later UID of their event.
    std::unordered_map<std::string, std::size_t> firstIndex;
    std::unordered_set<std::string> listed;
    for (const auto& e : events_)
        listed.insert(importedUID(e));
    for (std::size_t i = 0; i < q.importedUIDs.size(); ++i) {
        const plist::Value& uid = std::as_const(q.importedUIDs)[i];
        if (uid.isString() && !uid.asString().empty())
            firstIndex.emplace(uid.asString(), i);
    }
    const auto notFired = [&](std::size_t i) {
        const plist::Value& fired = std::as_const(q.reminderDateTimeFired).at(i);
        return !fired.isDate() || fired.asDate() <= store::kDistantPast;
    };
    // A moved or renamed event: the entry made from its earlier time or title, still waiting, whose
    // UID no event of this list carries any more.
    const auto movedFrom = [&](const services::CalendarEvent& e) -> std::optional<std::size_t> {
        const std::string stem = importedUIDStem(e);
        for (const auto& [uid, i] : firstIndex)
            if (uid.size() > stem.size() && uid.compare(0, stem.size(), stem) == 0 && !listed.contains(uid) &&
                notFired(i))
                return i;
        return std::nullopt;
    };
    for (const auto& e : events_) {
        const std::string uid = importedUID(e);
        std::optional<std::size_t> k;
        if (auto it = firstIndex.find(uid); it != firstIndex.end())
            k = it->second;
        else if ((k = movedFrom(e))) {
            firstIndex.erase(std::as_const(q.importedUIDs).at(*k).asString());
            q.importedUIDs.at(*k) = uid;
            firstIndex.emplace(uid, *k);
        }
        if (k) {
            ++counts.updated;
            q.reminderQueue.at(*k) = e.startDate;
            q.reminderDescriptions.at(*k) = reminderText(e);
            q.reminderRTFs.at(*k) = plist::Data{};
            q.reminderDateTimeModified.at(*k) = now;
            logEvent(s_.log, "Calendar event updates: ", e);
            continue;
        }
        store::ReminderEntry entry = store::newReminderEntry(now);
        entry.dueDate = e.startDate;
        entry.type = "regular";
        entry.sendEmail = s_.prefs.boolValue("sendEmail");
        entry.sendSMS = s_.prefs.boolValue("sendSMS");
        entry.description = reminderText(e);
        entry.rtf = plist::Data{};
        entry.importedUID = uid;
        q.append(entry);
        firstIndex.emplace(uid, q.size() - 1);
        logEvent(s_.log, "Imported calendar event: ", e);
        ++counts.imported;
    }
}

bool CalendarImport::mayRead() {
    if (s_.prefs.value(kAccessKey))
        return true; // answered; the calendars' own switches decide
    const auto found = s_.store.calendars();
    if (found.empty())
        return true; // nothing to ask about yet
    std::string names;
    for (const auto& c : found)
        names += "\n\u2022 " + c.title + " (" + c.sourceName + ")";
    services::Question question;
    question.title = "Read your calendars?";
    question.message =
        "Dorvane can turn the coming week's events of these calendars into reminders:" + names +
        "\n\nYou can choose calendars one by one in Preferences, Calendar.";
    question.defaultButton = "Allow";
    question.alternateButton = "Don't Allow";
    const bool granted = s_.dialogs.ask(question) == services::Button::Default;
    s_.prefs.set(kAccessKey, granted);
    s_.prefs.flush();
    if (!granted)
        events_.clear();
    tellTables();
    return granted;
}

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

void CalendarImport::setCalendarRead(const std::string& identifier, bool read) {
    plist::Dictionary choices;
    if (const plist::Value* stored = s_.prefs.find(kReadKey); stored && stored->isDictionary())
        choices = stored->asDictionary();
    choices.set(identifier, read);
    s_.prefs.set(kReadKey, std::move(choices));
    if (!s_.prefs.value(kAccessKey))
        s_.prefs.set(kAccessKey, true); // choosing in the tab is the answer
    s_.prefs.flush();
    storeChanged();
}

std::vector<CalendarControls::EventRow> CalendarImport::eventRows() const {
    std::vector<EventRow> rows;
    for (const auto& e : events_) {
        std::string when;
        try {
            when = dates::dateStringWithFormat(e.startDate, kTablePattern, s_.locality);
        } catch (const std::exception& ex) {
            s_.log.line(ex.what());
        }
        rows.push_back({e.title, when});
    }
    return rows;
}

void CalendarImport::importNow(std::function<void(const std::string&)> showSummary) {
    refreshEventArray(true, [this, showSummary = std::move(showSummary)] {
        const std::string summary = mayRead() ? applyEventList() : importSummary({});
        tellTables();
        if (showSummary)
            showSummary(summary);
    });
}

void CalendarImport::importFromMenu() {
    importNow([this](const std::string& summary) {
        services::Question panel;
        panel.title = "Import processed.";
        panel.message = summary;
        s_.dialogs.ask(panel);
    });
}

void CalendarImport::setImportEnabled(bool on, std::function<void(const std::string&)> showSummary) {
    s_.prefs.set(kImportKey, on);
    s_.prefs.flush();
    if (on)
        importNow(std::move(showSummary));
}

bool CalendarImport::importEnabled() const {
    return s_.prefs.boolValue(kImportKey);
}

void CalendarImport::tellTables() {
    if (tablesChanged_)
        tablesChanged_();
}

} // namespace calendar
