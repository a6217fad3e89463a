/*
 * Decides which rules each time zone id stands for and gives them out as ICU zones. The sources
 * are TZ, the machine's local zone file and the system's database, with ICU's own copy and finally
 * UTC to fall back on. Work on the one shared Database runs under its mutex through withDatabase,
 * which collects log lines meanwhile and delivers them afterwards. Zones are cached until the
 * generation number rises; the user's zone is also resolved again when TZ differs from the value
 * it was built for. Callers receive clones, so the cached zones stay owned here.
 */
#include "dates/SystemZones.h"

#include "dates/IcuSupport.h"
#include "dates/IcuZoneRules.h"
#include "dates/Locality.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unicode/tztrans.h>
#include <unistd.h>
#include <vector>

namespace dates {

namespace detail {

namespace {

// A name of the database: "Europe/Berlin", "Etc/GMT+5", never a path that leaves it.
bool isZoneName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') {
        return false;
    }
    std::size_t start = 0;
    // end is name.size() for the last part, so start then becomes size + 1 and the loop ends.
    // "A/B" gives the parts at 0 and 2, then start is 4.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part(name.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        for (char c : part) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               c == '_' || c == '-' || c == '+' || c == '.';
            if (!plain) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

// "Europe/Berlin" from "/usr/share/zoneinfo/Europe/Berlin" or "../usr/share/zoneinfo/posix/Europe/Berlin".
std::string nameInDatabase(const std::string& path, const std::string& database) {
    std::string rest;
    // rfind from position 0 can match only at the start, so this is a prefix test. Relative links
    // and other trees are cut after their last "zoneinfo/" instead.
    if (const std::string root = database + '/'; path.rfind(root, 0) == 0) {
        rest = path.substr(root.size());
    } else if (const std::size_t at = path.rfind("zoneinfo/"); at != std::string::npos) {
        rest = path.substr(at + std::strlen("zoneinfo/"));
    }
    if (rest.rfind("posix/", 0) == 0) {
        rest.erase(0, std::strlen("posix/"));
    }
    // An empty result means that the path gives no name; callers then look elsewhere or use the
    // path itself as the id.
    return isZoneName(rest) ? rest : std::string();
}

// The difference between missing and unreadable steers the search: a missing file sends it on to
// other sources, while an unreadable one is reported in the log with its reason.
enum class FileState { read, missing, unreadable };

struct FileBytes {
    FileState state = FileState::missing;
    std::vector<unsigned char> bytes;
    std::string problem;
};

// At most mostZoneFileBytes of a regular file; a FIFO or device given as a zone is refused unread.
FileBytes readZoneFile(const std::string& path) {
    FileBytes out;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR arises when part of the name is a file and not a directory, so the zone does not
        // exist there either.
        out.state = errno == ENOENT || errno == ENOTDIR ? FileState::missing : FileState::unreadable;
        out.problem = std::strerror(errno); // NOLINT(concurrency-mt-unsafe)
        return out;
    }
    struct stat info {};
    // Checked on the open descriptor, so the answer is about the very file that is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        out.state = FileState::unreadable;
        out.problem = "not a regular file";
        return out;
    }
    // One byte more than the limit, so that a file that is too long can be told from one that just
    // fits.
    out.bytes.resize(mostZoneFileBytes + 1);
    std::size_t filled = 0;
    while (filled < out.bytes.size()) {
        const ssize_t got = ::read(fd, out.bytes.data() + filled, out.bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            out.state = FileState::unreadable;
            out.problem = std::strerror(errno); // NOLINT(concurrency-mt-unsafe)
            ::close(fd);
            return out;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    out.bytes.resize(filled);
    out.state = FileState::read;
    return out;
}

std::optional<std::string> readLink(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    // readlink() cuts a long target short without an error, so a completely filled buffer counts
    // as a failure. A path that is not a link fails with -1 and ends here too.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The first line of /etc/timezone, when it is a name of the database.
std::string nameFromTimezoneFile(const std::string& path) {
    FileBytes file = readZoneFile(path);
    if (file.state != FileState::read) {
        return {};
    }
    std::string line(file.bytes.begin(), file.bytes.end());
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.pop_back();
    }
    return isZoneName(line) ? line : std::string();
}

std::unique_ptr<icu::TimeZone> icuBuiltIn(const std::string& id) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    icu::UnicodeString made;
    icu::UnicodeString unknown;
    // For an id it does not know, ICU returns its unknown zone, which behaves as GMT, and not
    // null. Comparing ids turns that into a null result.
    if (!zone || zone->getID(made) == icu::TimeZone::getUnknown().getID(unknown)) {
        return nullptr;
    }
    return zone;
}

// A fixed offset ("UTC", "GMT+05:30") has no rules that could be out of date.
bool hasChanges(const icu::TimeZone& zone) {
    // A zone that cannot list its transitions is taken to have some. The search starts at -1.0e17
    // ms, some three million years before 1970, so that no transition is missed.
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
    icu::TimeZoneTransition transition;
    return basic == nullptr || basic->getNextTransition(-1.0e17, false, transition);
}

// Built from a single fixed offset, so it needs no file and can serve when none can be read.
std::unique_ptr<icu::TimeZone> utc() {
    ZoneRules rules;
    rules.initial = {0, false, "UTC"};
    return makeIcuZone("UTC", rules);
}

// What the user's setting came to. ensureUser() clones the zone without a null test, so whatever
// returns one of these must supply a zone.
struct Resolved {
    std::string id;
    std::unique_ptr<icu::TimeZone> zone;
};

// Holds no lock of its own: all methods but generation() need the caller to hold Shared's mutex.
// refresh() has to run before ensureUser(), because it is what marks the user's zone as stale
// after a reload.
class Database {
public:
    std::string userZoneId(std::vector<std::string>& log) {
        refresh();
        ensureUser(log);
        return userId_;
    }

