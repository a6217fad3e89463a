/*
 * Carries out a script's requests to add, change, list and remove reminders, and passes on the
 * news when one fires. Dates and options are read into a local ReminderEntry by dueDate and
 * readOption, and the queue is touched only after all of them have passed. A new entry then goes
 * in through ReminderEditingController, while an edit is written back field by field at the index
 * found from its identity. Refusals come back as ScriptError values, and exceptions caught while
 * an entry is edited or removed are logged and returned as Kind::failed. The fired notice is
 * registered with AppController for exactly the lifetime of this object.
 */
#include "app/ScriptingController.h"

#include "app/AppController.h"
#include "app/ReminderEditing.h"
#include "app/ScriptingTimes.h"
#include "dates/PlainDate.h"
#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"

#include <array>
#include <cctype>
#include <cmath>
#include <exception>
#include <utility>

namespace app {

namespace {

// Dates beyond any calendar a person plans with; keeps the arithmetic far from its limits.
constexpr double kLatestUnixSeconds = 253402300799.0; // 9999-12-31 23:59:59 UTC

// A name's position here is the number stored as the task's type, so "file" is kept as 2.
// Reordering the list or inserting into its middle would change what the numbers in existing
// entries mean.
constexpr std::array<const char*, 5> kTaskTypes = {"url", "play", "file", "application", "script"};

ScriptError invalid(std::string message) {
    return ScriptError{ScriptError::Kind::invalidArgs, std::move(message)};
}

// Assigns to task only after every check has passed, so a refused value leaves the caller's task
// as it was. An empty result means success: type "script" with some path is stored as type 4 with
// that path.
std::optional<ScriptError> readTask(const plist::Value& value, plist::Value& task) {
    if (!value.isDictionary())
        // TRANSLATORS: an answer to a script or the command line; the words in quotes are names a script
        // uses, which stay as they are.
        return invalid(i18n::tr("the option \"task\" must be a dictionary with \"type\" and \"path\""));
    const plist::Dictionary& dict = value.asDictionary();
    // Unknown keys are looked for before missing ones, so a misspelt "pth" is named in the answer
    // instead of being reported as a missing "path".
    for (const auto& [key, v] : dict)
        if (key != "type" && key != "path")
            // TRANSLATORS: %1 is the key the script gave, in quotes; the names after "known:" stay as they
            // are.
            return invalid(i18n::fill(i18n::tr("unknown key %1 in the option \"task\"; known: type, path"),
                                      {quotedInput(key)}));
    const plist::Value* type = dict.find("type");
    const plist::Value* path = dict.find("path");
    if (!type || !type->isString() || !path || !path->isString())
        return invalid(i18n::tr("the option \"task\" needs \"type\" and \"path\", both strings"));
    if (path->asString().empty())
        return invalid(i18n::tr("the task's \"path\" is empty"));
    for (std::size_t kind = 0; kind < kTaskTypes.size(); ++kind)
        if (type->asString() == kTaskTypes[kind]) {
            task = plist::Dictionary{{"type", static_cast<std::int64_t>(kind)}, {"path", path->asString()}};
            return std::nullopt;
        }
    // TRANSLATORS: %1 is the type the script gave, in quotes; the names after "known:" stay as they are.
    return invalid(i18n::fill(i18n::tr("unknown task type %1; known: url, play, file, application, script"),
                              {quotedInput(type->asString())}));
}

// Empty text counts as blank. The cast is needed because std::isspace is undefined for negative
// values other than EOF, which the bytes of non-ASCII text can be where char is signed.
bool isBlank(const std::string& text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

// The lambda registered here looks at fired_ each time an entry fires, so setFiredHandler can set
// or replace the receiver later without registering again. Until it has been called, notices are
// dropped.
ScriptingController::ScriptingController(Services services) : s_(services) {
    s_.controller.setFiredHandler([this](const std::string& uuid, const std::string& text) {
        if (fired_)
            fired_(uuid, text);
    });
}

// The registered lambda holds this object's address, so it has to be taken out before the object
// goes. The AppController must therefore still exist at this point.
ScriptingController::~ScriptingController() {
    s_.controller.setFiredHandler({});
}

void ScriptingController::setFiredHandler(
    std::function<void(const std::string&, const std::string&)> handler) {
    fired_ = std::move(handler);
}

// Both forms of a due date end in the same check by dueDateProblem, so text and seconds obey one
// rule about the past and the permitted years. Changes nothing, which lets addReminder and
// editReminder call it while they are still checking arguments.
ScriptResult<plist::Date> ScriptingController::dueDate(const ScriptedDue& due) const {
    plist::Date date;
    if (const auto* text = std::get_if<std::string>(&due)) {
        const auto parsed = parseIso8601(*text, s_.locality);
        if (!parsed)
            // TRANSLATORS: %1 is the date the script gave, in quotes.
            return invalid(i18n::fill(i18n::tr("the due date %1 is not an ISO 8601 date and time such as "
                                               "2026-12-24T18:00 or 2026-12-24T18:00:00+01:00"),
                                      {quotedInput(*text)}));
        date = *parsed;
    } else {
        const double seconds = std::get<double>(due);
        // NaN compares false with everything and would slip through both range comparisons, so
        // std::isfinite is asked first.
        if (!std::isfinite(seconds) || seconds < 0 || seconds > kLatestUnixSeconds)
            return invalid(
                // TRANSLATORS: %1 is the largest number of seconds allowed.
                i18n::fill(i18n::tr("the due date must be seconds since the Unix epoch, from 0 to %1"),
                           {std::to_string(static_cast<long long>(kLatestUnixSeconds))}));
        date = dates::dateWithTimeIntervalSince1970(seconds);
    }
    // The range check above lets an old instant such as 0 through; it is here that dates more than
    // a minute before now are refused.
    if (auto problem = dueDateProblem(date, s_.clock.now(), s_.locality))
        return invalid(std::move(*problem));
    return date;
}

// Shared by addReminder and editReminder, which pass their own list of known names for the error
// message. It may leave earlier options already written into entry when a later one fails, so
// callers hand in a local entry and discard it on error.
std::optional<ScriptError> ScriptingController::readOption(const std::string& key, const plist::Value& value,
                                                           store::ReminderEntry& entry,
                                                           const char* known) const {
    if (key == "repeat") {
        // A value that is not text gives the same empty result as text that parseRepeat cannot
        // read, so one message answers both.
        const auto interval = value.isString() ? parseRepeat(value.asString()) : std::nullopt;
        if (!interval)
            return invalid(
                // TRANSLATORS: the values after "such as" are what a script types, which stay as they are.
                i18n::tr("the option \"repeat\" must be text such as none, daily, weekly, monthly, "
                         "2h30m or 2w"));
        entry.interval = *interval;
    } else if (key == "email" || key == "sms") {
        if (!value.isBoolean())
            // TRANSLATORS: %1 is an option's name: email or sms.
            return invalid(i18n::fill(i18n::tr("the option \"%1\" must be a boolean"), {key}));
        (key == "email" ? entry.sendEmail : entry.sendSMS) = value.asBool();
    } else if (key == "task") {
        // The answer of readTask is passed on unchanged: empty for success, otherwise its own,
        // more exact error.
        return readTask(value, entry.task);
    } else {
        // TRANSLATORS: %1 is the option the script gave, in quotes; %2 lists the options' names.
        return invalid(i18n::fill(i18n::tr("unknown option %1; known: %2"), {quotedInput(key), known}));
    }
    return std::nullopt;
}

// Checks the text, then the date, then the options, and reports the first problem. The entry stays
// local until the call to the editing controller, so leaving early needs no undoing.
ScriptResult<std::string> ScriptingController::addReminder(const std::string& text, const ScriptedDue& due,
                                                           const plist::Dictionary& options) {
    if (isBlank(text))
        return invalid(i18n::tr("the reminder's text is empty"));
    const ScriptResult<plist::Date> date = dueDate(due);
    if (const auto* error = std::get_if<ScriptError>(&date))
        return *error;

    store::ReminderEntry entry = store::newReminderEntry(s_.clock.now());
    entry.dueDate = std::get<plist::Date>(date);
    entry.description = text;
    entry.rtf = plist::Data{};
    entry.type = "regular";
    // The task and the two sending flags start from the settings, and the loop below overwrites
    // those the script names. Running the loop first would let the settings undo the script's
    // choices.
    entry.task = s_.editing.newReminderTask();
    entry.sendEmail = s_.prefs.boolValue("sendEmail");
    entry.sendSMS = s_.prefs.boolValue("sendSMS");
    for (const auto& [key, value] : options)
        if (auto error = readOption(key, value, entry, "repeat, email, sms, task"))
            return *error;
    const std::string uuid = entry.uuid.asString();
    // A burst of scripted adds is saved and told to the sync controller ten times a second.
    if (!s_.editing.addReminder(entry, true, ReminderEditingController::Saving::soon))
        return ScriptError{ScriptError::Kind::failed,
                           i18n::tr("the reminder could not be added; the log says why")};
    s_.log.line("Script added reminder " + uuid);
    return uuid;
}

// Works on a copy of the entry in two phases: the loop reads and checks every change, and only
// then does the second try block write to the queue. With a good "text" and a bad "due", the text
// is therefore not changed either.
std::optional<ScriptError> ScriptingController::editReminder(const std::string& uuid,
                                                             const plist::Dictionary& changes) {
    store::ReminderQueue& q = s_.controller.queue();
    // listReminders shows "" for an entry whose identity is not text, so an empty identity names
    // no particular entry and is refused without a lookup.
    const auto index = uuid.empty() ? std::nullopt : q.indexOfUUID(uuid);
    if (!index)
        return ScriptError{ScriptError::Kind::notFound,
                           // TRANSLATORS: %1 is the identity the script gave, in quotes.
                           i18n::fill(i18n::tr("no reminder has the identity %1"), {quotedInput(uuid)})};
    if (changes.empty())
        return invalid(
            // TRANSLATORS: the names after "give" are options' names, which stay as they are.
            i18n::tr("nothing to change; give one or more of text, due, repeat, email, sms, task"));
    store::ReminderEntry entry;
    try {
        // Starting from the stored entry means that fields the script leaves out are written back
        // with their present values.
        entry = q.entry(*index);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return ScriptError{ScriptError::Kind::failed,
                           i18n::tr("the reminder could not be read; the log says why")};
    }
    bool newText = false;
    bool newDate = false;
    // "text" and "due" are handled here because they also set the flags that decide the follow-up
    // steps; the other names go to readOption.
    for (const auto& [key, value] : changes) {
        if (key == "text") {
            if (!value.isString() || isBlank(value.asString()))
                return invalid(i18n::tr("the reminder's text must be text that is not empty"));
            entry.description = value.asString();
            entry.rtf = plist::Data{}; // the old styling belonged to the old text
            newText = true;
        } else if (key == "due") {
            ScriptedDue due;
            if (value.isString())
                due = value.asString();
            else if (value.isNumber())
                due = value.asReal();
            else
                return invalid(i18n::tr("the due date must be a string (ISO 8601) or a number (seconds since "
                                        "the Unix epoch)"));
            const ScriptResult<plist::Date> date = dueDate(due);
            if (const auto* error = std::get_if<ScriptError>(&date))
                return *error;
            entry.dueDate = std::get<plist::Date>(date);
            newDate = true;
        } else if (auto error = readOption(key, value, entry, "text, due, repeat, email, sms, task")) {
            return *error;
        }
    }
    try {
        q.syncImportedUIDs();
        // The queue keeps a separate list for each field, and one index ties an entry together
        // across them. Each write must use the same i, and the identity is left alone so that the
        // script can go on using it.
        const std::size_t i = *index;
        q.reminderDescriptions.at(i) = entry.description;
        q.reminderRTFs.at(i) = entry.rtf;
        q.reminderQueue.at(i) = entry.dueDate;
        q.reminderIntervals.at(i) = entry.interval;
        q.reminderSendEmail.at(i) = entry.sendEmail;
        q.reminderSendSMS.at(i) = entry.sendSMS;
        q.reminderTasks.at(i) = entry.task;
        q.reminderTypes.at(i) = "regular";
        q.reminderDateTimeModified.at(i) = s_.clock.now();
        // A fired reminder fires again at its new date; one whose date stays is not fired again.
        if (newDate)
            q.reminderRecent.at(i) = false;
        // Only a "text" change reaches the recent list; moving the date or changing an option does
        // not add the text again.
        if (newText)
            q.addRecentReminder(entry.description.asString());
        s_.controller.saveSoon();
        s_.log.line("Script changed reminder " + uuid);
        return std::nullopt;
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return ScriptError{ScriptError::Kind::failed,
                           i18n::tr("the reminder could not be changed; the log says why")};
    }
}

// Returns entries in queue order. Each field's kind is checked before it is read, so an entry with
// an odd value still appears, with an empty or substitute field, and does not cut the list short.
std::vector<ScriptedReminder> ScriptingController::listReminders() const {
    const store::ReminderQueue& q = s_.controller.queue();
    std::vector<ScriptedReminder> list;
    list.reserve(q.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
        ScriptedReminder r;
        const plist::Value& uuid = q.reminderUUID.at(i);
        const plist::Value& text = q.reminderDescriptions.at(i);
        const plist::Value& due = q.reminderQueue.at(i);
        const plist::Value& recent = q.reminderRecent.at(i);
        r.uuid = uuid.isString() ? uuid.asString() : std::string();
        r.text = text.isString() ? text.asString() : std::string();
        // Without a date, due stays "" and dueSeconds stays 0. Since 0 is also a real instant, the
        // empty text is what tells the two apart.
        if (due.isDate()) {
            r.due = iso8601Text(due.asDate(), s_.locality);
            r.dueSeconds = dates::timeIntervalSince1970(due.asDate());
        }
        // An interval that is not four numbers comes out as "?", which parseRepeat refuses if a
        // script sends it back.
        r.repeat = repeatText(q.reminderIntervals.at(i));
        // Counts as fired only when the stored value is a number other than 0; a value of another
        // kind reads as not fired.
        r.fired = recent.isNumber() && recent.asReal() != 0;
        list.push_back(std::move(r));
    }
    return list;
}

std::optional<ScriptError> ScriptingController::removeReminder(const std::string& uuid) {
    store::ReminderQueue& q = s_.controller.queue();
    // The index is looked up afresh in each call and never given to the script, because removing
    // an entry shifts the positions of those after it.
    const auto index = uuid.empty() ? std::nullopt : q.indexOfUUID(uuid);
    if (!index)
        return ScriptError{ScriptError::Kind::notFound,
                           // TRANSLATORS: %1 is the identity the script gave, in quotes.
                           i18n::fill(i18n::tr("no reminder has the identity %1"), {quotedInput(uuid)})};
    try {
        q.syncImportedUIDs();
        q.remove(*index);
        s_.controller.saveSoon();
        s_.log.line("Script removed reminder " + uuid);
        return std::nullopt;
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return ScriptError{ScriptError::Kind::failed,
                           i18n::tr("the reminder could not be removed; the log says why")};
    }
}

} // namespace app
