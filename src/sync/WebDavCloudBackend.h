#pragma once

#include "sync/CloudStore.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace cloudsync {

// A WebDAV folder as written by the user, checked and put in one canonical form:
// "scheme://host[:port]/path/" with the scheme and host in lower case, the default port left out and
// one trailing slash.
struct WebDavAddress {
    std::string canonical;
    std::string host;
    bool secure = false;   // https
    bool loopback = false; // this computer: plain http is allowed there only
};
// The address, or why it cannot be used.
std::variant<WebDavAddress, std::string> parseWebDavAddress(const std::string& address);

// What a PROPFIND of the record tells: its ETag (W/ dropped: a condition compares strongly), its
// Last-Modified and its length.
struct WebDavProperties {
    std::string etag;
    std::string lastModified;
    std::optional<std::uint64_t> length;
    // What tells one version from the next: the ETag, else the date and length.
    std::string changeKey() const {
        return !etag.empty() ? etag
                             : "modified " + lastModified + " length " + std::to_string(length.value_or(0));
    }
};
// From a multistatus answer: the properties of its first response that has any; an empty etag and length
// 0 when nothing is there yet (Apache's LOCK of a missing file). An answer that does not parse (empty, an
// HTML page, cut short) or names no properties gives the reason instead: it is never "no record".
std::variant<WebDavProperties, std::string> parseRecordProperties(std::span<const std::uint8_t> multistatus);

// The record as one file in a folder of a WebDAV server (Nextcloud, ownCloud, Apache, rclone, ...),
// spoken to with libcurl on the calling thread (the store's worker).
//
// Reads are a PROPFIND of the ETag, then a GET, then the ETag again, so the header and the version
// always belong together; a pass with nothing new costs one PROPFIND. Saves are conditional on the
// ETag the record was read at (If-Match, or If-None-Match: * to create). The first operation probes
// whether the server honours those conditions; one that ignores them is written to under an exclusive
// LOCK, and one that can do neither is refused: two computers could overwrite each other there.
class WebDavCloudBackend : public CloudBackend {
public:
    struct Options {
        long timeoutSeconds = 30;
        // Apache gives a weak ETag during the second a file was written and answers 412 to any If-Match
        // then: a save whose record did not change is tried again after this wait.
        double weakTagWaitSeconds = 1.1;
        int weakTagRetries = 3;
        std::string caFile; // extra certificate authorities (a test's own); empty: the system's
    };
    enum class Mode { unknown, conditional, locking, unsafe };

    WebDavCloudBackend(std::string address, std::string user, std::string password);
    WebDavCloudBackend(std::string address, std::string user, std::string password, Options options);
    ~WebDavCloudBackend() override;
    WebDavCloudBackend(const WebDavCloudBackend&) = delete;
    WebDavCloudBackend& operator=(const WebDavCloudBackend&) = delete;

    CloudAnswer query() override;
    CloudAnswer fetch() override;
    CloudAnswer save(const CloudRecord& record, bool create,
                     const std::vector<std::string>& resolved) override;
    void cancel() override { cancelled_ = true; }

    Mode mode() const { return mode_; }
    std::uint64_t requestsMade() const { return requests_; }

    struct Reply {
        long status = 0;
        int curlCode = 0;
        std::string curlError;
        std::map<std::string, std::string> headers; // names in lower case
        plist::Data body;
        bool tooLarge = false;
    };

private:
    // A header (or the whole record) and the ETag it was read at.
    struct Snapshot {
        std::optional<CloudError> error;
        bool absent = false; // no record, or an empty file left by a LOCK
        std::string etag;    // as the server names it (empty on a server without ETags)
        std::string key;     // what tells its versions apart: the ETag, else date and length
        std::string version; // the ETag, or on a server without ETags the record's own checksum
        CloudRecord record;
        std::optional<std::string> damage;
        bool newerFormat = false;
        plist::Data bytes;
    };

    Reply request(const char* method, const std::string& url, const std::vector<std::string>& headers,
                  const plist::Data* body, std::size_t maxBody, bool stopWhenFull = false);
    std::optional<CloudError> refusal();
    std::optional<CloudError> probe();
    std::optional<CloudError> makeFolder();
    std::variant<WebDavProperties, CloudError> properties(const std::string& url);
    Snapshot read(bool whole, std::optional<WebDavProperties> first = std::nullopt);
    CloudAnswer answerOf(Snapshot snapshot, bool whole);
    CloudError errorOf(const Reply& reply, const char* method);
    // expectedTag: the If-Match condition; empty: If-None-Match: *.
    CloudAnswer put(const CloudRecord& record, bool create, const std::string& lockToken,
                    std::string expectedTag);
    std::variant<std::string, CloudError> lock(const std::string& url);
    void unlock(const std::string& url, const std::string& token);
    // The token of a lock this store took and never released, if the server still holds one.
    std::optional<std::string> ownLock(const std::string& url);
    void noteBackOff(const Reply& reply);
    void pause(double seconds) const;

    std::optional<WebDavAddress> address_;
    std::string addressProblem_;
    std::string user_, password_;
    Options options_;
    std::string recordUrl_;
    std::string lockOwner_; // ours alone, to know our own lock again
    void* curl_ = nullptr;
    Mode mode_ = Mode::unknown;
    bool canLock_ = false;
    bool etags_ = true; // the server names ETags; without them a save is made safe by the lock alone
    std::optional<std::string> leftoverLock_; // ours, whose UNLOCK was not heard
    std::atomic<std::uint64_t> requests_ = 0;
    std::atomic<bool> cancelled_ = false;
    std::chrono::steady_clock::time_point notBefore_{};
    CloudError backOffError_;
    int busyStreak_ = 0;
    std::optional<Snapshot> seen_; // the last header read, for an ETag that did not change since
};

} // namespace cloudsync
