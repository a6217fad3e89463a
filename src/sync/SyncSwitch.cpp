// The choice between local and cloud storage, and the merge of the local set into the cloud set.
#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "plist/KeyedArchive.h"
#include "store/ReminderQueue.h"
#include "sync/SyncController.h"

#include <exception>

namespace cloudsync {

bool SyncController::ask(const std::string& message, const std::string& informative, const std::string& first,
                         const std::string& second) {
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
        // TRANSLATORS: %1 is where reminders are synced: "the sync folder", or the WebDAV server's name
        ask(i18n::fill(i18n::tr("Would you like to use %1 to store your reminders?"), {shownStoreName()}),
            i18n::tr("If you select \"Local Only\" you can turn this option on later in the preferences."),
            i18n::tr("Local Only"),
            // TRANSLATORS: a button; %1 is where reminders are synced ("the sync folder", a server's name)
            i18n::fill(i18n::tr("Use %1"), {shownStoreName()}));
    later(0.1, [this, localOnly] { setUseiCloud(!localOnly); });
}

void SyncController::switchedUseiCloud(bool on) {
    if (!on && !useiCloud())
        return;
    if (on && !syncIsOn()) {
        if (delegate_)
            delegate_->tellUser(
                i18n::tr("Choose where to sync first."),
                i18n::tr("A sync folder or a WebDAV account must be chosen before reminders can be "
                         "kept there."));
        return;
    }
    if (!delegate_ || !delegate_->alertWindowParent())
        return;
    const std::string store = shownStoreName();
    const bool yes =
        on ? ask(i18n::fill(
                     // TRANSLATORS: %1 is where reminders are synced: "the sync folder", or the WebDAV
                     // server's name
                     i18n::tr("Use %1 to store reminders?"), {store}),
                 i18n::tr("You will be asked if you want to merge any current reminders that are "
                          "local to this device."),
                 i18n::trc("button", "Yes"), i18n::trc("button", "Cancel"))
           // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's name)
           : ask(i18n::fill(i18n::tr("Stop using %1 to store reminders?"), {store}),
                 // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's name)
                 i18n::fill(i18n::tr("Your current reminders will remain in %1 but will not be "
                                     "visible on this device."),
                            {store}),
                 i18n::trc("button", "Yes"), i18n::trc("button", "Cancel"));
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
    // TRANSLATORS: %1 is where reminders are synced: "the sync folder", or the WebDAV server's name
    ask(i18n::fill(i18n::tr("Dorvane will now display and store reminders in %1."), {shownStoreName()}),
        i18n::tr("Any existing local reminders will remain on this computer."), i18n::trc("button", "OK"),
        "");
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
    ask(i18n::tr("Dorvane will now display and store reminders locally on this computer."),
        // TRANSLATORS: %1 is where reminders are synced: "the sync folder", or the WebDAV server's name
        i18n::fill(i18n::tr("Any existing reminders in %1 will remain there."), {shownStoreName()}),
        i18n::trc("button", "OK"), "");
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
    const std::string store = shownStoreName();
    // TRANSLATORS: %1 is where reminders are synced: "the sync folder", or the WebDAV server's name
    if (!ask(i18n::fill(i18n::tr("Merge with %1?"), {store}),
             // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's name)
             i18n::fill(i18n::trn("%n reminder will be processed for possible merging with %1: only unique "
                                  "reminders will be merged.",
                                  "%n reminders will be processed for possible merging with %1: only unique "
                                  "reminders will be merged.",
                                  n),
                        {store}),
             i18n::tr("Merge"), i18n::tr("Don't Merge"))) {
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
