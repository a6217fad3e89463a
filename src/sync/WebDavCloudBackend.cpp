/*
 * Keeps one record file in a WebDAV folder over libcurl, so that several computers can share it
 * without overwriting each other's saves. query, fetch and save first go through refusal(), which
 * probes the server on first use and settles whether writes are guarded by conditional headers, by
 * a lock, or turned away. A read puts a GET between two PROPFINDs to tie the bytes to one version;
 * a save compares that version, writes, and reads the header back to learn the new one. The single
 * curl handle, the probe's findings, the last header seen, the back-off time and an unreleased
 * lock token carry over between calls, so calls must not overlap.
 */
#include "sync/WebDavCloudBackend.h"

#include "dav/DavXml.h"
#include "sync/CloudRecordFile.h"
#include "sync/Sha256.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <random>
#include <thread>

namespace cloudsync {

namespace {

constexpr const char* kDav = dav::kDavNamespace;
constexpr const char* kPropfindBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                      "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:getcontentlength/>"
                                      "<d:getlastmodified/>"
                                      "</d:prop></d:propfind>";
constexpr const char* kLockDiscoveryBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                           "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:lockdiscovery/></d:prop>"
                                           "</d:propfind>";
// Long enough for a save on a slow line; short, since a lock whose UNLOCK was lost holds others off.
constexpr const char* kLockTimeout = "Timeout: Second-20";
// Caps the wait a server can ask for, so that a huge or far-off Retry-After holds the store off
// for an hour at most.
constexpr int kMaxRetryAfterSeconds = 3600;
// Body limit for each request but the record's GET. An answer beyond it ends the transfer with
// tooLarge set.
constexpr std::size_t kMaxPropfindBytes = 1 << 20;
constexpr const char* kNoEtagReason = "this server does not say when a file changed (no ETag)";

std::string lower(std::string s) {
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative numbers, which
    // it does not accept.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    // Text of nothing but blanks has no first character to find, and gives an empty string instead
    // of a substr from npos.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The ETag as a condition: a weak one's W/ dropped, since If-Match compares strongly.
std::string strongTag(std::string tag) {
    tag = trim(tag);
    // W/"5f" becomes "5f" with its quotes kept, since the tag is sent back in If-Match just as it
    // stands here.
    if (tag.rfind("W/", 0) == 0 || tag.rfind("w/", 0) == 0)
        tag.erase(0, 2);
    return tag;
}

// A 207 passes too, so callers that need a multistatus answer compare with 207 themselves.
bool ok(long status) {
    return status >= 200 && status < 300;
}

// Owns a URL handle for one scope. u is null when curl could not allocate it, which
// parseWebDavAddress checks first.
struct CurlUrl {
    CURLU* u = curl_url();
    ~CurlUrl() { curl_url_cleanup(u); }
    // An absent part and an unreadable one both come back empty. curl allocates the text, so it is
    // copied and then released with curl_free.
    std::string part(CURLUPart which) const {
        char* text = nullptr;
        if (curl_url_get(u, which, &text, 0) != CURLUE_OK || !text)
            return {};
        std::string s = text;
        curl_free(text);
        return s;
    }
};

void initCurl() {
    // A static local runs the global set-up once per process, however many backends or address
    // checks ask for it, and the language makes concurrent first calls wait for it.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// What the callbacks need to know about one request. It lives on request()'s stack, so its
// pointers hold only while curl_easy_perform runs. stopWhenFull turns reaching maxBody from an
// error into the wanted end.
struct Transfer {
    WebDavCloudBackend::Reply* reply;
    std::size_t maxBody;
    bool stopWhenFull;
    const std::atomic<bool>* cancelled;
};

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which is how a cancel
    // ends a transfer already under way.
    return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    plist::Data& body = t.reply->body;
    // With maxBody 100, 80 bytes held and 30 arriving, 20 are kept and 0 is returned; curl sees
    // fewer bytes taken than offered and stops with a write error. The body cannot outgrow
    // maxBody, so the subtraction for room does not wrap. A chunk that fills the limit exactly is
    // still accepted.
    if (body.size() + n > t.maxBody) {
        const std::size_t room = t.maxBody - body.size();
        body.insert(body.end(), data, data + room);
        if (!t.stopWhenFull)
            t.reply->tooLarge = true;
        return 0; // enough: the transfer stops here
    }
    body.insert(body.end(), data, data + n);
    return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& reply = *static_cast<WebDavCloudBackend::Reply*>(user);
    const std::size_t n = size * count;
    const std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        reply.headers.clear(); // a new answer (after a 100 Continue)
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        // Names are lowered so that lookups such as "retry-after" match whatever case the server
        // uses. The split is at the first colon, which leaves a URL in the value whole; a header
        // sent twice keeps its last value.
        reply.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
    }
    // Lines without a colon, such as the blank one that ends the headers, must also be reported as
    // taken, or curl would abort.
    return n;
}

bool isDav(const xmlNode* n, const char* name) {
    return dav::isElement(n, kDav, name);
}

const xmlNode* davChild(const xmlNode* n, const char* name) {
    return dav::child(n, kDav, name);
}

using dav::textOf;

// Each property set a multistatus answer gives with status 200.
template <class Visit> void forEachProp(std::span<const std::uint8_t> body, Visit visit) {
    // The nodes handed to visit belong to this document and are gone on return, so visit must copy
    // out whatever it keeps.
    const dav::XmlDoc doc =
        dav::parseXml(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    for (const auto& response : dav::responses(doc.get()))
        if (response.prop)
            visit(response.prop);
}

std::string parentOf(const std::string& folderUrl, std::size_t originLength) {
    // "https://host/a/b/" -> "https://host/a/"; the origin itself has no parent to make.
    if (folderUrl.size() <= originLength + 1)
        return {};
    const auto slash = folderUrl.rfind('/', folderUrl.size() - 2);
    if (slash == std::string::npos || slash < originLength)
        return {};
    return folderUrl.substr(0, slash + 1);
}

// Sixty-four random bits, one byte per draw, which keep this instance's lock owner and probe file
// apart from those of other computers.
std::string randomHex() {
    std::random_device device;
    std::uint8_t bytes[8];
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(device());
    return toHex(bytes);
}

// The generation alone does not identify a save: two computers that both start from 7 both write
// 8. The device and the date tell the two apart.
bool sameHeader(const CloudRecord& a, const CloudRecord& b) {
    return a.generation == b.generation && a.deviceId == b.deviceId &&
           a.ourModificationDate == b.ourModificationDate;
}

} // namespace

std::variant<WebDavAddress, std::string> parseWebDavAddress(const std::string& address) {
    initCurl();
    const std::string text = trim(address);
    if (text.empty())
        return std::string("no WebDAV address is set");
    CurlUrl url;
    // With no flags given curl does not guess a scheme, so a bare "host/dav" ends here as not
    // being a web address.
    if (!url.u || curl_url_set(url.u, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::string("\"" + text + "\" is not a web address");
    WebDavAddress out;
    const std::string scheme = lower(url.part(CURLUPART_SCHEME));
    if (scheme != "https" && scheme != "http")
        return std::string("the WebDAV address must start with https://");
    if (!url.part(CURLUPART_USER).empty() || !url.part(CURLUPART_PASSWORD).empty())
        return std::string("the WebDAV address must not hold a user name or password");
    // The record's file name is appended to this address, and behind a ? or # it would no longer
    // be part of the path.
    if (!url.part(CURLUPART_QUERY).empty() || !url.part(CURLUPART_FRAGMENT).empty())
        return std::string("the WebDAV address must name a folder, without ? or #");
    out.host = lower(url.part(CURLUPART_HOST));
    if (out.host.empty())
        return std::string("the WebDAV address has no server name");
    out.secure = scheme == "https";
    // curl gives an IPv6 host in brackets: "[::1]" has size 5, so substr(1, 3) leaves "::1". The
    // brackets stay in out.host until the canonical address, which needs them, has been put
    // together.
    const std::string bare = out.host.front() == '[' ? out.host.substr(1, out.host.size() - 2) : out.host;
    out.loopback = bare == "localhost" || bare.rfind("127.", 0) == 0 || bare == "::1";
    std::string port = url.part(CURLUPART_PORT);
    // The scheme's default port is dropped, so that an address with it and one without it come out
    // the same.
    if ((out.secure && port == "443") || (!out.secure && port == "80"))
        port.clear();
    std::string path = url.part(CURLUPART_PATH);
    // The closing slash is relied on later: the record name is appended straight after it, and
    // parentOf() counts on it.
    if (path.empty() || path.back() != '/')
        path += '/';
    out.canonical = scheme + "://" + out.host + (port.empty() ? "" : ":" + port) + path;
    if (out.host.front() == '[')
        out.host = bare;
    return out;
}

// Reads the tag, date and length of one file out of a PROPFIND answer, or returns why the answer
// cannot be used. A length of 0 is how an empty placeholder is reported, which read() then treats
// as no record.
std::variant<WebDavProperties, std::string> parseRecordProperties(std::span<const std::uint8_t> multistatus) {
    const dav::XmlDoc doc = dav::parseXml(
        std::string_view(reinterpret_cast<const char*>(multistatus.data()), multistatus.size()));
    if (!doc)
        return std::string(multistatus.empty() ? "the answer is empty"
                                               : "the answer is not XML (cut short, or a web page)");
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!dav::isElement(root, kDav, "multistatus"))
        return std::string("the answer is not a WebDAV multistatus");
    const std::vector<dav::Response> responses = dav::responses(doc.get());
    // The first response that carries properties is used, and any others are passed over; the
    // requests ask with Depth 0, about a single resource.
    const auto withProps =
        std::find_if(responses.begin(), responses.end(), [](const dav::Response& r) { return r.prop; });
    if (responses.empty())
        return std::string("the answer names no file");
    WebDavProperties p;
    if (withProps == responses.end()) { // named, with none of its properties: Apache's lock placeholder
        p.length = 0;
        return p;
    }
    const xmlNode* prop = withProps->prop;
    if (const xmlNode* tag = davChild(prop, "getetag"))
        p.etag = strongTag(textOf(tag));
    if (const xmlNode* modified = davChild(prop, "getlastmodified"))
        p.lastModified = textOf(modified);
    if (const xmlNode* length = davChild(prop, "getcontentlength")) {
        const std::string n = textOf(length);
        // At most 18 digits fit in 64 bits, so stoull cannot throw. Anything else leaves the
        // length unset, meaning unknown, which is not the same as 0.
        if (!n.empty() && n.size() < 19 &&
            std::all_of(n.begin(), n.end(), [](unsigned char ch) { return std::isdigit(ch); }))
            p.length = std::stoull(n);
    }
    if (p.etag.empty() && !p.length)
        p.length = 0; // nothing yet: what Apache's LOCK leaves where no file was
    return p;
}

WebDavCloudBackend::WebDavCloudBackend(std::string address, std::string user, std::string password)
    : WebDavCloudBackend(std::move(address), std::move(user), std::move(password), Options{}) {}

WebDavCloudBackend::WebDavCloudBackend(std::string address, std::string user, std::string password,
                                       Options options)
    : user_(std::move(user)), password_(std::move(password)), options_(std::move(options)) {
    initCurl();
    auto parsed = parseWebDavAddress(address);
    // A bad address is stored rather than thrown. query, fetch and save get it back from refusal()
    // before anything reads address_, which stays empty in this case.
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        addressProblem_ = *problem;
    } else {
        address_ = std::get<WebDavAddress>(parsed);
        // Basic authentication sends the password in readable form, so plain http with a user name
        // is accepted just for this machine itself. Without a user name request() sends no
        // password at all.
        if (!address_->secure && !address_->loopback && !user_.empty())
            addressProblem_ = "the password would cross the network unencrypted: use an https:// address";
        recordUrl_ = address_->canonical + kRecordFileName;
    }
    curl_ = curl_easy_init();
    // ownLock() recognises this instance's locks by this exact text, so it must stay the same for
    // the life of the object.
    lockOwner_ = "Dorvane " + randomHex();
}

WebDavCloudBackend::~WebDavCloudBackend() {
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// One blocking exchange on the shared handle. An HTTP refusal is not a curl error: curlCode is for
// transfers that failed, and callers look at it before they trust status or body.
WebDavCloudBackend::Reply WebDavCloudBackend::request(const char* method, const std::string& url,
                                                      const std::vector<std::string>& headers,
                                                      const plist::Data* body, std::size_t maxBody,
                                                      bool stopWhenFull) {
    Reply reply;
    CURL* c = static_cast<CURL*>(curl_);
    // A cancel before the start reports the same code as one in mid-transfer. It also stops
    // clean-up requests, so an UNLOCK not sent for this reason leaves its token to be tried before
    // the next lock.
    if (!c || cancelled_) {
        reply.curlCode = c ? CURLE_ABORTED_BY_CALLBACK : CURLE_FAILED_INIT;
        reply.curlError = c ? "cancelled" : "cannot start a transfer";
        return reply;
    }
    ++requests_;
    curl_easy_reset(c); // keeps the open connection for the next request
    Transfer t{&reply, maxBody, stopWhenFull, &cancelled_};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L); // a moved folder is the user's to correct
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options_.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options_.timeoutSeconds);
    // Without this curl may time out name lookups with a signal, which does not suit a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Dorvane");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Basic only: sent with the first request, so that a pass costs one round trip; never in the URL.
    if (!user_.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password_.c_str());
    }
    // This replaces just the method word. A request with a body goes out the way curl sends a
    // POST, through POSTFIELDS below, under the name PUT, LOCK or PROPFIND.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
    if (std::string_view(method) == "GET")
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // curl leaves the progress callback off by default; without this line a cancel would go
    // unnoticed until the transfer ended by itself.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> list(nullptr, curl_slist_free_all);
    // An empty Expect removes the header curl would add for larger bodies, so a save does not wait
    // for a 100 Continue first.
    curl_slist* h = curl_slist_append(nullptr, "Expect:");
    for (const std::string& line : headers)
        h = curl_slist_append(h, line.c_str());
    if (body) {
        // curl does not copy the body, so the caller's data must outlive the transfer. The size is
        // given because a record is binary and may hold zero bytes, where a plain string would
        // end.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body->data()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    // curl reads the header list during the transfer without copying it; its owner therefore lives
    // to the end of this function and frees it on the way out.
    list.reset(h);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    // A write error is expected when onBody() cut the answer off on purpose, as for a header read,
    // and the reply then counts as good. A cut with tooLarge set stays an error.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && stopWhenFull && !reply.tooLarge)) {
        reply.curlCode = code;
        // curl does not fill the buffer for every failure; if it is still empty, the general text
        // for the code stands in.
        reply.curlError = *error ? error : curl_easy_strerror(code);
        if (reply.tooLarge)
            reply.curlError = "the server's answer is larger than any record";
    }
    return reply;
}

