/*
 * Gets the iCalendar texts of one source, a file, a subscription or a CalDAV account, and returns
 * them as calendars or as a single error text. fetchSource picks the way by the source's kind, and
 * everything from the network goes through request, which turns a curl result or an HTTP status
 * into words. For CalDAV the path is longer: find the account's home, list its calendars with
 * their change tags, then ask for the events of those that cannot be reused from the previous
 * fetch. An error leaves the list of calendars empty.
 */
#include "calendar/CalendarFetch.h"

#include "calendar/IcalEvents.h"
#include "dates/PlainDate.h"
#include "dav/DavXml.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <cmath>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace calendar {

namespace {

constexpr long kTimeoutSeconds = 30;
constexpr const char* kDav = dav::kDavNamespace;
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kCalendarServer = "http://calendarserver.org/ns/";

// error is empty only for a 2xx answer. Any other HTTP status still fills status, body and
// effectiveUrl, while a transfer that failed leaves status at 0 and the body empty.
struct Response {
    long status = 0;
    std::string body;
    std::string error;
    std::string effectiveUrl;
    bool noConnection = false; // nothing was answered: no server, refused, or no secure connection
};

// What went wrong, as a user reads it.
std::string transferProblem(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return i18n::noop("server not found");
    case CURLE_COULDNT_CONNECT:
        return i18n::noop("server not reachable");
    case CURLE_OPERATION_TIMEDOUT:
        return i18n::noop("the server did not answer in time");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return std::string("no secure connection (") + curl_easy_strerror(code) + ")";
    case CURLE_TOO_MANY_REDIRECTS:
        return i18n::noop("too many redirections");
    case CURLE_ABORTED_BY_CALLBACK:
        return "stopped";
    default:
        return curl_easy_strerror(code);
    }
}

std::string statusProblem(long status) {
    switch (status) {
    case 401:
        return i18n::noop("wrong user name or password");
    case 403:
        return i18n::noop("the server refused access (HTTP 403)");
    case 404:
    case 410:
        return "not found on the server (HTTP " + std::to_string(status) + ")";
    default:
        return "the server answered HTTP " + std::to_string(status);
    }
}

struct Transfer {
    std::string body;
    const std::atomic<bool>* abort;
    bool tooLarge = false;
};

// curl takes a return value other than n as a failure and ends the transfer. The size is checked
// before the append, so body never grows past kMaxIcalBytes.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t.body.size() + n > kMaxIcalBytes) {
        t.tooLarge = true;
        return 0;
    }
    t.body.append(data, n);
    return n;
}

// A 1 ends the transfer with CURLE_ABORTED_BY_CALLBACK. curl calls this also while no data
// arrives, so a stop does not wait for the server's answer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

Response request(const std::string& url, const char* method, const std::string& body, const char* depth,
                 const std::string& user, const std::string& password, const std::atomic<bool>& abort) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Response r;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        r.error = i18n::noop("cannot start a transfer");
        return r;
    }
    Transfer t{{}, &abort, false};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Dorvane");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Without this curl never calls onProgress, and setting abort would have no effect on a
    // running transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (!user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    }
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    // No method means a plain GET. Otherwise POSTFIELDS makes curl send a body and CUSTOMREQUEST
    // replaces only the word POST. curl copies neither the body nor the header list, so both must
    // outlive curl_easy_perform.
    if (method) {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_slist* h = curl_slist_append(nullptr, "Content-Type: application/xml; charset=utf-8");
        h = curl_slist_append(h, (std::string("Depth: ") + depth).c_str());
        headers.reset(h);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    }
    const CURLcode code = curl_easy_perform(c);
    // Asked first, because curl reports the 0 from onData only as a write error.
    if (t.tooLarge) {
        r.error = "answer larger than " + std::to_string(kMaxIcalBytes >> 20) + " MB";
        return r;
    }
    if (code != CURLE_OK) {
        r.error = transferProblem(code);
        // A time-out is not counted, so fetchSource does not wait a second time for a server that
        // is merely slow.
        r.noConnection = code == CURLE_COULDNT_CONNECT || code == CURLE_SSL_CONNECT_ERROR ||
                         code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_RECV_ERROR ||
                         code == CURLE_GOT_NOTHING || code == CURLE_PEER_FAILED_VERIFICATION;
        return r;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    char* effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    // The address after redirections, against which the hrefs of the answer are resolved. The text
    // belongs to the handle, so it is copied before the handle goes.
    r.effectiveUrl = effective ? effective : url;
    r.body = std::move(t.body);
    if (r.status < 200 || r.status >= 300)
        r.error = statusProblem(r.status);
    return r;
}

