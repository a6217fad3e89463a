// The choice between local and cloud storage, and the merge of the local set into the cloud set.
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "plist/KeyedArchive.h"
#include "store/ReminderQueue.h"
#include "sync/SyncController.h"

#include <exception>

namespace cloudsync {

bool SyncController::ask(const std::string& message, const std::string& informative,
                           const std::string& first, const std::string& second) {
    services::Question q;
    q.title = message;
    q.message = informative;
    q.defaultButton = first;
    q.alternateButton = second;
    return s_.dialogs.ask(q) == services::Button::Default;
}

void SyncController::inviteUserToUseiCloud() {
    s_.log.line("iCloudController: inviteUserToUseiCloud");
    if (!delegate_ || !delegate_->alertWindowParent())
        return;
    const bool localOnly =
        ask("Would you like to use " + s_.stores.storeName() + " to store your reminders?",
            "If you select \"Local Only\" you can turn this option on later in the preferences.",
            "Local Only", "Use " + s_.stores.storeName());
    later(0.1, [this, localOnly] { setUseiCloud(!localOnly); });
}

void SyncController::switchedUseiCloud(bool on) {
    if (!on && !useiCloud())
        return;
    if (on && !syncIsOn()) {
        if (delegate_)
            delegate_->tellUser("Choose where to sync first.",
                                "A sync folder or a WebDAV account must be chosen before reminders can be "
                                "kept there.");
        return;
    }
    if (!delegate_ || !delegate_->alertWindowParent())
        return;
    const std::string store = s_.stores.storeName();
    const bool yes = on ? ask("Use " + store + " to store reminders?",
                              "You will be asked if you want to merge any current reminders that are local "
                              "to this device.",
                              "Yes", "Cancel")
                        : ask("Stop using " + store + " to store reminders?",
                              "Your current reminders will remain in " + store +
                                  " but will not be visible on this device.",
                              "Yes", "Cancel");
    if (!yes) {
        s_.log.line("Cancelled");
        return;
    }
    later(0.1, [this, on] { setUseiCloud(on); });
}

void SyncController::setUseiCloud(bool use) {
    s_.log.line("iCloudController: setUseiCloud");
    if (use)
        willUseiCloud();
    else
        willUseLocal();
}

void SyncController::willUseiCloud() {
    if (!delegate_ || !delegate_->alertWindowParent())
        return;
    ask("Dorvane will now display and store reminders in " + s_.stores.storeName() + ".",
        "Any existing local reminders will remain on this computer.", "OK", "");
    saveLocal();
    s_.stores.claim();
    setAccountObject(plist::Value(true), "useiCloud");
    setAccountObject(plist::Value(store::kDistantPast), "ourModificationDateLastSynced");
    setAccountObject(std::nullopt, "generationLastSynced");
    setAccountObject(std::nullopt, "deviceLastSynced");
    synchronizeAccount();
    setUpSync();
    later(0.1, [this] { askMerge(); });
}

void SyncController::willUseLocal() {
    if (!delegate_ || !delegate_->alertWindowParent())
        return;
    ask("Dorvane will now display and store reminders locally on this computer.",
        "Any existing reminders in " + s_.stores.storeName() + " will remain there.", "OK", "");
    setAccountObject(plist::Value(false), "useiCloud");
    synchronizeAccount();
    restoreLocal_ = true;
    resumePasses();
}

void SyncController::askMerge() {
    s_.log.line("iCloudController: askMerge");
    const std::int64_t n = countLocal();
    s_.log.line("Number of local reminders = " + std::to_string(n));
    if (n == 0 || !delegate_ || !delegate_->alertWindowParent())
        return;
    const std::string store = s_.stores.storeName();
    const std::string what = n == 1 ? std::string("1 reminder") : std::to_string(n) + " reminders";
    if (!ask("Merge with " + store + "?",
             what + " will be processed for possible merging with " + store +
                 ": only unique reminders will be merged.",
             "Merge", "Don't Merge")) {
        s_.log.line("Don't Merge");
        return;
    }
    s_.log.line("Merge");
    if (mergeTimer_)
        s_.scheduler.cancel(*mergeTimer_);
    mergeTimer_ = s_.scheduler.scheduleRepeating(1.0, [this] { mergeLocalToiCloudTimerAction(); });
}

void SyncController::mergeLocalToiCloudTimerAction() {
    auto synced = accountObjectForKey("ourModificationDateLastSynced");
    if (!synced || !synced->isDate() || synced->asDate() == store::kDistantPast)
        return;
    s_.log.line("iCloudController: mergeLocalToiCloud");
    const plist::Value* saved = s_.prefs.find("savedLocalData");
    const bool done = !saved || !saved->isData() || mergeDataFromDataDictionaryData(&saved->asData());
    if (done && mergeTimer_) {
        s_.scheduler.cancel(*mergeTimer_);
        mergeTimer_.reset();
    }
}

bool SyncController::mergeDataFromDataDictionaryData(const plist::Data* data) {
    s_.log.line("iCloudController: mergeDataFromDataDictionaryData");
    if (!data || !delegate_)
        return false;
    try {
        plist::Value root = plist::keyedUnarchive(*data);
        if (!root.isDictionary())
            return false;
        delegate_->mergeDataWithDataDictionary(root);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace cloudsync
