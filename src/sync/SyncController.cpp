/*
 * Keeps a separate account for each cloud store and moves copies of the reminder queue between the
 * delegate, the preferences and that account. The store's identity token leads to an account key,
 * and the key to a dictionary of dates, flags and a queue copy. Without a token, account reads
 * give nothing and writes are dropped. setAccountObject changes memory only; synchronizeAccount
 * must follow to store it. While the cloud is not in use, changes save the queue under
 * kSavedLocal, from where it returns when the store goes away. Passes start from a one-shot timer
 * that calls doSync.
 */
#include "sync/SyncController.h"

#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "plist/KeyedArchive.h"
#include "store/ReminderQueue.h"

#include <exception>

namespace cloudsync {

namespace {

// Maps an account key, a UUID made here, to the archived token of its store; kAccounts maps the
// same key to the account's dictionary.
constexpr const char* kAccountKeys = "iCloudUserAccountKeys";
constexpr const char* kAccounts = "iCloudUserAccounts";
constexpr const char* kTokenKey = "UbiquityIdentityToken";
constexpr const char* kSavedLocal = "savedLocalData";
constexpr const char* kDeviceKey = "syncDeviceID";

plist::Data archiveToken(const std::string& token) {
    return plist::keyedArchive(plist::Value(token));
}

// Anything but an archived string, undecodable bytes included, counts as no token, so a damaged
// entry matches no store.
std::optional<std::string> unarchiveToken(const plist::Value* v) {
    if (!v || !v->isData())
        return std::nullopt;
    try {
        plist::Value token = plist::keyedUnarchive(v->asData());
        if (token.isString())
            return token.asString();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<plist::Value> decodeArchive(const plist::Data* data) {
    if (!data)
        return std::nullopt;
    try {
        return plist::keyedUnarchive(*data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

SyncController::SyncController(SyncServices services, SyncConfig config)
    : s_(services), config_(std::move(config)) {
    deviceId_ = s_.prefs.stringValue(kDeviceKey);
    if (deviceId_.empty()) {
        deviceId_ = store::UUIDString();
        s_.prefs.set(kDeviceKey, deviceId_);
    }
    // Whoever asks first (the preferences window while it is made) must find the stored accounts:
    // an account key made over an empty table would replace every stored one.
    loadAccounts();
}

void SyncController::loadAccounts() {
    const auto load = [&](const char* key, plist::Dictionary& into) {
        const plist::Value* v = s_.prefs.find(key);
        if (v && v->isDictionary()) {
            into = v->asDictionary();
        } else {
            // A missing or wrongly typed table is replaced in the preferences at once.
            into = plist::Dictionary();
            s_.prefs.set(key, into);
        }
    };
    load(kAccountKeys, iCloudUserAccountKeys_);
    load(kAccounts, iCloudUserAccounts_);
    // The remembered key was found in the old table and may not be in the new one.
    accountKey_.reset();
}

SyncController::~SyncController() {
    owner_.revoke(); // nothing answered from here on reaches a half-destroyed controller
    if (syncTimer_)
        s_.scheduler.cancel(*syncTimer_);
    if (mergeTimer_)
        s_.scheduler.cancel(*mergeTimer_);
    for (auto id : delayed_)
        s_.scheduler.cancel(id);
}

void SyncController::later(double seconds, std::function<void()> action) {
    delayed_.push_back(s_.scheduler.scheduleOnce(seconds, std::move(action)));
    // The ids are kept for the destructor to cancel. At 65 the oldest 32 go and 33 stay, which
    // relies on the delays being short.
    if (delayed_.size() > 64)
        delayed_.erase(delayed_.begin(), delayed_.begin() + 32); // long finished
}

void SyncController::start() {
    s_.log.line("iCloudController: awakeFromNib");
    mergeTimer_.reset();
    setUpSync();
    launchSyncTimer(1.0);
}

void SyncController::setUpSync() {
    isSyncing_ = false;
    restoreLocal_ = false;
    // This reads the tables afresh from the preferences, so account values set without a
    // synchronizeAccount after them are dropped here.
    loadAccounts();
    setAccountObject(plist::Value(false), "databaseExists");
    // A new account starts with a last sync earlier than any real change.
    if (!accountObjectForKey("ourModificationDateLastSynced"))
        setAccountObject(plist::Value(store::kDistantPast), "ourModificationDateLastSynced");
    restoreLocal_ = false;
    s_.prefs.flush();
    synchronizeAccount();
    setUpForCurrentStoreIdentity();
    resumePasses();
}

void SyncController::resumePasses() {
    // Passes run only while the store is in use (or a restore of the local set is due).
    if (!syncTimer_ && (canUseiCloud() || restoreLocal_))
        launchSyncTimer(1.0);
}

// At most one pass is pending: a new call replaces the timer still waiting.
void SyncController::launchSyncTimer(double seconds) {
    if (syncTimer_)
        s_.scheduler.cancel(*syncTimer_);
    syncTimer_ = s_.scheduler.scheduleOnce(seconds, [this] {
        // Cleared before the pass, so that code run by doSync sees no timer pending and does not
        // cancel one that has already fired.
        syncTimer_.reset();
        doSync();
    });
}

// The state changes at once, but the delegate hears of it 0.1 s later, with the state of this call
// even if another has followed. It is tested again then because it may have been cleared
// meanwhile.
void SyncController::changeStateTo(const std::string& state) {
    state_ = state;
    if (!delegate_)
        return;
    later(0.1, [this, state] {
        if (delegate_)
            delegate_->stateChanged(state);
    });
}

void SyncController::setSyncing(bool syncing) {
    if (syncing == isSyncing_)
        s_.log.line("setSyncing to same value.");
    isSyncing_ = syncing;
}

void SyncController::setStatusText(std::string text) {
    statusText_ = std::move(text);
}

std::string SyncController::connectedText() const {
    // TRANSLATORS: the Sync tab's state; %1 is where reminders are synced ("the sync folder", a server's
    // name)
    return i18n::fill(i18n::tr("Connected to %1"), {shownStoreName()});
}

std::string SyncController::shownStoreName() const {
    std::string name = s_.stores.storeName();
    // The stores' own names for a place without one; a server is named by its host.
    for (const char* known : {i18n::noop("the sync folder"), i18n::noop("the WebDAV server")})
        if (name == known)
            return i18n::translated(known);
    return name;
}

// Identity and account.

std::optional<std::string> SyncController::storeIdentity() const {
    return s_.stores.identityToken();
}

void SyncController::setUpForCurrentStoreIdentity() {
    // Must be read before the token is overwritten below: a token before and none now means the
    // store went away, and only then does the local set come back.
    const auto previous = unarchiveToken(s_.prefs.find(kTokenKey));
    const auto current = storeIdentity();
    if (current)
        s_.prefs.set(kTokenKey, archiveToken(*current));
    else
        s_.prefs.remove(kTokenKey);
    s_.prefs.flush();
    if (!setDataFromiCloudUserAccount() && previous && !current)
        restoreLocal();
}

std::optional<std::string> SyncController::accountKey() {
    const auto token = storeIdentity();
    if (!token)
        return std::nullopt;
    // The remembered key holds only for the token it was found with; choosing another store forces
    // a new search.
    if (accountKey_ && accountKeyToken_ == token)
        return accountKey_;
    std::optional<std::string> found;
    for (const auto& [key, archived] : iCloudUserAccountKeys_)
        if (unarchiveToken(&archived) == token)
            found = key;
    if (!found) {
        // A store not seen before gets its own key, stored at once so that the next launch finds
        // the same account. Going from one store to another and back finds the first key again.
        found = store::UUIDString();
        iCloudUserAccountKeys_.set(*found, archiveToken(*token));
        s_.prefs.set(kAccountKeys, iCloudUserAccountKeys_);
        s_.prefs.flush();
    }
    accountKey_ = found;
    accountKeyToken_ = token;
    return found;
}

// The pointer leads into iCloudUserAccounts_, so use it at once and do not keep it across a call
// that may reload or change the table.
plist::Dictionary* SyncController::account() {
    const auto key = accountKey();
    if (!key)
        return nullptr;
    plist::Value* v = iCloudUserAccounts_.find(*key);
    if (!v || !v->isDictionary()) {
        iCloudUserAccounts_.set(*key, plist::Dictionary());
        writeAccounts(kAccounts);
        // Looked up again, since the earlier result was null or pointed to the value just
        // replaced.
        v = iCloudUserAccounts_.find(*key);
    }
    return &v->asDictionary();
}

void SyncController::writeAccounts(const char* key) {
    s_.prefs.set(key, iCloudUserAccounts_);
    s_.prefs.flush();
}

void SyncController::synchronizeAccount() {
    if (account())
        writeAccounts(kAccounts);
}

// Passing no value erases the key.
void SyncController::setAccountObject(std::optional<plist::Value> value, const std::string& key) {
    plist::Dictionary* a = account();
    if (!a)
        return;
    if (value)
        a->set(key, std::move(*value));
    else
        a->erase(key);
}

std::optional<plist::Value> SyncController::accountObjectForKey(const std::string& key) {
    plist::Dictionary* a = account();
    if (!a)
        return std::nullopt;
    const plist::Value* v = a->find(key);
    return v ? std::optional<plist::Value>(*v) : std::nullopt;
}

// Tells only that a store with an identity is chosen; the user's consent is the separate useiCloud
// flag in its account, and canUseiCloud needs both.
bool SyncController::syncIsOn() const {
    return storeIdentity().has_value();
}

bool SyncController::useiCloud() {
    auto v = accountObjectForKey("useiCloud");
    return v && v->isNumber() && v->asBool();
}

bool SyncController::canUseiCloud() {
    return syncIsOn() && useiCloud();
}

// Asking changes the answer: the mark is set here, and its presence counts, not its value, so each
// account gets true once. The local queue is saved at that moment, before a cloud copy can replace
// it.
bool SyncController::isFirstLaunchWithiCloudOn() {
    if (!syncIsOn() || accountObjectForKey("firstLaunchWithiCloudOn"))
        return false;
    setAccountObject(plist::Value(false), "firstLaunchWithiCloudOn");
    saveLocal();
    synchronizeAccount();
    return true;
}

void SyncController::askUseiCloudIfFirstLaunchWithiCloudOn() {
    if (isFirstLaunchWithiCloudOn() && !useiCloud())
        inviteUserToUseiCloud();
}

void SyncController::iCloudAccountAvailabilityChanged() {
    s_.log.line("iCloudController: iCloudAccountAvailabilityChanged");
    if (isFirstLaunchWithiCloudOn() && !useiCloud())
        inviteUserToUseiCloud();
    setUpSync();
}

// Data copies.

std::optional<plist::Data> SyncController::dataDictionaryDataFromData() {
    if (!delegate_)
        return std::nullopt;
    auto dict = delegate_->getDataDictionary();
    if (!dict)
        return std::nullopt;
    try {
        return plist::keyedArchive(plist::Value(std::move(*dict)));
    } catch (const std::exception& e) {
        // A failed archive yields nothing, and the callers then leave the copy they already have
        // in place.
        s_.log.line(e.what());
        return std::nullopt;
    }
}

bool SyncController::setDataFromDataDictionaryData(const plist::Data* data) {
    s_.log.line("iCloudController: setDataFromDataDictionaryData");
    auto root = decodeArchive(data);
    if (!root || !root->isDictionary() || !delegate_)
        return false;
    return delegate_->setDataWithDataDictionary(*root);
}

bool SyncController::setDataFromiCloudUserAccount() {
    if (!canUseiCloud())
        return false;
    // This is a copy of the account's value, so the bytes stay valid even if replacing the queue
    // changes the account.
    auto copy = accountObjectForKey("userAccountDataDictionaryData");
    if (!copy || !copy->isData())
        return false;
    return setDataFromDataDictionaryData(&copy->asData());
}

void SyncController::saveDataToiCloudUserAccount() {
    if (!canUseiCloud())
        return;
    if (auto data = dataDictionaryDataFromData())
        setAccountObject(plist::Value(std::move(*data)), "userAccountDataDictionaryData");
}

void SyncController::saveLocal() {
    s_.log.line("iCloudController: saveLocal");
    if (auto data = dataDictionaryDataFromData()) {
        s_.prefs.set(kSavedLocal, std::move(*data));
        s_.prefs.flush();
    }
}

void SyncController::restoreLocal() {
    s_.log.line("iCloudController: restoreLocal");
    const plist::Value* saved = s_.prefs.find(kSavedLocal);
    if (!saved || !saved->isData()) {
        s_.log.line("There is no saved local data.");
        return;
    }
    // Copied because saved points into the preferences, where the key may be rewritten or removed
    // while the queue is replaced.
    const plist::Data copy = saved->asData();
    // The saved set is removed only once the queue has taken it, so a failed restore can be tried
    // again.
    if (setDataFromDataDictionaryData(&copy)) {
        s_.prefs.remove(kSavedLocal);
        s_.prefs.flush();
    }
}

// Counts the saved copy, not the live queue; a missing or unreadable copy counts as 0.
std::int64_t SyncController::countLocal() {
    s_.log.line("iCloudController: countLocal");
    const plist::Value* saved = s_.prefs.find(kSavedLocal);
    auto root = decodeArchive(saved && saved->isData() ? &saved->asData() : nullptr);
    if (!root || !root->isDictionary())
        return 0;
    const plist::Value* due = root->asDictionary().find("reminderQueue");
    return due && due->isArray() ? static_cast<std::int64_t>(due->asArray().size()) : 0;
}

void SyncController::setDataModificationDate() {
    // Counted in both modes, before the early return, so a transfer under way can notice the
    // change.
    ++changes_;
    if (!canUseiCloud()) {
        saveLocal();
        return;
    }
    // The date and the queue copy are both set in memory first, then written together by
    // synchronizeAccount.
    setAccountObject(plist::Value(s_.clock.now()), "dataModificationDate");
    if (auto data = dataDictionaryDataFromData())
        setAccountObject(plist::Value(std::move(*data)), "userAccountDataDictionaryData");
    synchronizeAccount();
}

// With no date stored, the data counts as older than any real change.
plist::Date SyncController::dataModificationDate() {
    auto v = accountObjectForKey("dataModificationDate");
    return v && v->isDate() ? v->asDate() : store::kDistantPast;
}

} // namespace cloudsync
