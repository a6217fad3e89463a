#pragma once

#include "platform/services/Scheduler.h"
#include "plist/Value.h"
#include "sync/CloudStore.h"
#include "sync/SyncNotices.h"
#include "sync/SyncPreferences.h"
#include "tasks/TaskRunner.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace services {
class Clock;
class Dialogs;
class Log;
class PreferencesStore;
} // namespace services

namespace cloudsync {

// What the sync asks of the application controller.
class SyncControllerDelegate {
public:
    virtual ~SyncControllerDelegate() = default;
    // Shows the window the sync's questions belong to; false when there is none (nothing is asked).
    virtual bool alertWindowParent() = 0;
    virtual void stateChanged(const std::string& state) = 0;
    virtual std::optional<plist::Dictionary> getDataDictionary() = 0;
    // Replaces the whole queue after the complete check; false (and nothing changed) when it fails.
    virtual bool setDataWithDataDictionary(const plist::Value& dictionary) = 0;
    // Appends the entries whose "reminderUUID" is not in the queue yet; calls setDataModificationDate
    // when any was appended. Only entries whose identity is in onlyThese when that is given.
    virtual void mergeDataWithDataDictionary(const plist::Value& dictionary,
                                             const std::vector<std::string>* onlyThese = nullptr) = 0;
    // A notice that needs no answer (a kept copy, an unreadable download).
    virtual void tellUser(const std::string& message, const std::string& informative) = 0;
};

struct SyncServices {
    services::Clock& clock;
    services::Scheduler& scheduler;
    services::Log& log;
    services::Dialogs& dialogs;
    services::PreferencesStore& prefs;
    CloudStoreChoice& stores;
};

struct SyncConfig {
    // Where a local queue is kept before a cloud copy replaces it, and unreadable downloads.
    std::filesystem::path keptFolder;
};

// Keeps the reminder queue in the chosen cloud store (iCloudController on the Mac, where the store was
// iCloud; its log lines keep that name): a pass every 3 s compares the local change date,
// the last-synced date and the record's date, and creates, uploads or downloads the record.
class SyncController : public SyncNotices, public SyncPreferences {
public:
    SyncController(SyncServices services, SyncConfig config);
    ~SyncController() override;
    SyncController(const SyncController&) = delete;
    SyncController& operator=(const SyncController&) = delete;

    void setDelegate(SyncControllerDelegate* delegate) { delegate_ = delegate; }

    // Life cycle.
    void start();
    void setUpSync();
    void launchSyncTimer(double seconds);
    void doSync();

    void changeStateTo(const std::string& state);
    void setSyncing(bool syncing);
    bool isSyncing() const { return isSyncing_; }
    static std::string errorString(const CloudError& error);
    // The same in the user's language.
    static std::string shownErrorString(const CloudError& error);

    // Identity and account.
    std::optional<std::string> storeIdentity() const;
    void setUpForCurrentStoreIdentity();
    std::optional<std::string> accountKey();
    void synchronizeAccount();
    void setAccountObject(std::optional<plist::Value> value, const std::string& key);
    std::optional<plist::Value> accountObjectForKey(const std::string& key);
    bool syncIsOn() const;
    bool useiCloud();
    bool canUseiCloud();
    bool isFirstLaunchWithiCloudOn();
    void askUseiCloudIfFirstLaunchWithiCloudOn() override;
    void iCloudAccountAvailabilityChanged();

    // Data copies.
    std::optional<plist::Data> dataDictionaryDataFromData();
    bool setDataFromDataDictionaryData(const plist::Data* data);
    bool setDataFromiCloudUserAccount();
    void saveDataToiCloudUserAccount();
    void saveLocal();
    void restoreLocal();
    std::int64_t countLocal();
    void setDataModificationDate() override;
    plist::Date dataModificationDate();

    // Transfers.
    void putInitialData();
    void putData(CloudRecord record);
    void setData(CloudRecord record);

