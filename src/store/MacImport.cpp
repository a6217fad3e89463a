/*
 * Imports the reminders, recent reminders and settings from a Mac preferences file. The file is
 * read and checked in full into a MacPreferences, working on copies, before the user is asked
 * anything; only after the user agrees are the queue and the settings changed, and then saved.
 * Reminders pass through the same data dictionary and check as elsewhere in the store, so a file
 * with an unreadable entry is refused as a whole. Settings are taken only when their key is known
 * here and their value is of the expected kind.
 */
#include "store/MacImport.h"

#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "plist/PropertyList.h"
#include "richtext/OldRichTextConversion.h"
#include "store/AtomicFile.h"
#include "store/DataDictionary.h"
#include "store/RegisteredDefaults.h"
#include "store/ReminderFiles.h"
#include "store/ReminderQueue.h"
#include "store/StoredQueue.h"

#include <exception>
#include <filesystem>
#include <set>
#include <string_view>

namespace store {

namespace {

// A preferences file is small; reminders with many pictures stay far below this.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
// Applied twice: to the file's own list, and again to the joined list after a merge.
constexpr std::size_t kRecentLimit = 10;

// Whether any entry carries rich text, so the summary speaks of converting it only when there is some.
bool holdsRichText(const plist::Dictionary& stored) {
    const plist::Value* rich = stored.find("reminderRTFs");
    if (!rich || !rich->isArray())
        return false;
    // Only empty data counts as no rich text. An element of another kind counts as some, so that
    // the conversion is not passed over because of it.
    for (const plist::Value& element : rich->asArray())
        if (!element.isData() || !element.asData().empty())
            return true;
    return false;
}

// Settings that are read without a registered default, with the kind of their values.
const plist::Dictionary& unregisteredSettings() {
    // Only the kind of each value matters, as the model for sameKind; the values themselves are
    // never stored. A key missing both here and in the registered defaults is not imported.
    static const plist::Dictionary settings{
        {"contentTypeIndex", 0},
        {"showUndoChangesAlert", false},
        {"pickSoundRandomly", false},
        {"selectedSoundFilename", ""},
        {"reminderSoundPopUpButtonSelectedIndex", 0},
        {"rateIndex", 0},
    };
    return settings;
}

// Kept on this machine whatever the file says, with what the user is told of each.
struct Held {
    std::string_view key;
    // Marked for translation here but translated only when the message is put together, because
    // the table is a constant.
    const char* told;
};
// Each entry works twice: its key is skipped among the settings, and its text is told to the user
// if the file holds that key.
constexpr Held kNeverTaken[] = {
    {"passwordAD",
     // TRANSLATORS: what a Mac preferences file's import leaves out ("Not taken: …")
     i18n::noop("the mail password (the Mac kept it in its keychain: type it in the preferences)")},
    {"loginItem", i18n::noop("starting at login (set it in the preferences)")},
    {"iCalCalendars", i18n::noop("the Mac's calendar choice")},
    {"UseMailScript", i18n::noop("the Mac's mail script")},
};

// Queue keys travel in the data dictionary, so the settings loop must pass over them.
// recentReminders is named apart because it is not one of the queue's fields.
bool isQueueKey(std::string_view key) {
    if (key == "recentReminders")
        return true;
    for (Field f : kAllFields)
        if (fieldName(f) == key)
            return true;
    return false;
}

// Whether the value is of the kind the setting's default has (numbers of any kind for numbers).
bool sameKind(const plist::Value& value, const plist::Value& model) {
    // Booleans and numbers stand in for each other: a default of false accepts a stored 1.
    if (model.isBoolean() || model.isInteger() || model.isReal())
        return value.isNumber();
    if (model.isString())
        return value.isString();
    // An array setting must hold nothing but strings, whatever the default's own elements are. An
    // empty array passes.
    if (model.isArray()) {
        if (!value.isArray())
            return false;
        for (const plist::Value& element : value.asArray())
            if (!element.isString())
                return false;
        return true;
    }
    // For the remaining kinds, such as dates or data, the type has to be exactly the same.
    return value.type() == model.type();
}

// The Mac's stored values over our registered defaults, for start-up's own steps to read.
class FileSettings : public services::PreferencesStore {
public:
    explicit FileSettings(plist::Dictionary values) : values_(std::move(values)) {}
    void registerDefaults(const plist::Dictionary& defaults) override { defaults_ = defaults; }
    // A stored value hides the default of the same key. The pointer leads into this object's own
    // dictionaries, so it must not be used after the object is gone.
    const plist::Value* find(std::string_view key) const override {
        if (const plist::Value* v = values_.find(key))
            return v;
        return defaults_.find(key);
    }
    // Changes only the copy in memory; neither the file nor the user's settings are touched.
    void set(std::string_view key, plist::Value value) override {
        values_.set(std::string(key), std::move(value));
    }
    // After this, find falls back to the registered default, if there is one.
    void remove(std::string_view key) override { values_.erase(key); }
    // There is nothing to write out, so this reports success.
    bool flush() override { return true; }
    const plist::Dictionary& values() const { return values_; }

private:
    plist::Dictionary values_;
    plist::Dictionary defaults_;
};

// Answers with one given moment, so that all dates filled in during one import agree.
class FixedClock : public services::Clock {
public:
    explicit FixedClock(plist::Date now) : now_(now) {}
    plist::Date now() const override { return now_; }

private:
    plist::Date now_;
};

// A log that prefixes each line, so the system log tells the import's lines from the program's own.
class ImportLog : public services::Log {
public:
    explicit ImportLog(services::Log& log) : log_(log) {}
    void line(std::string_view text) override { log_.line("importMacPreferences - " + std::string(text)); }

private:
    // Borrowed, not owned: the wrapped log must outlive this object.
    services::Log& log_;
};

// The dialogs show only this last part of the path; the log lines carry the whole path.
std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The recent list's elements that have a text to offer; anything else is dropped.
plist::Array usableRecent(const plist::Array& recent) {
    plist::Array usable;
    for (const plist::Value& item : recent) {
        if (!item.isDictionary())
            continue;
        // One of the two texts is enough, but it must be a string: a dictionary with a number as
        // its only description is dropped.
        const plist::Value* full = item.asDictionary().find("full_description");
        const plist::Value* shortText = item.asDictionary().find("description");
        if ((full && full->isString()) || (shortText && shortText->isString()))
            usable.push_back(item);
    }
    // Cut after the filtering, and from the front: of 12 usable items the first two go and the
    // last ten keep their order.
    while (usable.size() > kRecentLimit)
        usable.erase(usable.begin());
    return usable;
}

// Prefers the full text and otherwise needs "description" to be a string. Items that came through
// usableRecent meet this.
std::string recentText(const plist::Value& item) {
    const plist::Value* full = item.asDictionary().find("full_description");
    return full && full->isString() ? full->asString() : item.asDictionary().at("description").asString();
}

} // namespace

// Gives either the complete findings or the reason for refusal as text. It works on copies of the
// file's content and leaves the user's queue and settings alone, so it can run before any question
// is asked.
std::variant<MacPreferences, std::string> readMacPreferences(const plist::Data& bytes, plist::Date now,
                                                             services::Log& log,
                                                             richtext::AttachmentScaler* scaler) {
    plist::Value root;
    try {
        root = plist::readPropertyList(bytes);
    } catch (const std::exception& e) {
        return std::string("it is not a property list (") + e.what() + ")";
    }
    if (!root.isDictionary())
        return std::string(i18n::noop("it holds no dictionary of settings"));
    const plist::Dictionary& stored = root.asDictionary();
    const plist::Value* dueDates = stored.find("reminderQueue");
    const plist::Value* texts = stored.find("reminderDescriptions");
    // This is how the file is recognised. The due dates must be an array, though an empty one will
    // do; the descriptions may be missing but not be of another kind.
    if (!dueDates || !dueDates->isArray() || (texts && !texts->isArray()))
        return std::string(i18n::noop("it holds no reminders of the Mac program (no \"reminderQueue\")"));

    ImportLog importLog(log);
    // Holds a copy, so the conversion below can rewrite values while `stored` keeps what the file
    // said for the settings loop.
    FileSettings settings(stored);
    settings.registerDefaults(registeredDefaults());
    MacPreferences found;
    // Old data shows itself by a missing "dataVersion". Files without any rich text are left out,
    // so the summary does not announce a conversion that has nothing to convert.
    found.olderData = !stored.contains("dataVersion") && holdsRichText(stored);
    // Has to run before the queue is loaded, because the queue reads the rich text from
    // `settings`.
    if (found.olderData) {
        if (scaler)
            richtext::convertOldRichText(settings, importLog, *scaler);
        else
            richtext::convertOldRichText(settings, importLog);
    }

    ReminderQueue queue;
    // A list of the wrong kind reads as missing, as start-up reads it.
    loadStoredQueue(queue, settings, now);
    // Comes between loading and building, since buildDataDictionary throws when the queue's arrays
    // are out of step.
    queue.syncArrays(FixedClock(now), settings, importLog);
    plist::Value dictionary = buildDataDictionary(queue, importLog);
    // The same check that guards the queue later, made here so that a bad file is refused before
    // the user is asked to confirm.
    if (auto problem = findDataDictionaryProblem(dictionary))
        return "its reminders cannot be read: " + *problem;
    found.reminderCount = queue.size();
    found.dataDictionary = std::move(dictionary);
    found.recentReminders = usableRecent(queue.recentReminders);

    const plist::Dictionary defaults = registeredDefaults();
    std::set<std::string> mismatched;
    for (const auto& [key, value] : stored) {
        if (isQueueKey(key))
            continue;
        // The registered defaults are asked first, then the small table above; the model found
        // tells both that the key is known and which kind it must have.
        const plist::Value* model = defaults.find(key);
        if (!model)
            model = unregisteredSettings().find(key);
        bool held = false;
        for (const Held& h : kNeverTaken)
            held = held || h.key == key;
        if (!model || held)
            continue; // the sync account, window places and whatever else is the Mac's own
        // A value of the wrong kind is left out and its name remembered; it does not stop the
        // import. The set keeps the names sorted for the message.
        if (!sameKind(value, *model)) {
            mismatched.insert(key);
            continue;
        }
        found.settings.set(key, value);
    }
    // A default task that starts a program names a program of the Mac; it is not brought here.
    if (const plist::Value* task = found.settings.find("defaultTask");
        task && (task->asReal() == 3 || task->asReal() == 4)) {
        // The three belong together: the path and the switch would make no sense without the task
        // they refer to.
        for (const char* key : {"defaultTask", "defaultTaskPath", "useDefaultTask"})
            found.settings.erase(key);
        // TRANSLATORS: what a Mac preferences file's import leaves out ("Not taken: …")
        found.leftOut.push_back(i18n::tr("the default task, which starts a program of the Mac"));
    }
    // Tells only of what the file really holds: without a "loginItem" key, starting at login is
    // not mentioned.
    for (const Held& h : kNeverTaken)
        if (stored.contains(h.key))
            found.leftOut.push_back(i18n::translated(h.told));
    if (!mismatched.empty()) {
        std::string list;
        for (const std::string& key : mismatched)
            list += (list.empty() ? "" : ", ") + key;
        // TRANSLATORS: what a Mac preferences file's import leaves out; %1 lists the settings' names
        found.leftOut.push_back(i18n::fill(i18n::tr("settings with values of another kind (%1)"), {list}));
    }
    return found;
}

namespace {

// Builds the text of the confirmation from the findings alone. Counts go through trn, so each
// language can choose its own plural form.
std::string summary(const MacPreferences& found) {
    const std::string reminders =
        i18n::trn("%n reminder", "%n reminders", static_cast<std::int64_t>(found.reminderCount));
    const std::string recent = i18n::trn("%n recent reminder", "%n recent reminders",
                                         static_cast<std::int64_t>(found.recentReminders.size()));
    const std::string settings =
        i18n::trn("%n setting", "%n settings", static_cast<std::int64_t>(found.settings.size()));
    std::string text;
    if (!found.settings.empty()) {
        std::string keys;
        std::size_t listed = 0;
        for (const auto& [key, value] : found.settings) {
            // Names at most twelve settings to keep the dialog short: with 14, twelve names and ",
            // …" follow, while the count still says 14.
            if (listed++ == 12) {
                keys += ", …";
                break;
            }
            keys += (keys.empty() ? "" : ", ") + key;
        }
        text = i18n::fill(
            // TRANSLATORS: %1 counts reminders, %2 recent reminders, %3 settings; %4 lists the settings'
            // names
            i18n::tr("The file holds %1, %2 and %3 (%4)."), {reminders, recent, settings, keys});
    } else {
        // TRANSLATORS: %1 counts reminders ("3 reminders"), %2 recent reminders, %3 settings
        text = i18n::fill(i18n::tr("The file holds %1, %2 and %3."), {reminders, recent, settings});
    }
    if (found.olderData)
        text += i18n::tr(" Its rich text is from an older version and is converted.");
    // Named for every file, so the list after "Not taken" is never empty; the reasons gathered
    // while reading follow it.
    std::string left = i18n::tr("the sync account");
    for (const std::string& l : found.leftOut)
        left += "; " + l;
    // TRANSLATORS: %1 lists what the import leaves out, separated by "; "
    text += "\n\n" + i18n::fill(i18n::tr("Not taken: %1."), {left});
    return text;
}

// Of an entry in both sets the later change stays; entries new to this machine are added.
void mergeInto(StoreContext& ctx, const plist::Value& dictionary) {
    // Loaded into a queue of its own first, so the entries can be compared with the user's one by
    // one.
    ReminderQueue imported;
    // Throwing here stops the import before the user's queue is touched; importMacPreferences
    // catches and logs it.
    if (!setDataWithDataDictionary(imported, dictionary, ctx.log))
        throw std::runtime_error("the reminders could not be read again");
    ReminderQueue& queue = ctx.queue;
    queue.syncImportedUIDs();
    std::size_t added = 0;
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < imported.size(); ++i) {
        const ReminderEntry entry = imported.entry(i);
        // Looked up afresh in each round, because appending and removing move positions. It also
        // means that an identity found twice in the file is compared with its first copy, already
        // added.
        const auto here = entry.uuid.isString() ? queue.indexOfUUID(entry.uuid.asString()) : std::nullopt;
        if (!here) {
            queue.append(entry);
            ++added;
            continue;
        }
        const plist::Value& mine = queue.reminderDateTimeModified.at(*here);
        // Only a strictly later change keeps the user's entry. With equal dates the file's entry
        // wins, as it does when either date is not a date. A kept entry counts as neither added
        // nor replaced.
        if (mine.isDate() && entry.dateTimeModified.isDate() &&
            mine.asDate() > entry.dateTimeModified.asDate())
            continue;
        // Removed before appending, so that no two entries share an identity. The replaced
        // reminder thereby moves to the end of the queue.
        queue.remove(*here);
        queue.append(entry);
        ++replaced;
    }
    ctx.log.line("importMacPreferences - merged: " + std::to_string(added) + " added, " +
                 std::to_string(replaced) + " replaced");
}

// Adds the items whose text is not yet in the list, then trims from the front. With 8 of the
// user's, 5 from the file and 2 of those known, 11 remain and the first one is dropped.
void mergeRecent(plist::Array& mine, const plist::Array& theirs) {
    for (const plist::Value& item : theirs) {
        bool known = false;
        // `mine` grows during the outer loop, so a text that the file lists twice is added once.
        for (const plist::Value& existing : mine)
            known = known || (existing.isDictionary() &&
                              (existing.asDictionary().find("full_description") ||
                               existing.asDictionary().find("description")) &&
                              recentText(existing) == recentText(item));
        if (!known)
            mine.push_back(item);
    }
    while (mine.size() > kRecentLimit)
        mine.erase(mine.begin());
}

} // namespace