CloudError WebDavCloudBackend::errorOf(const Reply& reply, const char* method) {
    // A failed transfer is judged first, since its status may be zero or belong to an answer that
    // broke off. Errors that came before any connection are kept apart as "unavailable".
    if (reply.curlCode) {
        const bool unreachable = reply.curlCode == CURLE_COULDNT_RESOLVE_HOST ||
                                 reply.curlCode == CURLE_COULDNT_CONNECT ||
                                 reply.curlCode == CURLE_COULDNT_RESOLVE_PROXY;
        return {unreachable ? kNetworkUnavailable : kNetworkFailure, address_->host + ": " + reply.curlError};
    }
    const std::string what =
        std::string(method) + " " + address_->host + ": HTTP " + std::to_string(reply.status);
    switch (reply.status) {
    case 401:
        return {kNotAuthenticated, what + " (the user name or password was refused)"};
    case 403:
        return {kPermissionFailure, what};
    case 404:
    // WebDAV answers 409 when a parent folder is missing. Putting it with 404 lets save() see from
    // kUnknownItem that the folder has to be made.
    case 409:
        return {kUnknownItem, what};
    case 412:
        return {kServerRecordChanged, what};
    case 423:
        return {kZoneBusy, what};
    case 429:
        return {kRequestRateLimited, what};
    case 507:
        return {kQuotaExceeded, what};
    default:
        // Redirects are not followed, so the new place is put in the message for the user, who has
        // to correct the address.
        if (reply.status >= 300 && reply.status < 400)
            if (auto moved = reply.headers.find("location"); moved != reply.headers.end())
                return {kServerRejectedRequest, what + " (the folder has moved to " + moved->second + ")"};
        return {reply.status >= 500 ? kServiceUnavailable : kServerRejectedRequest, what};
    }
}

