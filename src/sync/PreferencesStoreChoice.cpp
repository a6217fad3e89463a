#include "sync/PreferencesStoreChoice.h"

#include "platform/services/CredentialStore.h"
#include "platform/services/PreferencesStore.h"
#include "sync/FolderCloudStore.h"
#include "sync/Sha256.h"
#include "sync/SyncPreferences.h"
#include "sync/WebDavCloudBackend.h"
#include "sync/WorkerCloudStore.h"

#include <cstdlib>
#include <unistd.h>

namespace cloudsync {

PreferencesStoreChoice::PreferencesStoreChoice(services::PreferencesStore& prefs,
                                               services::Scheduler& scheduler, tasks::TaskRunner& runner,
                                               std::filesystem::path lockFolder,
                                               services::CredentialStore* credentials)
    : prefs_(prefs), scheduler_(scheduler), runner_(runner), lockFolder_(std::move(lockFolder)),
      credentials_(credentials) {}

PreferencesStoreChoice::~PreferencesStoreChoice() {
    owner_.revoke();
}

std::filesystem::path PreferencesStoreChoice::defaultLockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return runtime;
    return std::filesystem::temp_directory_path();
}

std::string PreferencesStoreChoice::webDavPasswordKey(const std::string& user, const std::string& address) {
    return "webdav:" + user + "@" + address;
}

std::optional<std::filesystem::path> PreferencesStoreChoice::folder() const {
    const std::string kind = prefs_.stringValue(kSyncStoreKindKey);
    if (!kind.empty() && kind != "folder")
        return std::nullopt;
    const std::string path = prefs_.stringValue(kSyncFolderKey);
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    // By its words alone: resolving links would ask the file system, on the main thread, at every pass,
    // and a dead share would freeze the tray.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return std::filesystem::path(normal);
}

std::optional<PreferencesStoreChoice::WebDav> PreferencesStoreChoice::webDav() const {
    if (prefs_.stringValue(kSyncStoreKindKey) != "webdav")
        return std::nullopt;
    WebDav w{prefs_.stringValue(kSyncWebDAVAddressKey), prefs_.stringValue(kSyncWebDAVUserKey), {}, {}};
    // An address that cannot be used is still a choice: its store says what is wrong with it.
    auto parsed = parseWebDavAddress(w.address);
    if (auto* a = std::get_if<WebDavAddress>(&parsed)) {
        w.canonical = a->canonical;
        w.host = a->host;
    } else if (w.address.empty()) {
        return std::nullopt;
    } else {
        w.canonical = w.address;
        w.host = "the WebDAV server";
    }
    return w;
}

CloudStore* PreferencesStoreChoice::store() {
    if (auto w = webDav())
        return webDavStore(*w);
    auto chosen = folder();
    if (!chosen) {
        store_.reset();
        folderBackend_ = nullptr;
        current_.clear();
        return nullptr;
    }
    if (!store_ || "folder:" + chosen->string() != current_) {
        store_.reset();
        auto backend = std::make_unique<FolderCloudStore>(*chosen, lockFolder_);
        folderBackend_ = backend.get();
        if (claim_)
            folderBackend_->claimAtNextLook();
        claim_ = false;
        store_ =
            std::make_unique<WorkerCloudStore>(runner_, scheduler_, std::move(backend), kFolderTimeoutSeconds,
                                               "the sync folder " + chosen->string());
        current_ = "folder:" + chosen->string();
    }
    return store_.get();
}

CloudStore* PreferencesStoreChoice::webDavStore(const WebDav& chosen) {
    const std::string key = webDavPasswordKey(chosen.user, chosen.address);
    if (store_ && current_ == key)
        return store_.get();
    store_.reset();
    folderBackend_ = nullptr;
    current_.clear();
    if (chosen.user.empty()) { // a server open to all: no account, no password
        passwordKey_ = key;
        password_.clear();
    }
    if (credentials_ && passwordKey_ != key) {
        if (reading_ != key) {
            reading_ = key;
            credentials_->readSecret(key, owner_.guard([this, key](std::string secret) {
                if (reading_ != key)
                    return;
                reading_.reset();
                passwordKey_ = key;
                password_ = std::move(secret);
            }));
        }
        return nullptr;
    }
    // No password kept is still worth asking with: the server's refusal says what is missing.
    store_ = std::make_unique<WorkerCloudStore>(
        runner_, scheduler_, std::make_unique<WebDavCloudBackend>(chosen.address, chosen.user, password_));
    current_ = key;
    return store_.get();
}

void PreferencesStoreChoice::claim() {
    if (folderBackend_ && store_)
        folderBackend_->claimAtNextLook(); // before any later operation: the sequence keeps their order
    else
        claim_ = true;
}

void PreferencesStoreChoice::changed() {
    store_.reset(); // its answers still on their way are dropped: they belong to the old settings
    folderBackend_ = nullptr;
    claim_ = true; // chosen in the Sync tab: the folder is ours
    current_.clear();
    passwordKey_.reset();
    password_.clear();
    reading_.reset();
}

std::optional<std::string> PreferencesStoreChoice::identityToken() const {
    if (auto w = webDav())
        return sha256Hex("webdav:" + w->canonical + "\n" + w->user);
    auto chosen = folder();
    if (!chosen)
        return std::nullopt;
    return sha256Hex("folder:" + chosen->string());
}

std::string PreferencesStoreChoice::storeName() const {
    if (auto w = webDav())
        return w->host;
    return "the sync folder";
}

} // namespace cloudsync