    std::unique_ptr<icu::TimeZone> zone(const std::string& id, std::vector<std::string>& log) {
        refresh();
        ensureUser(log);
        // Answered from the user's zone first, because its id may be a POSIX rule or a file path
        // that load() would not find.
        if (id == userId_) {
            return std::unique_ptr<icu::TimeZone>(userZone_->clone());
        }
        auto found = zones_.find(id);
        if (found == zones_.end()) {
            // A null result is stored too, so an unknown id is looked up and logged once per
            // generation, though each request for it throws.
            found = zones_.emplace(id, load(id, log)).first;
        }
        if (!found->second) {
            throw DateError("unknown time zone \"" + id + "\"");
        }
        return std::unique_ptr<icu::TimeZone>(found->second->clone());
    }

    // Resolves the user's zone straight away, so ICU's default zone changes within this call and
    // not at some later lookup.
    void reload(std::vector<std::string>& log) {
        generation_.fetch_add(1);
        refresh();
        ensureUser(log);
    }

    void setSources(std::optional<ZoneSources> sources) {
        testSources_ = std::move(sources);
        generation_.fetch_add(1);
    }

    // Atomic, so it can be read without the mutex. A changed TZ does not raise the number; only
    // reload() and setSources() do.
    std::uint64_t generation() const { return generation_.load(); }

private:
    void refresh() {
        const std::uint64_t now = generation_.load();
        if (loaded_ != now) {
            zones_.clear();
            haveUser_ = false;
            loaded_ = now;
        }
    }

    ZoneSources sources() const {
        if (testSources_) {
            return *testSources_;
        }
        ZoneSources s;
        // A relative TZDIR is ignored. It replaces only the database directory; the local zone
        // file and the name file keep their defaults.
        if (const char* dir = std::getenv("TZDIR"); dir != nullptr && dir[0] == '/') {
            s.database = dir;
        }
        return s;
    }

    void ensureUser(std::vector<std::string>& log) {
        const char* tz = std::getenv("TZ");
        // The environment is looked at on each call, which is how a changed TZ takes effect
        // without a reload. Unset and empty are kept apart, since an empty TZ means UTC and an
        // unset one means the local zone file.
        if (haveUser_ && (tz != nullptr) == tzSet_ && (tz == nullptr || tzValue_ == tz)) {
            return;
        }
        tzSet_ = tz != nullptr;
        tzValue_ = tz != nullptr ? tz : "";
        Resolved user = tzSet_ ? fromTzVariable(tzValue_, log) : fromLocaltime(log);
        userId_ = std::move(user.id);
        userZone_ = std::move(user.zone);
        haveUser_ = true;
        // Anything else that asks ICU for the default zone gets the same rules.
        icu::TimeZone::adoptDefault(userZone_->clone());
    }