void WebDavCloudBackend::pause(double seconds) const {
    // Waits in 20 ms slices so that a cancel ends the pause early. The steady clock keeps a change
    // of the system time from stretching or cutting it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cancelled_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void WebDavCloudBackend::noteBackOff(const Reply& reply) {
    using namespace std::chrono;
    if (reply.status == 429) {
        // Used when Retry-After is missing or cannot be read as either a number or a date.
        long seconds = 30;
        if (auto it = reply.headers.find("retry-after"); it != reply.headers.end()) {
            const std::string& v = it->second;
            // "120" gives 120 s. More than six digits go straight to the one-hour cap, so stol
            // cannot overflow. A date becomes the seconds from now; one already past comes out
            // negative and is raised to 0 below.
            if (!v.empty() &&
                std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); }))
                seconds = v.size() > 6 ? kMaxRetryAfterSeconds : std::stol(v);
            else if (const time_t when = curl_getdate(v.c_str(), nullptr); when >= 0)
                seconds = static_cast<long>(when - std::time(nullptr));
        }
        seconds = std::clamp<long>(seconds, 0, kMaxRetryAfterSeconds);
        notBefore_ = steady_clock::now() + std::chrono::seconds(seconds);
        backOffError_ = {kRequestRateLimited,
                         address_->host + " asked to wait " + std::to_string(seconds) + " s"};
    } else if (reply.status == 423) {
        // The wait doubles with each lock met in a row: 1, 2, 4, 8, 16, then 32 s from the sixth
        // on. properties() sets the streak back to zero when it gets a usable answer.
        busyStreak_ = std::min(busyStreak_ + 1, 6);
        notBefore_ = steady_clock::now() + std::chrono::seconds(1 << (busyStreak_ - 1));
        backOffError_ = {kZoneBusy, address_->host + ": the record is locked by another computer"};
    }
}

