#include "sync/PreferencesStoreChoice.h"

#include "platform/services/PreferencesStore.h"
#include "sync/FolderCloudStore.h"
#include "sync/Sha256.h"
#include "sync/SyncPreferences.h"
#include "sync/WorkerCloudStore.h"

#include <cstdlib>
#include <unistd.h>

namespace cloudsync {

PreferencesStoreChoice::PreferencesStoreChoice(services::PreferencesStore& prefs,
                                               services::Scheduler& scheduler,
                                               std::filesystem::path lockFolder)
    : prefs_(prefs), scheduler_(scheduler), lockFolder_(std::move(lockFolder)) {}

PreferencesStoreChoice::~PreferencesStoreChoice() = default;

std::filesystem::path PreferencesStoreChoice::defaultLockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return runtime;
    return std::filesystem::temp_directory_path();
}

std::optional<std::filesystem::path> PreferencesStoreChoice::folder() const {
    const std::string kind = prefs_.stringValue(kSyncStoreKindKey);
    if (!kind.empty() && kind != "folder")
        return std::nullopt;
    const std::string path = prefs_.stringValue(kSyncFolderKey);
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::filesystem::path(path) : canonical;
}

CloudStore* PreferencesStoreChoice::store() {
    auto chosen = folder();
    if (!chosen) {
        store_.reset();
        return nullptr;
    }
    if (!store_ || *chosen != current_) {
        store_.reset();
        store_ = std::make_unique<WorkerCloudStore>(scheduler_,
                                                    std::make_unique<FolderCloudStore>(*chosen, lockFolder_));
        current_ = *chosen;
    }
    return store_.get();
}

std::optional<std::string> PreferencesStoreChoice::identityToken() const {
    auto chosen = folder();
    if (!chosen)
        return std::nullopt;
    return sha256Hex("folder:" + chosen->string());
}

} // namespace cloudsync