// scheme://host[:port] of an address.
std::string origin(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    const auto path = url.find('/', scheme + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

// An href of the server's answer as an address on the same server; another server's gets "", so that
// the account's password is never sent elsewhere.
std::string resolve(const std::string& base, const std::string& href) {
    // The scheme and the port count as well: an http href below an https base gives an empty text.
    if (href.rfind("http://", 0) == 0 || href.rfind("https://", 0) == 0)
        return origin(href) == origin(base) ? href : std::string();
    if (!href.empty() && href[0] == '/')
        return origin(base) + href;
    return {};
}

using dav::child;
using dav::parseXml;
using dav::textOf;

// What the questions of one discovery share. It holds references, so it must not outlive the
// arguments of discoverHome; error keeps the latest failure, and a success does not clear it.
struct Dav {
    const SourceSpec& source;
    const std::string& password;
    const std::atomic<bool>& abort;
    std::string error;

    // The href inside the named property of the first response, resolved.
    std::string findHref(const std::string& url, const char* ns, const char* property,
                         const std::string& body, std::string* where = nullptr) {
        Response r = request(url, "PROPFIND", body, "0", source.user, password, abort);
        if (!r.error.empty()) {
            error = r.error;
            return {};
        }
        dav::XmlDoc doc = parseXml(r.body);
        if (!doc) {
            error = i18n::noop("not a calendar");
            return {};
        }
        if (where)
            *where = r.effectiveUrl;
        for (const auto& d : dav::responses(doc.get()))
            if (const xmlNode* p = child(d.prop, ns, property))
                return resolve(r.effectiveUrl, textOf(child(p, kDav, "href")));
        error = i18n::noop("not a calendar");
        return {};
    }
};

std::string timeRange(plist::Date d) {
    // Rounded down to whole seconds and written in UTC, as the Z says: 18:00 at +01:00 on 24
    // December 2026 becomes 20261224T170000Z.
    const double unix = std::floor(dates::timeIntervalSince1970(d));
    const auto t = static_cast<time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// What tells a calendar's contents apart: its getctag and its sync-token, whichever the server gives.
std::string calendarTag(const xmlNode* prop) {
    const std::string ctag = textOf(child(prop, kCalendarServer, "getctag"));
    const std::string token = textOf(child(prop, kDav, "sync-token"));
    // The line break keeps the two parts apart, so a lone getctag never equals a lone token. An
    // empty result means that a change cannot be noticed, and fetchCalDav asks for the events
    // every time.
    return ctag.empty() && token.empty() ? std::string() : ctag + "\n" + token;
}

std::string discoverHome(const SourceSpec& s, const std::string& password, const std::atomic<bool>& abort,
                         std::string& error) {
    Dav dav{s, password, abort, {}};
    const std::string principalBody =
        "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:current-user-principal/>"
        "</d:prop></d:propfind>";
    std::string principal = dav.findHref(s.location, kDav, "current-user-principal", principalBody);
    if (principal.empty()) {
        // The first try's error is dropped, so what is reported comes from the well-known address
        // at the server's root, the second place to look, or from a later step.
        dav.error.clear();
        principal = dav.findHref(origin(s.location) + "/.well-known/caldav", kDav, "current-user-principal",
                                 principalBody);
    }
    if (principal.empty()) {
        error = dav.error;
        return {};
    }
    std::string home = dav.findHref(
        principal, kCalDav, "calendar-home-set",
        "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:prop><c:calendar-home-set/></d:prop></d:propfind>");
    if (home.empty())
        error = dav.error;
    return home;
}

Fetched fetchCalDav(const SourceSpec& s, const std::string& password, plist::Date from, plist::Date to,
                    const std::atomic<bool>& abort, const std::vector<FetchedCalendar>& previous,
                    plist::Date neededUntil, std::string& knownHome) {
    Fetched f;
    // The calendar home found once is asked directly: one PROPFIND tells every calendar's change tag.
    std::string home = knownHome;
    if (home.empty())
        home = discoverHome(s, password, abort, f.error);
    // Forgotten until the listing below has succeeded, so a home that has moved or fails once is
    // looked for anew at the next fetch.
    knownHome.clear();
    if (home.empty())
        return f;
    // Depth 1 asks for the home and what lies directly in it, so the answer can also have entries
    // that are no calendars.
    Response list = request(home, "PROPFIND",
                            "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\" "
                            "xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop><d:resourcetype/>"
                            "<d:displayname/><cs:getctag/><d:sync-token/></d:prop></d:propfind>",
                            "1", s.user, password, abort);
    if (!list.error.empty()) {
        f.error = list.error;
        return f;
    }
    dav::XmlDoc doc = parseXml(list.body);
    if (!doc) {
        f.error = i18n::noop("not a calendar");
        return f;
    }
    knownHome = home;
    std::size_t total = 0;
    const auto tooLarge = [&] {
        f.error =
            "the account's calendars are larger than " + std::to_string(kMaxIcalBytes >> 20) + " MB together";
        f.calendars.clear();
        return f;
    };
    const std::string query =
        "<?xml version=\"1.0\"?><c:calendar-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:prop><c:calendar-data/></d:prop><c:filter><c:comp-filter name=\"VCALENDAR\">"
        "<c:comp-filter name=\"VEVENT\"><c:time-range start=\"" +
        timeRange(from) + "\" end=\"" + timeRange(to) + "\"/></c:comp-filter></c:comp-filter></c:filter>" +
        "</c:calendar-query>";
    for (const auto& d : dav::responses(doc.get())) {
        if (!child(child(d.prop, kDav, "resourcetype"), kCalDav, "calendar"))
            continue;
        const std::string url = resolve(list.effectiveUrl, d.href);
        if (url.empty())
            continue;
        // The identifier is built from the source and the href, not the title, so a renamed
        // calendar is still found in previous.
        FetchedCalendar cal{s.identifier + " " + d.href, textOf(child(d.prop, kDav, "displayname")), {}};
        if (cal.title.empty())
            cal.title = d.href;
        cal.tag = calendarTag(d.prop);
        cal.fetchedUntil = to;
        const auto before = std::find_if(previous.begin(), previous.end(), [&](const FetchedCalendar& p) {
            return p.identifier == cal.identifier;
        });
        // Texts are reused when the tag is unchanged and they reach neededUntil. Fetched until 10
        // January, they do for a need of 7 January; for 12 January the calendar is asked again.
        if (!cal.tag.empty() && before != previous.end() && before->tag == cal.tag &&
            !(before->fetchedUntil < neededUntil)) {
            cal.texts = before->texts;
            // The reused texts reach only as far as they did then; the new end date here would
            // hide that a later need goes beyond them.
            cal.fetchedUntil = before->fetchedUntil;
            for (const auto& t : cal.texts)
                total += t.size();
            if (total > kMaxIcalBytes)
                return tooLarge();
            f.calendars.push_back(std::move(cal));
            continue;
        }
        Response events = request(url, "REPORT", query, "1", s.user, password, abort);
        dav::XmlDoc eventsDoc =
            events.error.empty() ? parseXml(events.body) : dav::XmlDoc(nullptr, xmlFreeDoc);
        // One calendar that fails ends the whole fetch, though knownHome stays set, since the
        // listing worked.
        if (!eventsDoc) {
            f.error = events.error.empty() ? i18n::noop("not a calendar") : events.error;
            f.calendars.clear();
            return f;
        }
        for (const auto& e : dav::responses(eventsDoc.get()))
            if (const xmlNode* data = child(e.prop, kCalDav, "calendar-data")) {
                cal.texts.push_back(textOf(data));
                total += cal.texts.back().size();
                if (total > kMaxIcalBytes)
                    return tooLarge();
            }
        f.calendars.push_back(std::move(cal));
    }
    return f;
}

// userinfo in an address: a password could stand there.
bool hasUserInfo(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    // Only the part before the path, query or fragment is searched: "me:pw@host" counts, while the
    // @ in "host/a@b" does not.
    const auto end = url.find_first_of("/?#", scheme + 3);
    return url.substr(scheme + 3, end == std::string::npos ? std::string::npos : end - scheme - 3)
               .find('@') != std::string::npos;
}

} // namespace

std::string plainSubscriptionAddress(const std::string& location) {
    if (location.rfind("webcal://", 0) != 0 || hasUserInfo(location))
        return {};
    return "http://" + location.substr(9);
}

std::string subscriptionAddress(const std::string& location) {
    if (location.rfind("webcal://", 0) == 0)
        return "https://" + location.substr(9);
    if (location.rfind("webcals://", 0) == 0)
        return "https://" + location.substr(10);
    if (location.rfind("https://", 0) == 0 || location.rfind("http://", 0) == 0)
        return location;
    return {};
}

// The dates, previous, neededUntil and home matter only for CalDAV; a file or a feed is taken
// whole, whatever its events' dates.
Fetched fetchSource(const SourceSpec& source, const std::string& password, plist::Date from, plist::Date to,
                    const std::atomic<bool>& abort, const std::vector<FetchedCalendar>& previous,
                    plist::Date neededUntil, std::string* home) {
    Fetched f;
    switch (source.kind) {
    case SourceSpec::Kind::file: {
        std::ifstream in(source.location, std::ios::binary);
        if (!in) {
            // The form of exists with an error code does not throw, so a folder that cannot be
            // looked into ends as "file not found".
            std::error_code missing;
            f.error = std::filesystem::exists(source.location, missing)
                          ? i18n::noop("the file cannot be read")
                          : i18n::noop("file not found");
            return f;
        }
        std::string text;
        char buffer[65536];
        // The last piece is usually short: read then fails, but gcount is above 0. 70000 bytes
        // come as 65536, then 4464, and the third read gives 0 and ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
            if (text.size() > kMaxIcalBytes) {
                f.error = "larger than " + std::to_string(kMaxIcalBytes >> 20) + " MB";
                return f;
            }
        }
        f.calendars.push_back({source.identifier, source.location, {std::move(text)}});
        return f;
    }
    case SourceSpec::Kind::subscription: {
        const std::string url = subscriptionAddress(source.location);
        if (url.empty()) {
            f.error = i18n::noop("not an http, https or webcal address");
            return f;
        }
        Response r = request(url, nullptr, {}, nullptr, {}, {}, abort);
        // webcal:// names no scheme: a feed served over plain http only is read there, never with a
        // password (subscriptions send none, and an address with a user in it is not tried).
        if (r.noConnection && !abort)
            if (const std::string plain = plainSubscriptionAddress(source.location); !plain.empty()) {
                Response second = request(plain, nullptr, {}, nullptr, {}, {}, abort);
                // The second answer counts unless it too found no connection: a 404 over http
                // replaces the first error, while two refused connections leave the one from
                // https.
                if (second.error.empty() || !second.noConnection)
                    r = std::move(second);
            }
        if (!r.error.empty()) {
            f.error = r.error;
            return f;
        }
        f.calendars.push_back({source.identifier, source.location, {std::move(r.body)}});
        return f;
    }
    case SourceSpec::Kind::caldav: {
        std::string none;
        return fetchCalDav(source, password, from, to, abort, previous, neededUntil, home ? *home : none);
    }
    }
    return f;
}

// Errors travel in English and are translated only here, when they are shown; an empty text, for
// no error, stays empty.
std::string shownCalendarError(const std::string& error) {
    return error.empty() ? std::string() : i18n::translated(error.c_str());
}

} // namespace calendar