// The gate in front of each public call. The address problem comes first because the later steps
// read address_, and the wait comes before the probe so that probing does not break it.
std::optional<CloudError> WebDavCloudBackend::refusal() {
    if (!addressProblem_.empty())
        return CloudError{kServerRejectedRequest, addressProblem_};
    if (std::chrono::steady_clock::now() < notBefore_)
        return backOffError_;
    // A probe that fails leaves mode_ unknown, so a passing network fault is reported now and the
    // next call probes again.
    if (mode_ == Mode::unknown)
        if (auto problem = probe())
            return problem;
    if (mode_ == Mode::unsafe && !etags_)
        return CloudError{kStoreUnsafe, address_->host + " cannot be used: " + kNoEtagReason +
                                            ", and it cannot lock files, so one computer could overwrite the "
                                            "other's reminders. Choose another server or a sync folder."};
    if (mode_ == Mode::unsafe)
        return CloudError{kStoreUnsafe,
                          address_->host +
                              " is unsafe for two computers: it ignores conditional requests and cannot lock "
                              "files, so one computer could overwrite the other's reminders. Choose another "
                              "server or a sync folder."};
    return std::nullopt;
}

std::optional<CloudError> WebDavCloudBackend::makeFolder() {
    // The folder, then its parents as far as they are missing (409), then the folder again.
    std::vector<std::string> missing{address_->canonical};
    const std::size_t origin = address_->canonical.find('/', address_->canonical.find("://") + 3);
    while (!missing.empty() && missing.size() < 32) {
        Reply r = request("MKCOL", missing.back(), {}, nullptr, kMaxPropfindBytes);
        if (ok(r.status) || r.status == 405) { // 405: there already
            missing.pop_back();
            continue;
        }
        if (r.status == 409) {
            const std::string parent = parentOf(missing.back(), origin);
            if (!parent.empty()) {
                missing.push_back(parent);
                continue;
            }
        }
        return errorOf(r, "MKCOL");
    }
    return std::nullopt;
}

