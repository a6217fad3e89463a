#pragma once

#include "sync/CloudStore.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace cloudsync {

// The record as one file in a folder that a sync tool (Syncthing, the Nextcloud client, a NAS) keeps in
// step between machines. A save locks a file outside the synced folder, checks the generation again,
// writes "<name>.part" (which such tools leave alone), syncs it and renames it over the record. The
// conflict copies those tools leave beside the record are offered with every query.
class FolderCloudStore : public CloudBackend {
public:
    // lockFolder: outside the synced folder ($XDG_RUNTIME_DIR), so the lock never travels.
    FolderCloudStore(std::filesystem::path folder, std::filesystem::path lockFolder);

    CloudAnswer query() override;
    CloudAnswer fetch() override;
    CloudAnswer save(const CloudRecord& record, bool create,
                     const std::vector<std::string>& resolved) override;

    // Whether a file name is a sync tool's conflict copy of the record.
    static bool isConflictCopy(const std::string& name);

    // The folder is ours from now on: the next look writes the marker in it. Any thread.
    void claimAtNextLook() { claim_ = true; }
    // Beside the record; its absence tells a folder that is away (an unmounted share's bare mount
    // point, a folder that is not the chosen one) from an empty store.
    static constexpr const char* kMarkerName = "DataDictionaryData.dorvanefolder";

private:
    struct Seen {
        std::int64_t fileTime = 0, folderTime = 0;
        std::uintmax_t size = 0;
        CloudAnswer answer;
    };

    std::filesystem::path recordPath() const { return folder_ / kName; }
    std::vector<ConflictCopy> conflictCopies(CloudError& error) const;
    // Whether the folder is there and ours (the marker written first when claimed, or when the folder
    // already holds our record from before markers existed).
    std::optional<CloudError> checkFolder();

    static constexpr const char* kName = "DataDictionaryData.dorvanesync";
    std::filesystem::path folder_;
    std::filesystem::path lockPath_;
    std::optional<Seen> seen_; // the last query, for a folder that did not change since
    std::atomic<bool> claim_ = false;
};

} // namespace cloudsync
