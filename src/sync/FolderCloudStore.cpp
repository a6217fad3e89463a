/*
 * Keeps the cloud record as a file in a local folder and answers query, fetch and save on it. Each
 * operation first passes checkFolder, so a folder that is away yields an error instead of looking
 * like an empty store. query reads just the header and remembers its answer in seen_ until the
 * file or folder changes; fetch reads and verifies the whole file. save takes a lock, compares
 * versions, replaces the file by a rename and then clears seen_, so that the next query looks
 * afresh.
 */
#include "sync/FolderCloudStore.h"

#include "store/AtomicFile.h"
#include "sync/CloudRecordFile.h"
#include "sync/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cloudsync {

namespace {

// Sorts system errors into the numbered codes. The text with the path travels along in the
// description, but errorString shows its own text for these codes.
CloudError errnoError(int err, const std::string& what) {
    const std::string text = what + ": " + std::strerror(err); // NOLINT(concurrency-mt-unsafe)
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return {kPermissionFailure, text};
    case ENOSPC:
    case EDQUOT:
        return {kQuotaExceeded, text};
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case EIO:
        return {kNetworkUnavailable, text}; // the folder is gone: an unmounted share
    default:
        return {kNetworkFailure, text};
    }
}

// One integer in nanoseconds, so that two saves within the same second can still be told apart
// where the file system keeps finer times.
std::int64_t modifiedNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Holds an exclusive flock for the object's lifetime, and the constructor waits until it gets it.
// Closing the descriptor releases the lock, as does the end of the process, so a lock file left on
// disk blocks nobody. Callers must ask held(), because a failed open or flock does not throw.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Returns true only after the bytes were written, synced and the file closed without error;
// otherwise err holds the reason. The caller removes the partial file.
bool writeAndSync(const std::filesystem::path& path, const plist::Data& bytes, int& err) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        return false;
    }
    std::size_t done = 0;
    // write may accept fewer bytes than asked, so the loop goes on from done; a signal (EINTR)
    // just repeats the call.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in and the caller never sees a
            // failure with err 0.
            err = n < 0 ? errno : EIO;
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Synced before the caller renames it, or a crash could leave the record's name on a file
    // whose contents never reached the disk.
    if (::fsync(fd) != 0) {
        err = errno;
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        err = errno;
        return false;
    }
    return true;
}

} // namespace

// The lock name comes from a digest of the folder's path, so instances given the same path and
// lock folder share one lock while other folders get their own. folder has been moved from by
// then, so the digest reads folder_, which must stay declared before lockPath_.
FolderCloudStore::FolderCloudStore(std::filesystem::path folder, std::filesystem::path lockFolder)
    : folder_(std::move(folder)),
      lockPath_(lockFolder / ("dorvane-sync-" + sha256Hex(folder_.string()).substr(0, 16) + ".lock")) {}

// Needs the record's stem in front, its extension at the end and a known tool's mark between:
// "DataDictionaryData.sync-conflict-1.dorvanesync" passes, the record itself and its ".part" file
// do not. save deletes by this test, so widening it widens what may be removed.
bool FolderCloudStore::isConflictCopy(const std::string& name) {
    const std::string stem = "DataDictionaryData";
    if (name.rfind(stem, 0) != 0 || name == kName || !name.ends_with(".dorvanesync"))
        return false;
    return name.find(".sync-conflict-") != std::string::npos ||   // Syncthing
           name.find(" (conflicted copy") != std::string::npos || // Nextcloud
           name.find("_conflict-") != std::string::npos;          // ownCloud
}