// Finds out by experiment, on a scratch file beside the record, what the server honours. mode_ is
// set only once all the trials have given a clear answer.
std::optional<CloudError> WebDavCloudBackend::probe() {
    // The random part keeps two computers that probe at the same moment from using the same file.
    const std::string url = address_->canonical + ".dorvane-probe-" + randomHex();
    const plist::Data bytes{'p', 'r', 'o', 'b', 'e'};
    Reply first = request("PUT", url, {"If-None-Match: *", "Content-Type: application/octet-stream"}, &bytes,
                          kMaxPropfindBytes);
    if (!first.curlCode && (first.status == 404 || first.status == 409)) {
        if (auto problem = makeFolder())
            return problem;
        first = request("PUT", url, {"If-None-Match: *", "Content-Type: application/octet-stream"}, &bytes,
                        kMaxPropfindBytes);
    }
    if (first.curlCode || !ok(first.status))
        return errorOf(first, "PUT");
    // Set before the call so that properties() insists on a tag. The five-byte file without one
    // then gives kStoreUnsafe, which the next test lets through as a finding; other errors end the
    // probe.
    etags_ = true;
    auto named = properties(url);
    if (auto* e = std::get_if<CloudError>(&named); e && e->code != kStoreUnsafe) {
        request("DELETE", url, {}, nullptr, kMaxPropfindBytes);
        return *e;
    }
    etags_ =
        std::holds_alternative<WebDavProperties>(named) && !std::get<WebDavProperties>(named).etag.empty();
    // The file exists and bears no such tag, so a server that honours conditions must refuse both
    // of these PUTs with 412. A 2xx shows that the condition was ignored.
    const Reply again = request("PUT", url, {"If-None-Match: *", "Content-Type: application/octet-stream"},
                                &bytes, kMaxPropfindBytes);
    const Reply bogus =
        request("PUT", url, {"If-Match: \"dorvane-no-such-tag\"", "Content-Type: application/octet-stream"},
                &bytes, kMaxPropfindBytes);
    // Any other status, a 500 for instance, says nothing about conditions, so the probe ends
    // without a verdict.
    for (const Reply* r : {&again, &bogus})
        if (r->curlCode || (r->status != 412 && !ok(r->status))) {
            request("DELETE", url, {}, nullptr, kMaxPropfindBytes);
            return errorOf(*r, "PUT");
        }
    // A condition is only as good as the ETags it is checked against.
    const bool conditional = etags_ && again.status == 412 && bogus.status == 412;
    // Locks are wanted everywhere they work: Apache checks a condition and writes without holding
    // anything between, so two saves at the same moment could both pass.
    auto token = lock(url);
    // lock() returns kStoreUnsafe when the server has no usable locking, which is a result. Its
    // other errors may pass and must not be recorded as "cannot lock".
    if (auto* problem = std::get_if<CloudError>(&token)) {
        if (problem->code != kStoreUnsafe) {
            request("DELETE", url, {}, nullptr, kMaxPropfindBytes);
            return *problem;
        }
        canLock_ = false;
    } else {
        // Only a server that shows our lock back lets us end one whose answer was lost; elsewhere such a
        // lock would hold every save off for its whole time-out, which is worse than no lock.
        const auto shown = ownLock(url);
        canLock_ = shown && *shown == std::get<std::string>(token);
        unlock(url, std::get<std::string>(token));
    }
    const bool locks = !std::holds_alternative<CloudError>(token);
    // Working conditions decide the mode even where locks work too; canLock_ then adds a lock
    // around each save. Locking mode is for servers where LOCK is the sole guard.
    mode_ = conditional ? Mode::conditional : locks ? Mode::locking : Mode::unsafe;
    if (mode_ == Mode::locking)
        canLock_ = true; // the lock is all there is
    request("DELETE", url, {}, nullptr, kMaxPropfindBytes);
    return std::nullopt;
}

std::variant<std::string, CloudError> WebDavCloudBackend::lock(const std::string& url) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:lockinfo xmlns:d=\"DAV:\">"
                             "<d:lockscope><d:exclusive/></d:lockscope><d:locktype><d:write/></d:locktype>"
                             "<d:owner>" +
                             lockOwner_ + "</d:owner></d:lockinfo>";
    const plist::Data body(text.begin(), text.end());
    if (leftoverLock_) {
        // A copy, because unlock() may reset leftoverLock_ while it still compares its token
        // argument, which would otherwise refer into it.
        const std::string leftover = *leftoverLock_;
        unlock(url, leftover);
    }
    bool clearedOurs = false;
    for (int attempt = 0;; ++attempt) {
        Reply r =
            request("LOCK", url, {kLockTimeout, "Depth: 0", "Content-Type: application/xml; charset=utf-8"},
                    &body, kMaxPropfindBytes);
        const auto token = r.headers.find("lock-token");
        // The token keeps the angle brackets of the header, which UNLOCK and the If header in
        // put() both need. ownLock() adds them to match.
        if (!r.curlCode && ok(r.status) && token != r.headers.end() && !token->second.empty())
            return token->second;
        if (!r.curlCode && r.status == 423 && !clearedOurs) {
            // Our own lock, whose UNLOCK (or LOCK answer) was lost: ended at once rather than waited out.
            clearedOurs = true;
            // Tried once per call, so a server that goes on reporting our lock after the UNLOCK
            // cannot keep this loop going.
            if (auto leftover = ownLock(url)) {
                unlock(url, *leftover);
                continue;
            }
        }
        // The pauses are 0.25, 0.5 and 1 s, so a save waits at most 1.75 s here before the lock is
        // reported as busy.
        if (!r.curlCode && r.status == 423 && attempt < 3) {
            // Another computer's save under way: they are short.
            pause(0.25 * (1 << attempt));
            continue;
        }
        // A 2xx gets this far only if it came without a token, and a lock that cannot be named
        // cannot be released, so it counts as no locking.
        if (!r.curlCode && (r.status == 405 || r.status == 501 || r.status == 400 || ok(r.status)))
            return CloudError{kStoreUnsafe, "LOCK " + address_->host + ": HTTP " + std::to_string(r.status)};
        // Makes refusal() turn away later calls for a while instead of letting each of them wait
        // through the retries.
        if (r.status == 423)
            noteBackOff(r);
        return errorOf(r, "LOCK");
    }
}

