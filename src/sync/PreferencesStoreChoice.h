#pragma once

#include "sync/CloudStore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace services {
class PreferencesStore;
class Scheduler;
} // namespace services

namespace cloudsync {

// The store the settings name: the folder store ("syncStoreKind" "folder", the default, with
// "syncFolder"). A WebDAV choice answers no store yet. The store is made again when its folder changes.
class PreferencesStoreChoice : public CloudStoreChoice {
public:
    PreferencesStoreChoice(services::PreferencesStore& prefs, services::Scheduler& scheduler,
                           std::filesystem::path lockFolder);
    ~PreferencesStoreChoice() override;

    CloudStore* store() override;
    std::optional<std::string> identityToken() const override;
    std::string storeName() const override { return "the sync folder"; }

    static std::filesystem::path defaultLockFolder();

private:
    std::optional<std::filesystem::path> folder() const;

    services::PreferencesStore& prefs_;
    services::Scheduler& scheduler_;
    std::filesystem::path lockFolder_;
    std::filesystem::path current_;
    std::unique_ptr<CloudStore> store_;
};

} // namespace cloudsync
