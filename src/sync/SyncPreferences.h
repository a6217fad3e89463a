#pragma once

#include <string>

namespace cloudsync {

// Settings keys of the store choice, read by the store factory and written by the preferences window.
inline constexpr const char* kSyncStoreKindKey = "syncStoreKind"; // "folder" (the default) or "webdav"
inline constexpr const char* kSyncFolderKey = "syncFolder";
inline constexpr const char* kSyncWebDAVAddressKey = "syncWebDAVAddress";
inline constexpr const char* kSyncWebDAVUserKey = "syncWebDAVUser";

// What the preferences window's Sync tab shows and changes. The WebDAV password goes through its own
// services::CredentialStore; after writing the keys above (or the password), the window calls
// storeChanged(), which is the store's identity-change notice.
class SyncPreferences {
public:
    virtual ~SyncPreferences() = default;
    virtual std::string syncStatusText() const = 0;
    // The last state passed to the delegate ("none", "green", "yellow_upload", "red", ...).
    virtual std::string syncState() const = 0;
    // The switch's stored position for the current store.
    virtual bool usesCloudStore() = 0;
    // The switch was moved: confirms with the user, then switches.
    virtual void switchedUseiCloud(bool on) = 0;
    virtual void storeChanged() = 0;
};

} // namespace cloudsync