// Reads, asks, then changes, in that order. True only when the data was taken; a refused file, a
// cancelled question and a failure all give false.
bool importMacPreferences(StoreContext& ctx, const std::string& path, richtext::AttachmentScaler* scaler) {
    try {
        const std::string name = fileName(path);
        const FileContents contents = readWholeFile(path, kMaxFileBytes);
        std::variant<MacPreferences, std::string> read = std::string();
        // A file that cannot be read takes the same way as one with the wrong content: its error
        // text becomes the reason for refusal.
        if (contents.status != FileContents::Status::Read)
            read = contents.error;
        else
            read = readMacPreferences(contents.bytes, ctx.clock.now(), ctx.log, scaler);
        if (const auto* refusal = std::get_if<std::string>(&read)) {
            // The log gets the reason as it was written, and the dialog gets it translated.
            ctx.log.line("importMacPreferences - " + path + ": " + *refusal);
            ctx.dialogs.ask(
                {i18n::fill(
                     // TRANSLATORS: %1 is a file's name
                     i18n::tr("\"%1\" is not the Mac program's preferences file"), {name}),
                 // TRANSLATORS: %1 says why the file cannot be taken
                 i18n::fill(i18n::tr("Dorvane can import the preferences file that the Mac program keeps in "
                                     "the Mac's Library/Preferences folder. This file cannot be taken: "
                                     "%1. Nothing was changed."),
                            {refusal->empty() ? *refusal : i18n::translated(refusal->c_str())}),
                 i18n::trc("button", "OK"), ""});
            return false;
        }
        MacPreferences& found = std::get<MacPreferences>(read);

        // Paired with showAllAlerts below, which also runs when the user cancels.
        ctx.host.hideAllAlerts();
        const bool confirmedImport =
            // TRANSLATORS: %1 is a file's name
            ctx.dialogs.ask({i18n::fill(i18n::tr("Import the Mac preferences \"%1\"?"), {name}),
                             summary(found), i18n::trc("button", "Import"), i18n::trc("button", "Cancel")}) ==
            services::Button::Default;
        // Merging no reminders changes none, whereas replacing by an empty set would clear the
        // user's queue.
        bool merge = found.reminderCount == 0; // a file without reminders leaves the queue alone
        bool confirmed = confirmedImport;
        // The choice matters only when both sides have reminders. With an empty queue here, merge
        // stays false and the file's reminders fill it without a second question.
        if (confirmed && ctx.queue.size() > 0 && found.reminderCount > 0) {
            // Replacing can not be undone: the user may still step back here.
            const services::Button answer = ctx.dialogs.ask(
                {i18n::trn("Keep your %n reminder?", "Keep your %n reminders?",
                           static_cast<std::int64_t>(ctx.queue.size())),
                 i18n::tr("Merge adds the Mac's reminders to yours; a reminder found in both keeps its "
                          "later change. Replace puts the Mac's reminders in place of yours; this "
                          "can not be undone unless you save your reminders first."),
                 i18n::trc("button", "Merge"), i18n::trc("button", "Replace"),
                 i18n::trc("button", "Cancel")});
            // Merge is the default button. An answer that is neither this nor Cancel means
            // Replace: merge is false and confirmed stays true.
            merge = answer == services::Button::Default;
            confirmed = answer != services::Button::Cancel;
        }
        // Placed before any change, so the tasks are dealt with while the reminders are still only
        // in the dictionary.
        if (confirmed)
            askAboutTasks(ctx, found.dataDictionary, path);
        ctx.host.showAllAlerts();
        if (!confirmed)
            return false;

        if (merge) {
            mergeInto(ctx, found.dataDictionary);
            mergeRecent(ctx.queue.recentReminders, found.recentReminders);
        } else {
            // A refused dictionary leaves the queue as it was; returning here keeps the file's
            // settings out as well.
            if (!setDataWithDataDictionary(ctx.queue, found.dataDictionary, ctx.log))
                return false;
            // Set apart because setDataWithDataDictionary keeps the recent list the queue already
            // had.
            ctx.queue.recentReminders = found.recentReminders;
        }
        // Only keys found in the file are set; the user's other settings keep their values.
        for (const auto& [key, value] : found.settings)
            ctx.prefs.set(key, value);
        // Saved after both the reminders and the settings are in place, so one save covers the
        // whole import.
        ctx.host.saveDefaults();
        ctx.host.setDataModificationDate();
        ctx.log.line("importMacPreferences - took " + path + (merge ? " (merged)" : " (replaced)"));
        return true;
    } catch (const std::exception& e) {
        ctx.log.line("importMacPreferences - " + path + ": " + e.what());
        return false;
    }
}

// Lets the user pick the file and hands it on. A cancelled panel and an empty path both give false
// without a message.
bool chooseAndImportMacPreferences(StoreContext& ctx, richtext::AttachmentScaler* scaler) {
    try {
        services::OpenPanel panel;
        panel.title = "Choose the Mac program's preferences file";
        panel.prompt = "Import";
        // This only narrows what the panel offers. Whether the file is accepted depends on its
        // content, not on its extension.
        panel.allowedExtensions = {"plist"};
        auto chosen = ctx.dialogs.choosePathToOpen(panel);
        if (!chosen || chosen->empty())
            return false;
        return importMacPreferences(ctx, *chosen, scaler);
    } catch (const std::exception& e) {
        ctx.log.line(e.what());
        return false;
    }
}

} // namespace store