    // The choice between local and cloud storage, and the merge.
    void inviteUserToUseiCloud();
    void setUseiCloud(bool use);
    void willUseiCloud();
    void willUseLocal();
    void askMerge();
    void mergeLocalToiCloudTimerAction();
    bool mergeDataFromDataDictionaryData(const plist::Data* data);
    bool mergePending() const { return mergeTimer_.has_value(); }

    // SyncPreferences
    std::string syncStatusText() const override { return statusText_; }
    std::string syncState() const override { return state_; }
    bool usesCloudStore() override { return useiCloud(); }
    void switchedUseiCloud(bool on) override;
    void storeChanged() override {
        s_.stores.changed();
        iCloudAccountAvailabilityChanged();
    }

    std::uint64_t passCount() const { return passes_; }
    const std::string& deviceId() const { return deviceId_; }

private:
    enum class Age { same, newer, older, concurrent };
    void loadAccounts();
    void resumePasses();
    Age ageOf(const CloudRecord& record);
    void putDataAs(CloudRecord record, std::optional<plist::Date> keepDate);
    void noteConflictCopies(const std::vector<ConflictCopy>& copies);
    void storeUnavailable(const CloudError& error, const char* state);
    std::string reasonOf(const CloudError& error) const;
    std::string shownReasonOf(const CloudError& error) const;
    void showPendingNotice();
    plist::Dictionary* account();
    void setStatusText(std::string text);
    bool changedSinceSync();
    void markSynced(const CloudRecord& record, plist::Date uploadedChange, const plist::Data* asset);
    void queryAnswered(CloudAnswer answer);
    void ownSaveChecked(const CloudRecord& header, CloudAnswer whole);
    void compare(const CloudRecord& record);
    // The chosen store, or none after ending the pass.
    CloudStore* storeOrStop();
    void delayedSetData(CloudAnswer answer);
    std::optional<std::filesystem::path> keep(const plist::Data& bytes, const std::string& what,
                                              const std::string& extension);
    bool ask(const std::string& message, const std::string& informative, const std::string& first,
             const std::string& second);
    void later(double seconds, std::function<void()> action);
    std::string connectedText() const;
    // The store's name as the user reads it (the log keeps storeName(), in English).
    std::string shownStoreName() const;
    void writeAccounts(const char* key);

    SyncServices s_;
    SyncConfig config_;
    SyncControllerDelegate* delegate_ = nullptr;

    bool restoreLocal_ = false;
    std::optional<services::Scheduler::TimerId> mergeTimer_;
    bool isSyncing_ = false;
    plist::Dictionary iCloudUserAccountKeys_;
    plist::Dictionary iCloudUserAccounts_;
    std::optional<std::string> accountKey_; // of the token it was found for
    std::optional<std::string> accountKeyToken_;

    std::string statusText_;
    std::string state_;
    std::uint64_t passes_ = 0;
    std::uint64_t changes_ = 0; // local changes since launch, to notice one made during a transfer
    std::vector<std::string> resolvedConflicts_;
    struct LastUpload {
        plist::Date change;
        plist::Array uuids;
        std::vector<std::uint8_t> digest; // of the asset sent
        // A save of ours (this one or an earlier) was found cut on the server: a record written over it
        // need not hold what that save or our last sync held, so nothing counts as deleted elsewhere.
        bool leftCut = false;
    };
    std::optional<LastUpload> lastUpload_; // to know our own save when its answer was lost
    bool offLogged_ = false;
    bool combineNext_ = false;             // the next download is combined with this queue against kBaseUUIDs
    std::string ignoredOlder_;             // the older record last logged as ignored
    std::vector<std::string> otherCopies_; // conflict copies of other computers, logged once
    std::optional<std::pair<std::string, std::string>> pendingNotice_;
    int noticePasses_ = 0;
    int damagedWaits_ = 0; // passes left for a damaged record's writer to mend it before we do
    std::string deviceId_;
    std::optional<services::Scheduler::TimerId> syncTimer_;
    std::vector<services::Scheduler::TimerId> delayed_;
    tasks::Owner owner_; // last: the stores' answers stop first
};

} // namespace cloudsync