std::optional<std::string> WebDavCloudBackend::ownLock(const std::string& url) {
    const plist::Data body(kLockDiscoveryBody,
                           kLockDiscoveryBody + std::char_traits<char>::length(kLockDiscoveryBody));
    Reply r = request("PROPFIND", url, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"}, &body,
                      kMaxPropfindBytes);
    std::optional<std::string> found;
    // A failed question counts as "no lock of ours"; the callers then wait, or do without the
    // extra lock, rather than fail.
    if (r.curlCode || r.status != 207)
        return found;
    // A resource may list several locks. The owner text picks ours, so another computer's lock is
    // not ended by mistake.
    forEachProp(r.body, [&](const xmlNode* prop) {
        for (const xmlNode* active =
                 davChild(prop, "lockdiscovery") ? davChild(prop, "lockdiscovery")->children : nullptr;
             active; active = active->next)
            if (isDav(active, "activelock") && textOf(davChild(active, "owner")) == lockOwner_)
                if (const std::string href = textOf(davChild(davChild(active, "locktoken"), "href"));
                    !href.empty())
                    found = "<" + href + ">";
    });
    return found;
}

// An answer below 500, even a refusal, counts as heard, and the token is forgotten if it was the
// leftover one.
void WebDavCloudBackend::unlock(const std::string& url, const std::string& token) {
    const Reply r = request("UNLOCK", url, {"Lock-Token: " + token}, nullptr, kMaxPropfindBytes);
    // Not heard: tried again before the next lock.
    if (r.curlCode || r.status >= 500)
        leftoverLock_ = token;
    else if (leftoverLock_ == token)
        leftoverLock_.reset();
}

std::variant<WebDavProperties, CloudError> WebDavCloudBackend::properties(const std::string& url) {
    const plist::Data body(kPropfindBody, kPropfindBody + std::char_traits<char>::length(kPropfindBody));
    Reply r = request("PROPFIND", url, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"}, &body,
                      kMaxPropfindBytes);
    if (r.curlCode || r.status != 207) {
        noteBackOff(r);
        // A success other than 207 typically comes from a plain web server, and errorOf() would
        // word it as if the status itself were the trouble.
        if (!r.curlCode && ok(r.status))
            return CloudError{kServerRejectedRequest, "PROPFIND " + address_->host + ": not a WebDAV answer"};
        return errorOf(r, "PROPFIND");
    }
    auto parsed = parseRecordProperties(r.body);
    if (auto* problem = std::get_if<std::string>(&parsed))
        return CloudError{kBadAnswer, "PROPFIND " + address_->host + ": " + *problem};
    const WebDavProperties& p = std::get<WebDavProperties>(parsed);
    // A file with content but no tag is refused if the probe found tags here, or if there is no
    // modification date either. An empty file passes, since read() takes it for a placeholder.
    if (p.etag.empty() && p.length.value_or(0) > 0 && (etags_ || p.lastModified.empty()))
        return CloudError{kStoreUnsafe, kNoEtagReason};
    busyStreak_ = 0;
    return p;
}