    // Rules from the first file that reads; then ICU's copy; then, for the user's zone, UTC.
    std::unique_ptr<icu::TimeZone> fromFiles(const std::string& id, const std::vector<std::string>& paths,
                                             bool userZone, std::vector<std::string>& log) {
        // Keeps the first failure only. If the local zone file is damaged but the database's copy
        // reads, a single line names the bad file and the one used in its place.
        std::string problem;
        for (const std::string& path : paths) {
            FileBytes file = readZoneFile(path);
            if (file.state == FileState::read) {
                try {
                    // Errors in parsing and in ICU's acceptance of the rules both arrive as
                    // ZoneFileError, and both move on to the next path.
                    auto zone = makeIcuZone(id, parseTzif(file.bytes));
                    if (!problem.empty()) {
                        log.push_back(problem + "; using " + path);
                    }
                    return zone;
                } catch (const ZoneFileError& e) {
                    file.problem = e.what();
                }
            }
            if (problem.empty()) {
                problem = "Time zone " + id + ": cannot use " + path + " (" + file.problem + ")";
            }
        }
        if (auto builtIn = icuBuiltIn(id)) {
            log.push_back(problem + "; using ICU's built-in rules for it, which may be out of date");
            return builtIn;
        }
        // Null makes zone() throw DateError: a zone asked for by name is not quietly replaced by
        // UTC, as the user's own is.
        if (!userZone) {
            log.push_back(problem);
            return nullptr;
        }
        log.push_back(problem + "; using UTC");
        return utc();
    }

    std::unique_ptr<icu::TimeZone> load(const std::string& id, std::vector<std::string>& log) {
        if (isZoneName(id)) {
            const std::string path = sources().database + '/' + id;
            // Only the state counts here; fromFiles() reads the file again. One that exists but
            // cannot be read still goes there, so that the reason gets logged.
            if (readZoneFile(path).state != FileState::missing) {
                return fromFiles(id, {path}, false, log);
            }
        }
        auto builtIn = icuBuiltIn(id);
        // Ids such as "GMT+05:30" end here, as ':' is not allowed in a database name. A fixed
        // offset is returned without a log line.
        if (builtIn && hasChanges(*builtIn)) {
            log.push_back("Time zone " + id +
                          " is not in the system's time zone database; using ICU's built-in rules for it");
        }
        return builtIn;
    }

    // Tries the meanings of TZ in a fixed order: a file path, a name in the database, a POSIX
    // rule, an id ICU knows, and at last UTC. The order matters because one text can fit several
    // of them.
    Resolved fromTzVariable(std::string value, std::vector<std::string>& log) {
        const ZoneSources where = sources();
        if (!value.empty() && value.front() == ':') {
            value.erase(0, 1);
        }
        if (value.empty()) {
            return {"UTC", utc()};
        }
        if (value.front() == '/') {
            // "/usr/share/zoneinfo/Europe/Berlin" gets the id "Europe/Berlin", and the database's
            // file of that name as a second choice. A path that gives no name is its own id and
            // has no second file.
            std::string id = nameInDatabase(value, where.database);
            if (id.empty()) {
                id = value;
            }
            std::vector<std::string> paths{value};
            if (id != value) {
                paths.push_back(where.database + '/' + id);
            }
            return {id, fromFiles(id, paths, true, log)};
        }
        // "CET-1CEST" has only characters allowed in a name, so the database is asked first and
        // the text is read as a rule only if there is no such file.
        if (isZoneName(value)) {
            const std::string path = where.database + '/' + value;
            if (readZoneFile(path).state != FileState::missing) {
                // Drops a leading "posix/" from the id, while the file is still read from the path
                // as given.
                std::string id = nameInDatabase(path, where.database);
                if (id.empty()) {
                    id = value;
                }
                return {id, fromFiles(id, {path}, true, log)};
            }
        }
        if (const auto rule = parsePosixTz(value)) {
            return {value, makeIcuZone(value, rulesFromPosix(*rule))};
        }
        if (auto builtIn = icuBuiltIn(value)) {
            log.push_back(
                "Time zone " + value +
                " (TZ) is not in the system's time zone database; using ICU's built-in rules for it");
            return {value, std::move(builtIn)};
        }
        log.push_back("TZ=\"" + value + "\" names no time zone; using UTC");
        return {"UTC", utc()};
    }

