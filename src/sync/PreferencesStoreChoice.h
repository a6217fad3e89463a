#pragma once

#include "sync/CloudStore.h"
#include "tasks/TaskRunner.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace services {
class CredentialStore;
class PreferencesStore;
class Scheduler;
} // namespace services

namespace cloudsync {

class FolderCloudStore;

// The store the settings name: the folder store ("syncStoreKind" "folder", the default, with
// "syncFolder"), or a WebDAV folder ("webdav", with "syncWebDAVAddress" and "syncWebDAVUser", the
// password in the credential store under webDavPasswordKey; no user: a server open to all). The store is made
// again when its settings change, or after changed().
class PreferencesStoreChoice : public CloudStoreChoice {
public:
    // The stores' calls run on sequences of runner.
    PreferencesStoreChoice(services::PreferencesStore& prefs, services::Scheduler& scheduler,
                           tasks::TaskRunner& runner, std::filesystem::path lockFolder,
                           services::CredentialStore* credentials = nullptr);
    ~PreferencesStoreChoice() override;

    // None until the WebDAV password has been read (the secret service may take its time).
    CloudStore* store() override;
    std::optional<std::string> identityToken() const override;
    std::string storeName() const override;
    void changed() override;
    void claim() override;

    // A folder call taking longer than this leaves the store unavailable until it returns.
    static constexpr double kFolderTimeoutSeconds = 10;

    static std::filesystem::path defaultLockFolder();
    // Where the password of a WebDAV account is kept: the stored settings exactly as they stand.
    static std::string webDavPasswordKey(const std::string& user, const std::string& address);

private:
    struct WebDav {
        std::string address, user; // as stored
        std::string canonical, host;
    };
    std::optional<std::filesystem::path> folder() const;
    std::optional<WebDav> webDav() const;
    CloudStore* webDavStore(const WebDav& chosen);

    services::PreferencesStore& prefs_;
    services::Scheduler& scheduler_;
    tasks::TaskRunner& runner_;
    std::filesystem::path lockFolder_;
    services::CredentialStore* credentials_;
    std::string current_; // what the store in hand was made from
    std::unique_ptr<CloudStore> store_;
    FolderCloudStore* folderBackend_ = nullptr; // inside store_, when that is a folder's
    bool claim_ = false;
    std::optional<std::string> passwordKey_; // the key password_ was read for
    std::string password_;
    std::optional<std::string> reading_; // the key being read
    tasks::Owner owner_;                 // last: the keyring's answer stops first
};

} // namespace cloudsync
