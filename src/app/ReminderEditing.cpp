/*
 * Runs the reminder editor and puts its result into the queue. New reminders, Remind Again and
 * snoozed alerts are built as a complete entry and go through addReminder; an edited or deleted
 * entry is looked up again after the editor closes and then changed in place or removed. Changes
 * are followed by a save through the controller. The public operations need controller_ and do
 * nothing without it, and exceptions while the queue is read or changed end in the log.
 */
#include "app/ReminderEditing.h"

#include "app/AppController.h"
#include "editor/ReminderWindowController.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Scheduler.h"

#include <exception>

namespace app {

namespace {

// Stored values may be missing or of another type, so each is checked before it is read. A
// description that is not a string becomes empty text, rich text that is not data becomes empty
// data, and a flag that is not a number counts as off.
editor::EditedEntry editedEntry(const store::ReminderEntry& e, std::int64_t index) {
    editor::EditedEntry entry;
    entry.index = index;
    entry.text = e.description.isString() ? e.description.asString() : std::string();
    entry.rtfData = e.rtf.isData() ? e.rtf.asData() : plist::Data{};
    entry.task = e.task;
    entry.interval = e.interval;
    entry.extra = e.extra;
    entry.offset = e.offset;
    entry.dueDate = e.dueDate.isDate() ? e.dueDate.asDate() : plist::Date{};
    entry.sendSMS = e.sendSMS.isNumber() && e.sendSMS.asBool();
    entry.sendEmail = e.sendEmail.isNumber() && e.sendEmail.asBool();
    return entry;
}

// The editor's results as a new entry: due when chosen, created and modified now, never fired.
store::ReminderEntry newEntry(const editor::ReminderWindowController& ed, plist::Date now) {
    // Starts from the store's blank entry, so what the editor does not supply keeps the store's
    // initial value.
    store::ReminderEntry entry = store::newReminderEntry(now);
    entry.dueDate = ed.reminderDate().date();
    entry.description = ed.reminderDescription();
    entry.rtf = ed.reminderRTFData();
    entry.type = "regular";
    entry.interval = ed.reminderInterval();
    entry.task = ed.reminderTask();
    entry.extra = ed.reminderExtra();
    entry.offset = ed.reminderOffset();
    entry.importedUID = "";
    entry.sendSMS = ed.smsState();
    entry.sendEmail = ed.emailState();
    return entry;
}

} // namespace

editor::EditorContext ReminderEditingController::context() {
    // The callback holds a copy of the controller pointer and calls it unchecked, so callers test
    // controller_ before they ask for a context.
    AppController* c = controller_;
    return editor::EditorContext{
        s_.clock, s_.prefs, s_.dialogs, s_.log, s_.windows, [c] { c->bringToFront(); }, s_.locality};
}

void ReminderEditingController::newReminder() {
    if (!controller_)
        return;
    editor::ReminderWindowController ed(context());
    // The editor has closed when this returns; its results are read from ed straight afterwards.
    ed.init();
    if (!ed.didCancel())
        addReminder(newEntry(ed, s_.clock.now()), true);
}

void ReminderEditingController::newReminderS(const std::string& text) {
    if (!controller_)
        return;
    editor::ReminderWindowController ed(context());
    ed.initWithReminder(text, {});
    // The text came from the recent list: it is not added there again.
    if (!ed.didCancel())
        addReminder(newEntry(ed, s_.clock.now()), false);
}

void ReminderEditingController::remindAgain(const std::string& text,
                                            const std::vector<std::uint8_t>& rtfData) {
    if (!controller_)
        return;
    editor::ReminderWindowController ed(context());
    ed.initWithReminder(text, rtfData);
    // As with a text from the recent list, the false keeps the alert's text from being added to
    // that list.
    if (!ed.didCancel())
        addReminder(newEntry(ed, s_.clock.now()), false);
}

void ReminderEditingController::showReminder(std::int64_t index) {
    if (!controller_)
        return;
    const store::ReminderQueue& queue = controller_->queue();
    editor::EditedEntry entry;
    std::string uuid;
    try {
        // A negative index must be caught before the cast, which would turn -1 into the largest
        // std::size_t. The exception is caught below and logged, and no editor opens.
        if (index < 0)
            throw std::out_of_range("no entry " + std::to_string(index));
        // Works on a copy, and keeps the UUID beside it, because the queue may change while the
        // editor is open.
        const store::ReminderEntry stored = queue.entry(static_cast<std::size_t>(index));
        entry = editedEntry(stored, index);
        uuid = stored.uuid.isString() ? stored.uuid.asString() : std::string();
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return;
    }
    editor::ReminderWindowController ed(context());
    ed.initWithThisReminder(entry);
    if (ed.didCancel())
        return;
    const auto opened = static_cast<std::size_t>(index);
    if (ed.didDelete())
        deleteEntry(uuid, opened);
    else
        updateEntry(uuid, opened, ed);
}

// Finds the entry the editor was opened on, at its present position. If it was opened at index 4
// and entry 1 has since been removed, the UUID now gives 3. When a UUID is known but no longer in
// the queue, the old index is not tried, since another reminder may stand there.
std::optional<std::size_t> ReminderEditingController::findAgain(const std::string& uuid,
                                                                std::size_t openedIndex, const char* what) {
    const store::ReminderQueue& queue = controller_->queue();
    std::optional<std::size_t> index;
    if (!uuid.empty())
        index = queue.indexOfUUID(uuid);
    else if (openedIndex < queue.size()) // an entry without identity can only be found where it was
        index = openedIndex;
    if (!index)
        s_.log.line(std::string(what) + ": the reminder is no longer in the queue");
    return index;
}

bool ReminderEditingController::addReminder(const store::ReminderEntry& entry, bool addToRecent,
                                            Saving saving) {
    if (!controller_)
        return false;
    // The entry and the recent text go in before the save, so that one save covers both. Any
    // exception is logged and reported as false.
    try {
        store::ReminderQueue& queue = controller_->queue();
        controller_->sorter().add(entry);
        if (addToRecent)
            queue.addRecentReminder(entry.description.asString());
        if (saving == Saving::soon)
            controller_->saveSoon();
        else
            saveAndNotify();
        return true;
    } catch (const std::exception& e) {
        s_.log.line(e.what());
        return false;
    }
}

// With useDefaultTask off the result is the store's blank task; otherwise it is a dictionary of
// the type and path from the settings. Snoozed reminders get their task from here.
plist::Value ReminderEditingController::newReminderTask() const {
    if (!s_.prefs.boolValue("useDefaultTask"))
        return store::blankTask();
    return plist::Dictionary{{"type", s_.prefs.integerValue("defaultTask")},
                             {"path", s_.prefs.stringValue("defaultTaskPath")}};
}

void ReminderEditingController::snooze(const alerts::SnoozeNotice& notice) {
    if (!controller_)
        return;
    try {
        // The time is read once, so the entry's creation and its snooze date are counted from the
        // same moment.
        const plist::Date now = s_.clock.now();
        store::ReminderEntry entry = store::newReminderEntry(now);
        entry.dueDate = alerts::snoozeDate(notice.when, now, s_.locality);
        entry.description = notice.reminderMessage;
        entry.rtf = notice.reminderRTFData;
        entry.type = "regular";
        entry.task = newReminderTask();
        entry.sendSMS = notice.smsState;
        entry.sendEmail = notice.emailState;
        // addReminder catches its own exceptions; the handler below is for those thrown while the
        // entry is being built.
        addReminder(entry, false);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

void ReminderEditingController::updateEntry(const std::string& uuid, std::size_t openedIndex,
                                            const editor::ReminderWindowController& ed) {
    try {
        store::ReminderQueue& q = controller_->queue();
        q.syncImportedUIDs();
        const auto found = findAgain(uuid, openedIndex, "Edit");
        if (!found)
            return;
        // The queue keeps each property in a list of its own, so one index must be used for all of
        // them. A list too short for it makes at() throw, which is logged and skips the save.
        const std::size_t i = *found;
        q.reminderQueue.at(i) = ed.reminderDate().date();
        q.reminderDateTimeModified.at(i) = s_.clock.now();
        q.reminderDescriptions.at(i) = ed.reminderDescription();
        q.reminderRTFs.at(i) = ed.reminderRTFData();
        q.reminderTypes.at(i) = "regular";
        q.reminderIntervals.at(i) = ed.reminderInterval();
        q.reminderTasks.at(i) = ed.reminderTask();
        q.reminderExtras.at(i) = ed.reminderExtra();
        q.reminderOffsets.at(i) = ed.reminderOffset();
        // A fired entry fires again at its new date.
        q.reminderRecent.at(i) = false;
        q.addRecentReminder(ed.reminderDescription());
        q.reminderSendSMS.at(i) = ed.smsState();
        q.reminderSendEmail.at(i) = ed.emailState();
        saveAndNotify();
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

void ReminderEditingController::deleteEntry(const std::string& uuid, std::size_t openedIndex) {
    try {
        store::ReminderQueue& q = controller_->queue();
        q.syncImportedUIDs();
        const auto found = findAgain(uuid, openedIndex, "Delete");
        if (!found)
            return;
        // The index is used at once, before anything else can move the entries.
        q.remove(*found);
        saveAndNotify();
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

// Call this after the queue has been changed, because it saves the queue as it stands and then
// sets the modification date.
void ReminderEditingController::saveAndNotify() {
    controller_->saveDefaults();
    controller_->setDataModificationDate();
}

} // namespace app