// Reads the record at one settled version, whole or just its header. first lets query() hand over
// the PROPFIND it has already made. A missing record sets both absent and error, so callers test
// absent to tell it from a failure.
WebDavCloudBackend::Snapshot WebDavCloudBackend::read(bool whole, std::optional<WebDavProperties> first) {
    Snapshot s;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!first) {
            auto p = properties(recordUrl_);
            if (auto* e = std::get_if<CloudError>(&p)) {
                if (e->code == kUnknownItem)
                    s.absent = true;
                s.error = *e;
                return s;
            }
            first = std::get<WebDavProperties>(p);
        }
        // Kept even for an empty file, because put() needs that tag to replace the placeholder
        // with If-Match.
        s.etag = first->etag;
        s.key = first->changeKey();
        if (first->length && *first->length == 0) {
            s.absent = true; // an empty file: a LOCK's placeholder
            s.error = CloudError{kUnknownItem, "the record on " + address_->host + " is empty"};
            return s;
        }
        std::vector<std::string> headers;
        // The range is inclusive, hence the - 1. A server that ignores it sends the whole file,
        // and onBody() cuts that at the same length.
        if (!whole)
            headers.push_back("Range: bytes=0-" + std::to_string(kRecordHeaderMaxBytes - 1));
        Reply got = request("GET", recordUrl_, headers, nullptr,
                            whole ? kRecordMaxBytes : kRecordHeaderMaxBytes, !whole);
        // These properties are used up; the next round asks again unless the second PROPFIND below
        // has supplied newer ones.
        first.reset();
        if (!got.curlCode && got.status == 404)
            continue; // removed meanwhile: look again
        if (got.curlCode || !ok(got.status)) {
            noteBackOff(got);
            s.error = errorOf(got, "GET");
            return s;
        }
        // The ETag again: the same one on both sides of the GET means these bytes are that version.
        auto after = properties(recordUrl_);
        if (auto* e = std::get_if<CloudError>(&after)) {
            if (e->code == kUnknownItem)
                continue;
            s.error = *e;
            return s;
        }
        // If the key was A before the GET and B after it, the bytes could be either version. B
        // becomes the starting point of the next round, which saves one request.
        if (std::get<WebDavProperties>(after).changeKey() != s.key) {
            first = std::get<WebDavProperties>(after);
            continue;
        }
        if (got.body.empty()) {
            s.absent = true;
            s.error = CloudError{kUnknownItem, "the record on " + address_->host + " is empty"};
            return s;
        }
        // Without ETags, the record's own checksum (its header holds the asset's digest) tells versions
        // apart; saves there are made under the lock, where this is compared again.
        s.version = etags_
                        ? s.etag
                        : "sum " + sha256Hex(std::string(reinterpret_cast<const char*>(got.body.data()),
                                                         std::min(got.body.size(), kRecordHeaderMaxBytes)));
        auto decoded = whole ? decodeRecordFile(got.body) : decodeRecordHeader(got.body);
        if (auto* problem = std::get_if<RecordProblem>(&decoded)) {
            // Damage is reported apart from error, which stays empty. If the header still decodes,
            // its fields are kept, so a record with a broken asset can still be identified; the
            // raw bytes go along for fetch().
            s.damage = problem->reason;
            s.newerFormat = problem->newerFormat;
            if (auto header = decodeRecordHeader(got.body); std::holds_alternative<CloudRecord>(header))
                s.record = std::get<CloudRecord>(header);
            s.bytes = std::move(got.body);
        } else {
            s.record = std::move(std::get<CloudRecord>(decoded));
        }
        s.record.version = s.version; // a damaged record can still be replaced by a save at this version
        return s;
    }
    s.error =
        CloudError{kNetworkFailure, "the record on " + address_->host + " kept changing while it was read"};
    return s;
}

CloudAnswer WebDavCloudBackend::answerOf(Snapshot snapshot, bool whole) {
    CloudAnswer answer;
    answer.error = snapshot.error;
    answer.damage = snapshot.damage;
    answer.newerFormat = snapshot.newerFormat;
    answer.record = std::move(snapshot.record);
    // After a header read the bytes are just the start of the file, so they are passed on for a
    // whole read alone.
    if (whole)
        answer.damagedBytes = std::move(snapshot.bytes);
    return answer;
}

CloudAnswer WebDavCloudBackend::query() {
    if (auto refused = refusal()) {
        CloudAnswer a;
        a.error = refused;
        return a;
    }
    auto p = properties(recordUrl_);
    if (auto* e = std::get_if<CloudError>(&p)) {
        CloudAnswer a;
        a.error = *e;
        if (e->code == kUnknownItem) {
            // No record: is its folder there? A collection that vanished is not an empty store.
            auto folder = properties(address_->canonical);
            // A folder need not have an ETag, so kStoreUnsafe here still means that it exists.
            // Other failures replace the "no record" error, as the store's state is then unknown.
            if (auto* f = std::get_if<CloudError>(&folder); f && f->code == kUnknownItem)
                a.folderMissing = true;
            else if (f && f->code != kStoreUnsafe)
                a.error = *f;
        }
        return a;
    }
    // Nothing changed since the last look: one PROPFIND, no read.
    if (seen_ && etags_ && seen_->key == std::get<WebDavProperties>(p).changeKey())
        return answerOf(*seen_, false);
    Snapshot s = read(false, std::get<WebDavProperties>(p));
    // Failed and damaged reads are not remembered, so the next query looks at the file again.
    if (!s.error && !s.damage)
        seen_ = s;
    return answerOf(std::move(s), false);
}

CloudAnswer WebDavCloudBackend::fetch() {
    if (auto refused = refusal()) {
        CloudAnswer a;
        a.error = refused;
        return a;
    }
    // seen_ is neither used nor filled here: it holds header reads, while a fetch needs the asset
    // as well.
    return answerOf(read(true), true);
}