    Resolved fromLocaltime(std::vector<std::string>& log) {
        const ZoneSources where = sources();
        std::string id;
        // The file's contents do not give the zone's name, so it is taken from the link's target
        // or, failing that, from the timezone name file.
        if (const auto target = readLink(where.localtime)) {
            id = nameInDatabase(*target, where.database);
        }
        if (id.empty()) {
            id = nameFromTimezoneFile(where.timezoneName);
        }
        std::vector<std::string> paths;
        // A link whose target is gone counts as missing here, but the name taken from it can still
        // lead to a file in the database.
        const bool present = readZoneFile(where.localtime).state != FileState::missing;
        if (present) {
            paths.push_back(where.localtime);
        }
        if (!id.empty()) {
            // Comes after the local zone file, whose rules therefore win; the database's copy is
            // used only when that file is missing or fails.
            paths.push_back(where.database + '/' + id);
        }
        if (paths.empty()) {
            return {"UTC", utc()}; // no local zone configured: UTC, as for the C library
        }
        // With no name to be found, the file's path becomes the id, which zone() recognises as the
        // user's.
        if (id.empty()) {
            id = where.localtime;
        }
        return {id, fromFiles(id, paths, true, log)};
    }

    // Starts above loaded_, so the first refresh() already sees a difference.
    std::atomic<std::uint64_t> generation_{1};
    std::uint64_t loaded_ = 0;
    std::optional<ZoneSources> testSources_;
    bool haveUser_ = false;
    bool tzSet_ = false;
    // With tzSet_, the state of TZ that userZone_ was resolved from.
    std::string tzValue_;
    std::string userId_;
    std::unique_ptr<icu::TimeZone> userZone_;
    std::map<std::string, std::unique_ptr<icu::TimeZone>> zones_; // null: names no zone
};

// The mutex guards everything here except the database's generation number.
struct Shared {
    std::mutex mutex;
    Database database;
    std::function<void(std::string_view)> log;
    std::vector<std::string> pending; // lines from before a log was set
};

// Never destroyed: ICU may clean up its own data at exit before static destructors would run.
Shared& shared() {
    static Shared* instance = new Shared;
    return *instance;
}

// Hands the lines to the log outside the lock (or keeps them until there is a log).
void deliver(Shared& s, std::unique_lock<std::mutex>& lock, std::vector<std::string>& lines) {
    // Beyond 32 waiting lines, new ones are dropped and the earliest kept. The lock is still held
    // on this return, and withDatabase releases it.
    if (!s.log) {
        constexpr std::size_t mostPending = 32;
        for (std::string& line : lines) {
            if (s.pending.size() < mostPending) {
                s.pending.push_back(std::move(line));
            }
        }
        return;
    }
    // Copied while locked, since setZoneLog() may replace the function at any moment. Unlocking
    // before the calls lets a log function use this library itself without waiting on a mutex its
    // own thread holds.
    const std::function<void(std::string_view)> log = s.log;
    lock.unlock();
    for (const std::string& line : lines) {
        log(line);
    }
}

// Work must return a value, because it is stored while the lines are delivered; callers with
// nothing to return give 0.
template <typename Work> auto withDatabase(Work work) {
    Shared& s = shared();
    std::vector<std::string> lines;
    std::unique_lock lock(s.mutex);
    try {
        auto result = work(s.database, lines);
        deliver(s, lock, lines);
        return result;
    } catch (...) {
        // The lines that explain a failure, such as why a zone's file was refused, go out before
        // the exception does.
        deliver(s, lock, lines);
        throw;
    }
}

} // namespace

void setZoneSourcesForTesting(std::optional<ZoneSources> sources) {
    withDatabase([&](Database& db, std::vector<std::string>&) {
        db.setSources(std::move(sources));
        return 0;
    });
}

std::string userZoneId() {
    return withDatabase([](Database& db, std::vector<std::string>& log) { return db.userZoneId(log); });
}

std::unique_ptr<icu::TimeZone> systemZone(const std::string& id) {
    return withDatabase([&](Database& db, std::vector<std::string>& log) { return db.zone(id, log); });
}

// Takes no lock, so it does not wait while another thread is reading zone files.
std::uint64_t zoneGeneration() {
    return shared().database.generation();
}

} // namespace detail

void reloadZoneRules() {
    detail::withDatabase([](detail::Database& db, std::vector<std::string>& log) {
        db.reload(log);
        return 0;
    });
}

void setZoneLog(std::function<void(std::string_view)> log) {
    detail::Shared& s = detail::shared();
    std::vector<std::string> pending;
    {
        std::lock_guard lock(s.mutex);
        s.log = log;
        // Swapped out under the lock and handed over after it is released, so the new log function
        // may call back into the library.
        pending.swap(s.pending);
    }
    if (log) {
        for (const std::string& line : pending) {
            log(line);
        }
    }
}

} // namespace dates
