/*
 * Carries out the controller's menu actions and queue operations, mostly by passing them to the
 * scheduling, store and window code with the shared firing or store context. What remains here is
 * the work around those calls: keeping the clock armed after a tick, checking positions in the
 * queue's lists, and keeping the display switches in step with the preferences store. A confirmed
 * import of settings passes through one routine that reloads everything depending on them.
 */
#include "app/AppController.h"
#include "app/AppFeatures.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "scheduling/StatusMenu.h"
#include "scheduling/Tasks.h"
#include "store/MacImport.h"
#include "store/QueueActions.h"
#include "store/ReminderFiles.h"

#include <exception>
#include <stdexcept>

namespace app {

void AppController::updateMenu() {
    // A save made during the tick calls refresh(), which returns at once while this flag is set.
    // Otherwise it would schedule another tick from inside this one. The clock is armed
    // afterwards, from the state the tick left behind.
    inTick_ = true;
    tick_.updateMenu();
    inTick_ = false;
    armClock();
}

bool AppController::doReminder(std::int64_t index) {
    return scheduling::doReminder(firing_, index);
}

bool AppController::checkExtra(std::int64_t index) {
    return scheduling::checkExtra(firing_, index);
}

bool AppController::doTask(const plist::Value& task) {
    return scheduling::doTask(task, s_.workspace);
}

void AppController::resetRecent(std::int64_t index) {
    // A bad index throws here, unlike in recentReminder(), which ignores one. The sign is tested
    // first because a negative index cast to size_t would become a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= queue_.reminderRecent.size())
        throw std::out_of_range("no entry " + std::to_string(index));
    queue_.reminderRecent[static_cast<std::size_t>(index)] = false;
}

void AppController::recentReminder(std::int64_t tag) {
    // A tag that no longer names an item does nothing: with three recent reminders, tag 3 is
    // ignored.
    if (tag < 0 || static_cast<std::size_t>(tag) >= queue_.recentReminders.size())
        return;
    const plist::Value& item = queue_.recentReminders[static_cast<std::size_t>(tag)];
    if (!item.isDictionary())
        return;
    // The full description is preferred. The plain description serves when the first is missing or
    // not a string, and with neither no editor opens.
    for (const char* key : {"full_description", "description"}) {
        if (const plist::Value* text = item.asDictionary().find(key); text && text->isString()) {
            // A copy: the editor runs in a loop of its own, in which the tick may change the recent list.
            const std::string chosen = text->asString();
            s_.editor.newReminderS(chosen);
            return;
        }
    }
}

void AppController::clearRecent() {
    queue_.recentReminders = plist::Array();
}

void AppController::removeReminder(std::int64_t index) {
    store::removeReminder(storeContext_, index);
}

void AppController::clearQueue() {
    store::clearQueue(storeContext_);
}

void AppController::chooseAndSaveReminders() {
    store::chooseAndSaveReminders(storeContext_);
}

void AppController::chooseAndOpenReminders() {
    store::chooseAndOpenReminders(storeContext_);
}

void AppController::chooseAndImportMacPreferences() {
    if (store::chooseAndImportMacPreferences(storeContext_, s_.oldRichTextScaler))
        settingsImported();
}

void AppController::importMacPreferences(const std::string& path) {
    if (store::importMacPreferences(storeContext_, path, s_.oldRichTextScaler))
        settingsImported();
}

void AppController::settingsImported() {
    // The kept settings are reloaded first, so the steps after it work from the imported values.
    // The closing tick also arms the clock again.
    loadSettings();
    s_.prefsWindow.settingsReplaced();
    s_.menu.createStatusItem(s_.prefs.integerValue("clockoption"));
    updateMenu();
}

bool AppController::applicationOpenFile(const std::string& path) {
    return store::applicationOpenFile(storeContext_, path);
}

void AppController::applicationOpenFiles(const std::vector<std::string>& paths) {
    store::applicationOpenFiles(storeContext_, paths);
}

void AppController::prefs() {
    s_.prefsWindow.showTheWindow();
}

void AppController::about() {
    bringToFront();
    s_.application.showAboutPanel();
}

void AppController::help() {
    bringToFront();
    s_.application.showHelp();
}

void AppController::setShowItemIndex() {
    // The kept copy is flipped and then stored, so readers of either see the same value.
    showItemIndex_ = !showItemIndex_;
    s_.prefs.set("showItemIndex", showItemIndex_);
}

void AppController::setShowRichText() {
    showRichText_ = !showRichText_;
    s_.prefs.set("showRichText", showRichText_);
}

void AppController::truncateReminders() {
    truncateReminders_ = !truncateReminders_;
    s_.prefs.set("truncateReminders", truncateReminders_);
}

void AppController::setShowRuler() {
    // This switch has no kept copy in the controller, so the stored value itself is read and
    // inverted.
    s_.prefs.set("showRuler", !s_.prefs.boolValue("showRuler"));
}

void AppController::quit() {
    s_.application.terminate();
}

void AppController::importCalendarEventsPrefs() {
    s_.prefsWindow.importCalendarEvents();
}

} // namespace app
