#pragma once

#include "preferences/PreferenceSides.h"

namespace cloudsync {
class CloudStoreChoice;
class SyncPreferences;
} // namespace cloudsync
namespace services {
class PreferencesStore;
}

namespace app {

// The preferences window's Sync tab reaches the sync controller: its state, texts and switch, and the
// store choice kept in the settings, whose change is the store's identity-change notice.
class PreferencesSync : public preferences::PreferenceSync {
public:
    PreferencesSync(cloudsync::SyncPreferences& sync, cloudsync::CloudStoreChoice& stores,
                    services::PreferencesStore& prefs)
        : sync_(sync), stores_(stores), prefs_(prefs) {}

    bool syncIsOn() const override;
    bool useiCloud() const override;
    std::string statusText() const override;
    std::string availabilityText(bool usable) const override;
    void switchedUseiCloud(bool on) override;
    std::string syncState() const override;
    StoreChoice storeChoice() const override;
    void chooseStore(const StoreChoice& choice) override;

private:
    cloudsync::SyncPreferences& sync_;
    cloudsync::CloudStoreChoice& stores_;
    services::PreferencesStore& prefs_;
};

} // namespace app
