#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cloudsync {

// Error numbers of the sync status texts (see errorString).
enum CloudErrorCode : int {
    kNetworkUnavailable = 3,
    kNetworkFailure = 4,
    kServiceUnavailable = 6,
    kRequestRateLimited = 7,
    kNotAuthenticated = 9,
    kPermissionFailure = 10,
    kUnknownItem = 11,
    kServerRejectedRequest = 15,
    kServerRecordChanged = 14,
    kZoneBusy = 23,
    kQuotaExceeded = 25,
    // Ours, beyond the numbered texts: the description is the whole message.
    kStoreUnsafe = 1000, // the store cannot keep two computers from overwriting each other
    // The store is away (a folder not there or not ours, a share not mounted, a vanished WebDAV
    // collection, a file system that does not answer): never a place to create a record in.
    kStoreUnavailable = 1001,
    kBadAnswer = 1002, // an answer that cannot be read: an error to retry, never "no record"
};

struct CloudError {
    int code = 0;
    std::string description; // the store's own words, for codes without a text of ours
};

// The one record of the store. A query fills everything but the asset.
struct CloudRecord {
    plist::Date ourModificationDate;
    std::uint64_t generation = 0; // one more at every save
    std::string deviceId;         // who wrote it
    std::string version;          // the store's version of what it holds; a save carries it back
    plist::Data asset;            // the keyed archive of the data dictionary
};

// A copy that a file-syncing tool left beside the record when two machines wrote at once.
struct ConflictCopy {
    std::string name;
    std::string deviceId; // who wrote it, when its header can be read
};

struct CloudAnswer {
    std::optional<CloudError> error; // kUnknownItem: no record yet
    bool folderMissing = false; // with kUnknownItem: the folder that holds the record is not there either
    CloudRecord record;
    std::vector<ConflictCopy> conflicts;
    // A record that was fetched but cannot be read (damaged, a newer format, a wrong checksum): the
    // reason, and the bytes as they were, to be kept aside.
    std::optional<std::string> damage;
    bool newerFormat = false; // the damage is a format this version cannot read: never written over
    plist::Data damagedBytes;
};

// The store's operations as a blocking conversation, run on a worker thread.
class CloudBackend {
public:
    virtual ~CloudBackend() = default;
    // The record's header (no asset) and the conflict copies waiting beside it.
    virtual CloudAnswer query() = 0;
    // The whole record.
    virtual CloudAnswer fetch() = 0;
    // create: the record must not exist yet; otherwise it must still be at record.version. A record
    // that moved on meanwhile is kServerRecordChanged. The conflict copies named in resolved are
    // removed once the save is in place. The answer holds the new header.
    virtual CloudAnswer save(const CloudRecord& record, bool create,
                             const std::vector<std::string>& resolved) = 0;
    // Called from another thread: the operation under way ends soon, with an error.
    virtual void cancel() {}
};

// The same operations for the main thread: they return at once, and done runs later on the main thread.
class CloudStore {
public:
    using Done = std::function<void(CloudAnswer)>;
    virtual ~CloudStore() = default;
    virtual void query(Done done) = 0;
    virtual void fetch(Done done) = 0;
    virtual void save(CloudRecord record, bool create, std::vector<std::string> resolved, Done done) = 0;
};

// Which store the user chose, if any.
class CloudStoreChoice {
public:
    virtual ~CloudStoreChoice() = default;
    // None while no store is chosen (the cloud is "off").
    virtual CloudStore* store() = 0;
    // The identity of the chosen store: a digest of its canonical address and user, or of the folder.
    virtual std::optional<std::string> identityToken() const = 0;
    // "the sync folder", or the server's host name, for the status texts.
    virtual std::string storeName() const = 0;
    // The user changed the store's settings or its password: forget what was made from them.
    virtual void changed() {}
    // The user chose to keep reminders in this store: a folder is marked as ours.
    virtual void claim() {}
};

} // namespace cloudsync