// Not a pure check: it may write the marker. An empty result means the folder is there and marked.
std::optional<CloudError> FolderCloudStore::checkFolder() {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return CloudError{kStoreUnavailable, "the sync folder " + folder_.string() + " is not there"};
        return errnoError(err, folder_.string());
    }
    if (!S_ISDIR(st.st_mode))
        return CloudError{kStoreUnavailable, folder_.string() + " is not a folder"};
    const std::filesystem::path marker = folder_ / kMarkerName;
    struct stat mst {};
    bool marked = ::stat(marker.c_str(), &mst) == 0;
    // errno means something here only because stat failed. Any error but "not there" is reported,
    // so that an unreadable marker is not taken for a missing one.
    if (!marked && errno != ENOENT)
        return errnoError(errno, marker.string());
    struct stat rst {};
    const bool upgrade = !marked && ::stat(recordPath().c_str(), &rst) == 0; // ours from before markers
    if (!marked && (claim_ || upgrade)) {
        static constexpr const char kText[] =
            "Dorvane keeps its reminders in this folder (DataDictionaryData.dorvanesync).\n"
            "Without this file it takes the folder for one that is away, such as a share not mounted.\n";
        const plist::Data text(kText, kText + sizeof kText - 1);
        // If this fails, claim_ stays set and the next look tries again.
        const store::IoResult written = store::writeFileAtomically(marker, text, 0644);
        if (!written.ok)
            return CloudError{kPermissionFailure, written.error};
        marked = true;
    }
    claim_ = false;
    if (!marked)
        return CloudError{
            kStoreUnavailable,
            folder_.string() + " is not marked as Dorvane's sync folder (no " + kMarkerName +
                "): if it is on a drive or share, mount it; if it is the right folder, choose it "
                "again in the Sync tab"};
    return std::nullopt;
}

// Lists the copies by name and writer. A failed listing is reported through error, whose code
// otherwise stays as the caller set it.
std::vector<ConflictCopy> FolderCloudStore::conflictCopies(CloudError& error) const {
    std::vector<ConflictCopy> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isConflictCopy(name))
            continue;
        // Only its header, to know its writer: a copy is never read as the record.
        plist::Data head(kRecordHeaderMaxBytes);
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // removed meanwhile
        const ssize_t n = ::read(fd, head.data(), head.size());
        ::close(fd);
        // A failed read gives an empty header, which does not decode; the copy is still listed,
        // with no deviceId.
        head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        auto decoded = decodeRecordHeader(head);
        out.push_back({name, std::holds_alternative<CloudRecord>(decoded)
                                 ? std::get<CloudRecord>(decoded).deviceId
                                 : std::string()});
    }
    if (ec)
        error = errnoError(ec.value(), folder_.string());
    return out;
}