// Writes the next generation of the record and finds out its version. An empty lockToken means
// that no lock is held, an empty expectedTag that no file may exist yet. expectedTag is a copy
// because a retry may change it.
CloudAnswer WebDavCloudBackend::put(const CloudRecord& record, bool create, const std::string& lockToken,
                                    std::string expectedTag) {
    CloudAnswer answer;
    CloudRecord next = record;
    // A new record starts at 1; one that was read at generation 7 is written as 8.
    next.generation = create ? 1 : record.generation + 1;
    const plist::Data bytes = encodeRecordFile(next);
    bool madeFolder = false;
    for (int weakRetries = 0;;) {
        std::vector<std::string> headers{"Content-Type: application/octet-stream"};
        if (etags_) // without ETags a condition means nothing: the lock alone holds others off
            headers.push_back(expectedTag.empty() ? "If-None-Match: *" : "If-Match: " + expectedTag);
        // A server refuses a write to a locked file, even from the lock's owner, unless the
        // request names the token.
        if (!lockToken.empty())
            headers.push_back("If: (" + lockToken + ")");
        Reply r = request("PUT", recordUrl_, headers, &bytes, kMaxPropfindBytes);
        if (!r.curlCode && ok(r.status))
            break;
        // Making the folder is tried once; a second 404 or 409 is reported as the error.
        if (!r.curlCode && (r.status == 404 || r.status == 409) && !madeFolder) {
            madeFolder = true;
            if (auto problem = makeFolder()) {
                answer.error = problem;
                return answer;
            }
            continue;
        }
        if (!r.curlCode && r.status == 412) {
            Snapshot now = read(false);
            // The retry needs a tag that differs from the one just sent, so the same refusal
            // cannot repeat without end.
            if (etags_ && create && now.absent && !now.etag.empty() && expectedTag != now.etag) {
                expectedTag = now.etag; // an empty file stands where the record goes
                continue;
            }
            // The same record at the same tag: Apache's weak ETag of a file written this very second.
            const bool unchanged =
                create ? now.absent : !now.error && now.record.generation == record.generation;
            // The tag matches as text, but a weak one fails the strong comparison of If-Match
            // until the server turns it into a strong one, so a short wait can cure it. With
            // weakTagRetries at 2 there are two waits, and the next 412 is reported.
            if (unchanged && !now.etag.empty() && now.etag == expectedTag &&
                weakRetries++ < options_.weakTagRetries) {
                pause(options_.weakTagWaitSeconds);
                continue;
            }
        }
        noteBackOff(r);
        answer.error = errorOf(r, "PUT");
        return answer;
    }
    // Dropped before the read-back, so that if that read fails the next query does not answer from
    // the old record.
    seen_.reset();
    // The version the save left: read back, and kept only if it is still our record.
    Snapshot after = read(false);
    next.asset.clear();
    // Two saves from generation 7 both write 8. If the read-back shows 8 from the other computer,
    // ours was overwritten and has to be reported as a conflict. A 9 would mean that someone built
    // on a later state, so it is not treated as this collision. Under a lock the check is not
    // needed.
    if (!after.error && !after.damage && !sameHeader(after.record, next) &&
        after.record.generation == next.generation && lockToken.empty()) {
        // Another save from the same version landed at the same moment: only one of them may win.
        answer.error =
            CloudError{kServerRecordChanged, "the record on " + address_->host + " changed meanwhile"};
        return answer;
    }
    // Without a confirmed read-back the save still counts, but its version stays empty. No stored
    // record has an empty version, so the caller has to read again before it can replace the
    // record.
    next.version =
        !after.error && !after.damage && sameHeader(after.record, next) ? after.version : std::string();
    if (!next.version.empty())
        seen_ = after;
    answer.record = std::move(next);
    return answer;
}

CloudAnswer WebDavCloudBackend::save(const CloudRecord& record, bool create,
                                     const std::vector<std::string>&) {
    if (auto refused = refusal()) {
        CloudAnswer a;
        a.error = refused;
        return a;
    }
    // Without a lock the server does the comparing: the version, which is an ETag in this mode,
    // goes out as If-Match, and a create asks for no file at all.
    if (!canLock_)
        return put(record, create, {}, create ? std::string() : record.version);
    // The version is checked and the record written under one exclusive lock.
    auto token = lock(recordUrl_);
    if (auto* problem = std::get_if<CloudError>(&token)) {
        // LOCK answers 409 when the folder is missing. It is made and the lock asked for once
        // more; a second failure is returned below.
        if (problem->code == kUnknownItem) { // the folder is missing
            if (auto made = makeFolder()) {
                CloudAnswer a;
                a.error = made;
                return a;
            }
            token = lock(recordUrl_);
        }
    }
    if (auto* problem = std::get_if<CloudError>(&token)) {
        CloudAnswer a;
        a.error = *problem;
        return a;
    }
    // Refers into token, which must therefore not be assigned again before the unlock at the end.
    const std::string& held = std::get<std::string>(token);
    CloudAnswer answer;
    // Read while the lock is held, so the comparison below stays true until the write. LOCK on a
    // missing file may leave an empty one, which read() reports as absent, so a create still goes
    // ahead.
    Snapshot now = read(false);
    if (now.error && !now.absent) {
        answer.error = now.error;
    } else if (create ? !now.absent : (now.absent || now.version != record.version)) {
        answer.error =
            CloudError{kServerRecordChanged, "the record on " + address_->host + " changed meanwhile"};
    } else {
        answer = put(record, create, held, now.etag); // an empty placeholder of the lock is replaced by tag
    }
    // Nothing returns between taking the lock and this line, so a conflict or a failed write also
    // releases it.
    unlock(recordUrl_, held);
    return answer;
}

} // namespace cloudsync
