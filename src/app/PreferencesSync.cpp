#include "app/PreferencesSync.h"

#include "i18n/Translate.h"
#include "platform/services/PreferencesStore.h"
#include "sync/CloudStore.h"
#include "sync/SyncPreferences.h"

namespace app {

bool PreferencesSync::syncIsOn() const {
    return stores_.identityToken().has_value();
}

bool PreferencesSync::useiCloud() const {
    return sync_.usesCloudStore();
}

std::string PreferencesSync::statusText() const {
    return sync_.syncStatusText();
}

std::string PreferencesSync::availabilityText(bool usable) const {
    if (!usable)
        return i18n::tr(
            "A sync folder or a WebDAV account must be chosen first, otherwise you can not keep your "
            "reminders in step between computers. Choose one above and press Apply.");
    const std::string name = stores_.storeName();
    // Never "available" above a failure: the line below says what went wrong.
    const bool failing = sync_.syncState().rfind("red", 0) == 0;
    // A store is the sync folder or a WebDAV server by its host name; the folder has whole sentences of its
    // own, so a translator need not fit a phrase into a sentence.
    if (name == "the sync folder")
        return failing ? i18n::tr(
                             "The sync folder is chosen, but Dorvane cannot use it at the moment; the reason "
                             "is shown below.")
                       : i18n::tr("The sync folder is available, so you can store your reminders in the sync "
                                  "folder.");
    return failing
               ? i18n::fill(
                     // TRANSLATORS: %1 is the name of the WebDAV server that holds the reminders.
                     i18n::tr("%1 is chosen, but Dorvane cannot use it at the moment; the reason is shown "
                              "below."),
                     {name})
               // TRANSLATORS: %1 is the name of the WebDAV server that holds the reminders.
               : i18n::fill(i18n::tr("%1 is available, so you can store your reminders in %1."), {name});
}

void PreferencesSync::switchedUseiCloud(bool on) {
    sync_.switchedUseiCloud(on);
}

std::string PreferencesSync::syncState() const {
    return sync_.syncState();
}

PreferencesSync::StoreChoice PreferencesSync::storeChoice() const {
    StoreChoice choice;
    choice.kind =
        prefs_.stringValue(cloudsync::kSyncStoreKindKey) == "webdav" ? StoreKind::webdav : StoreKind::folder;
    choice.folder = prefs_.stringValue(cloudsync::kSyncFolderKey);
    choice.address = prefs_.stringValue(cloudsync::kSyncWebDAVAddressKey);
    choice.user = prefs_.stringValue(cloudsync::kSyncWebDAVUserKey);
    return choice;
}

void PreferencesSync::chooseStore(const StoreChoice& choice) {
    prefs_.set(cloudsync::kSyncStoreKindKey,
               std::string(choice.kind == StoreKind::webdav ? "webdav" : "folder"));
    prefs_.set(cloudsync::kSyncFolderKey, choice.folder);
    prefs_.set(cloudsync::kSyncWebDAVAddressKey, choice.address);
    prefs_.set(cloudsync::kSyncWebDAVUserKey, choice.user);
    prefs_.flush();
    sync_.storeChanged();
}

} // namespace app