// A missing record is answered as kUnknownItem with any conflict copies filled in. An unreadable
// header is reported as damage, not as an error, and without damagedBytes, which fetch supplies.
CloudAnswer FolderCloudStore::query() {
    CloudAnswer answer;
    if (auto away = checkFolder()) {
        answer.error = away;
        seen_.reset();
        return answer;
    }
    struct stat folderStat {
    }, fileStat{};
    if (::stat(folder_.c_str(), &folderStat) != 0) {
        answer.error = errnoError(errno, folder_.string());
        return answer;
    }
    // Both stats are taken before the reads. If the file is replaced while it is being read, the
    // remembered times are the older ones, and the next query reads again.
    const bool present = ::stat(recordPath().c_str(), &fileStat) == 0;
    // Nothing changed since the last look: one stat each, no read.
    if (present && seen_ && seen_->fileTime == modifiedNs(fileStat) &&
        seen_->size == static_cast<std::uintmax_t>(fileStat.st_size) &&
        seen_->folderTime == modifiedNs(folderStat))
        return seen_->answer;
    CloudError listing;
    answer.conflicts = conflictCopies(listing);
    if (listing.code) {
        answer.error = listing;
        return answer;
    }
    if (!present) {
        answer.error = CloudError{kUnknownItem, "no record in " + folder_.string()};
        return answer;
    }
    plist::Data head(kRecordHeaderMaxBytes);
    const int fd = ::open(recordPath().c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? ::read(fd, head.data(), head.size()) : -1;
    // Saved before close, which may overwrite errno.
    const int err = errno;
    if (fd >= 0)
        ::close(fd);
    if (n < 0) {
        answer.error = errnoError(err, recordPath().string());
        return answer;
    }
    head.resize(static_cast<std::size_t>(n));
    auto decoded = decodeRecordHeader(head);
    if (auto* problem = std::get_if<RecordProblem>(&decoded)) {
        answer.damage = problem->reason;
        answer.newerFormat = problem->newerFormat;
        return answer;
    }
    answer.record = std::get<CloudRecord>(decoded);
    // Only a complete answer is remembered; errors and damage are looked at anew each time. The
    // folder's time is part of the key because a conflict copy that appears or goes changes the
    // folder, not the record.
    seen_ = Seen{modifiedNs(fileStat), modifiedNs(folderStat), static_cast<std::uintmax_t>(fileStat.st_size),
                 answer};
    return answer;
}

CloudAnswer FolderCloudStore::fetch() {
    CloudAnswer answer;
    if (auto away = checkFolder()) {
        answer.error = away;
        return answer;
    }
    store::FileContents file = store::readWholeFile(recordPath(), kRecordMaxBytes);
    if (file.status == store::FileContents::Status::Missing) {
        answer.error = CloudError{kUnknownItem, "no record in " + folder_.string()};
        return answer;
    }
    if (file.status != store::FileContents::Status::Read) {
        answer.error = CloudError{kNetworkFailure, file.error};
        return answer;
    }
    auto decoded = decodeRecordFile(file.bytes);
    if (auto* problem = std::get_if<RecordProblem>(&decoded)) {
        answer.damage = problem->reason;
        answer.newerFormat = problem->newerFormat;
        // With a wrong checksum or length the header may still decode, and its generation and
        // writer are passed on beside the damage. This has to come before the bytes are moved out
        // below.
        if (auto header = decodeRecordHeader(file.bytes); std::holds_alternative<CloudRecord>(header))
            answer.record = std::get<CloudRecord>(header);
        answer.damagedBytes = std::move(file.bytes);
        return answer;
    }
    answer.record = std::move(std::get<CloudRecord>(decoded));
    return answer;
}

// The answer carries the new header with its raised generation and version; a later save has to
// bring that version back.
CloudAnswer FolderCloudStore::save(const CloudRecord& record, bool create,
                                   const std::vector<std::string>& resolved) {
    CloudAnswer answer;
    if (auto away = checkFolder()) {
        answer.error = away;
        return answer;
    }
    // Held until the method returns, so comparing the version and renaming the file form one step
    // for everyone who takes this lock.
    FileLock lock(lockPath_);
    if (!lock.held()) {
        answer.error = errnoError(errno, lockPath_.string());
        return answer;
    }
    // The generation again, under the lock: another Dorvane on this machine may have saved meanwhile.
    std::optional<CloudRecord> current;
    store::FileContents head = store::readWholeFile(recordPath(), kRecordMaxBytes);
    if (head.status == store::FileContents::Status::Read) {
        auto decoded = decodeRecordHeader(head.bytes);
        if (std::holds_alternative<CloudRecord>(decoded))
            current = std::get<CloudRecord>(decoded);
        else if (const auto& problem = std::get<RecordProblem>(decoded); problem.newerFormat) {
            answer.error = CloudError{kServerRejectedRequest, problem.reason}; // a later Dorvane's: kept
            return answer;
        }
    } else if (head.status == store::FileContents::Status::Failed) {
        answer.error = CloudError{kNetworkFailure, head.error};
        return answer;
    }
    const bool exists = head.status == store::FileContents::Status::Read;
    // Creating fails if any file is there; a plain save fails if the record is gone or at another
    // version. The exception below is a file that exists but does not decode.
    if (create ? exists : (!current || current->version != record.version)) {
        if (!(!create && exists && !current)) { // a damaged record may be replaced by a plain save
            answer.error = CloudError{kServerRecordChanged, "the record changed meanwhile"};
            return answer;
        }
    }
    CloudRecord next = record;
    // Goes past both sides, so the number does not fall back. With 7 on disk and 7 in hand the
    // result is 8; over a damaged file with 4 in hand it is 5.
    next.generation = std::max(current ? current->generation : 0, record.generation) + 1;
    next.version = std::to_string(next.generation);
    const std::filesystem::path part = folder_ / (std::string(kName) + ".part");
    int err = 0;
    // The rename swaps the file in one step, so a reader finds either the old record or the new
    // one. If the write succeeded and the rename failed, err is still 0 and is taken from errno.
    if (!writeAndSync(part, encodeRecordFile(next), err) ||
        ::rename(part.c_str(), recordPath().c_str()) != 0) {
        if (!err)
            err = errno;
        ::unlink(part.c_str());
        answer.error = errnoError(err, recordPath().string());
        return answer;
    }
    // Syncs the folder so that the rename itself survives a crash. A failure is ignored, as the
    // new record is already in place.
    if (const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Done only after the rename: a save that fails earlier leaves the conflict copies to be
    // resolved again.
    for (const std::string& name : resolved)
        if (isConflictCopy(name)) // only ever a file of ours beside the record
            ::unlink((folder_ / name).c_str());
    next.asset.clear();
    answer.record = std::move(next);
    seen_.reset();
    return answer;
}

} // namespace cloudsync
