// The calendar sources against real servers on 127.0.0.1: Radicale for CalDAV, a plain HTTP server for
// subscriptions, and files.
#include "CalendarRig.h"
#include "DavTestServer.h"
#include "FakeFileWatcher.h"
#include "ServerProcess.h"
#include "TemporaryFolder.h"

#include <condition_variable>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace testing_support;

namespace {

// A server process for the length of a test, started and waited on until its port answers.
class Server : public ServerProcess {
public:
    // With a log, the server's output goes there.
    Server(std::vector<std::string> args, int port, const std::string& log = {})
        : ServerProcess(std::move(args), {}, log) {
        start(port);
    }
};

std::string stamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

std::string eventText(const std::string& uid, std::time_t start, const std::string& title) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20240101T000000Z\r\nCREATED:20240101T000000Z\r\nDTSTART:" + stamp(start) +
           "\r\nDTEND:" + stamp(start + 1800) + "\r\nSUMMARY:" + title +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class CalendarServersTest : public ::testing::Test, public CalendarRig {
protected:
    CalendarServersTest() { prefs.set("calendarAccessGranted", true); }

    void makeStore(std::string password, std::string zone = "", double tickSeconds = 60.0) {
        CalendarRig::makeStore([password](const calendar::SourceSpec&,
                                          std::function<void(std::string)> done) { done(password); },
                               std::move(zone), tickSeconds);
    }

    TemporaryFolder folder;
};

std::string counts(long imported, long updated) {
    return "\n\n" + std::to_string(imported) + " imported, " + std::to_string(updated) + " updated.";
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Radicale with ana's calendars in storage, each request in its log when one is given.
std::unique_ptr<Server> radicaleFor(const std::filesystem::path& storage, const std::filesystem::path& users,
                                    int port, const std::string& log = {}) {
    write(users, "ana:secret\n");
    return std::make_unique<Server>(
        std::vector<std::string>{"radicale", "--server-hosts", "127.0.0.1:" + std::to_string(port),
                                 "--storage-filesystem-folder", storage.string(), "--auth-type", "htpasswd",
                                 "--auth-htpasswd-filename", users.string(), "--auth-htpasswd-encryption",
                                 "plain", "--rights-type", "owner_only", "--logging-level",
                                 log.empty() ? "warning" : "info"},
        port, log);
}

void writeCalendar(const std::filesystem::path& folder, const std::string& title) {
    write(folder / ".Radicale.props", "{\"tag\": \"VCALENDAR\", \"D:displayname\": \"" + title + "\"}");
}

TEST_F(CalendarServersTest, CalDavEventForTomorrowBecomesAReminderAndFollowsItsChanges) {
    const int port = freeLoopbackPort();
    const auto storage = folder / "radicale";
    writeCalendar(storage / "collection-root" / "ana" / "work", "Work");
    const std::time_t tomorrow = std::time(nullptr) + 86400;
    const auto eventFile = storage / "collection-root" / "ana" / "work" / "dentist.ics";
    write(eventFile, eventText("dentist-1", tomorrow, "Dentist"));
    const auto radicale = radicaleFor(storage, folder / "users", port);
    ASSERT_TRUE(radicale->running() && acceptsConnections(port)) << "radicale did not start";

    makeStore("secret");
    const std::string id = sources->addSource(
        {calendar::SourceSpec::Kind::caldav, "", "http://127.0.0.1:" + std::to_string(port) + "/", "ana"});
    EXPECT_TRUE(endsWith(importNow(), counts(1, 0))) << sources->lastError(id);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(std::as_const(queue.reminderDescriptions)[0].asString(), "Calendar: Dentist");
    ASSERT_EQ(sources->calendars().size(), 1u);
    EXPECT_EQ(sources->calendars()[0].title, "Work");

    // Moved and renamed on the server: the waiting entry follows.
    write(eventFile, eventText("dentist-1", tomorrow + 3600, "Dentist (moved)"));
    EXPECT_TRUE(endsWith(importNow(), counts(0, 1)));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(std::as_const(queue.reminderDescriptions)[0].asString(), "Calendar: Dentist (moved)");
    EXPECT_EQ(std::as_const(queue.reminderQueue)[0].asDate(),
              dates::dateWithTimeIntervalSince1970(static_cast<double>(tomorrow + 3600)));
}

TEST_F(CalendarServersTest, CalDavWithAWrongPasswordGivesOneLogLineAndNothing) {
    const int port = freeLoopbackPort();
    const auto radicale = radicaleFor(folder / "radicale", folder / "users", port);
    ASSERT_TRUE(radicale->running() && acceptsConnections(port)) << "radicale did not start";
    makeStore("wrong");
    const std::string id = sources->addSource(
        {calendar::SourceSpec::Kind::caldav, "", "http://127.0.0.1:" + std::to_string(port) + "/", "ana"});
    EXPECT_TRUE(endsWith(importNow(), counts(0, 0)));
    EXPECT_EQ(sources->lastError(id), "wrong user name or password");
    // One line for the failure, however often it is tried again.
    sources->reload(id);
    importNow();
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) {
                                return l.find("could not be read: wrong user name or password") !=
                                       std::string::npos;
                            }),
              1);
}

TEST_F(CalendarServersTest, SubscriptionsAndFilesBrokenOnesLeftOutOthersGoOn) {
    const int port = freeLoopbackPort();
    const std::time_t soon = std::time(nullptr) + 7200;
    write(folder / "web" / "team.ics", eventText("team-1", soon, "Team lunch"));
    write(folder / "web" / "broken.ics", "<html>this is not a calendar</html>");
    write(folder / "local.ics", eventText("file-1", soon + 60, "From a file"));
    Server http({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                 (folder / "web").string(), std::to_string(port)},
                port);
    ASSERT_TRUE(http.running() && acceptsConnections(port)) << "the web server did not start";
    makeStore("");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    sources->addSource({calendar::SourceSpec::Kind::subscription, "", base + "/team.ics", ""});
    const auto missing =
        sources->addSource({calendar::SourceSpec::Kind::subscription, "", base + "/none.ics", ""});
    sources->addSource({calendar::SourceSpec::Kind::subscription, "", base + "/broken.ics", ""});
    const auto unreachable =
        sources->addSource({calendar::SourceSpec::Kind::subscription, "",
                            "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/", ""});
    sources->addSource({calendar::SourceSpec::Kind::file, "", (folder / "local.ics").string(), ""});
    EXPECT_TRUE(endsWith(importNow(), counts(2, 0)));
    EXPECT_EQ(sources->lastError(missing), "not found on the server (HTTP 404)");
    EXPECT_EQ(sources->lastError(unreachable), "server not reachable");
    EXPECT_TRUE(log.anyContains("/broken.ics could not be read: not a calendar"));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(std::as_const(queue.reminderDescriptions)[0].asString(), "Calendar: Team lunch");
    EXPECT_EQ(std::as_const(queue.reminderDescriptions)[1].asString(), "Calendar: From a file");
    EXPECT_EQ(prefs.arrayValue("calendarSources").size(), 5u);
}

// How many times the calendar's events were asked for, from the server's own log.
int reportsFor(const std::filesystem::path& log, const std::string& calendarPath) {
    std::ifstream in(log);
    // Answered ones only: the first try of a request goes without credentials and is refused.
    const std::string wanted = "REPORT response status for '" + calendarPath + "'";
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(wanted) != std::string::npos && line.find("207") != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(CalendarServersTest, CalDavAsksAgainOnlyForTheCalendarsWhoseTagChanged) {
    const int port = freeLoopbackPort();
    const auto storage = folder / "radicale";
    const auto root = storage / "collection-root" / "ana";
    writeCalendar(root / "work", "Work");
    writeCalendar(root / "home", "Home");
    const std::time_t tomorrow = std::time(nullptr) + 86400;
    write(root / "work" / "review.ics", eventText("review-1", tomorrow, "Review"));
    write(root / "home" / "plumber.ics", eventText("plumber-1", tomorrow + 7200, "Plumber"));
    const auto log = folder / "radicale.log";
    const auto radicale = radicaleFor(storage, folder / "users", port, log.string());
    ASSERT_TRUE(radicale->running() && acceptsConnections(port)) << "radicale did not start";

    makeStore("secret");
    const std::string id = sources->addSource(
        {calendar::SourceSpec::Kind::caldav, "", "http://127.0.0.1:" + std::to_string(port) + "/", "ana"});
    EXPECT_TRUE(endsWith(importNow(), counts(2, 0))) << sources->lastError(id);
    EXPECT_EQ(reportsFor(log, "/ana/work/"), 1);
    EXPECT_EQ(reportsFor(log, "/ana/home/"), 1);

    // Nothing changed: the tags answer for both calendars.
    importNow();
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(reportsFor(log, "/ana/work/"), 1);
    EXPECT_EQ(reportsFor(log, "/ana/home/"), 1);

    // One calendar changes on the server: the daily reading asks for that one alone, and the change
    // reaches the queue.
    write(root / "work" / "review.ics", eventText("review-1", tomorrow, "Review (room 4)"));
    import->storeChanged();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            for (std::size_t i = 0; i < queue.size(); ++i)
                if (std::as_const(queue.reminderDescriptions)[i].asString() == "Calendar: Review (room 4)")
                    return true;
            return false;
        },
        60));
    EXPECT_EQ(reportsFor(log, "/ana/work/"), 2);
    EXPECT_EQ(reportsFor(log, "/ana/home/"), 1);
    EXPECT_EQ(queue.size(), 2u);
}

TEST_F(CalendarServersTest, AWatchedFileThatChangesIsImportedAgain) {
    const auto path = folder / "week.ics";
    const std::time_t soon = std::time(nullptr) + 7200;
    write(path, eventText("file-1", soon, "Yoga"));
    FakeFileWatcher watcher;
    makeStore("");
    sources->setFileWatcher(&watcher);
    import->start();
    const std::string id = sources->addSource({calendar::SourceSpec::Kind::file, "", path.string(), ""});
    sources->addSource({calendar::SourceSpec::Kind::subscription, "", "https://127.0.0.1:1/none.ics", ""});
    EXPECT_EQ(watcher.paths, std::vector<std::string>{path.string()}) << "only files are watched";
    // Merged as it arrives (the import is on), or by the import asked for: one entry either way.
    importNow();
    EXPECT_EQ(queue.size(), 1u);

    // Saved again by an editor: the notice reads the file again and the waiting entry follows.
    const auto firstDescription = [&] {
        return queue.size() == 1 ? std::as_const(queue.reminderDescriptions)[0].asString() : std::string();
    };
    write(path, eventText("file-1", soon, "Yoga (hall B)"));
    watcher.notice(path.string());
    EXPECT_TRUE(loop.runUntil([&] { return firstDescription() == "Calendar: Yoga (hall B)"; }, 60));

    // A notice of another file reads nothing; a removed source is no longer watched.
    watcher.notice((folder / "other.ics").string());
    sources->removeSource(id);
    EXPECT_TRUE(watcher.paths.empty());
    sources->setFileWatcher(nullptr);
    watcher.notice(path.string()); // no longer heard
}

// A desktop service's calendars, as a test writes them.
class ScriptedService : public calendar::CalendarService {
public:
    std::string name() const override { return "desk"; }
    calendar::Fetched fetch(plist::Date, plist::Date, const std::atomic<bool>&) override {
        std::lock_guard lock(mutex);
        ++reads;
        return answer;
    }
    std::mutex mutex;
    calendar::Fetched answer;
    int reads = 0;
};

TEST_F(CalendarServersTest, AServicesCalendarsAreListedAndImportedButNeverStoredOrRemoved) {
    auto owned = std::make_unique<ScriptedService>();
    ScriptedService& service = *owned;
    const std::time_t soon = std::time(nullptr) + 7200;
    service.answer.calendars.push_back(
        {"desk work", "Work", {eventText("desk-1", soon, "Planning")}, "Google"});
    service.answer.warnings = {"Team (Exchange): offline"};
    makeStore("");
    sources->addService(std::move(owned));
    EXPECT_TRUE(endsWith(importNow(), counts(1, 0)));
    ASSERT_EQ(sources->calendars().size(), 1u);
    EXPECT_EQ(sources->calendars()[0].sourceName, "Google");
    EXPECT_EQ(std::as_const(queue.reminderDescriptions)[0].asString(), "Calendar: Planning");

    // The calendar left out is said once, not at every reading.
    importNow();
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) {
                                return l.find("Team (Exchange): offline") != std::string::npos;
                            }),
              1);
    EXPECT_TRUE(prefs.arrayValue("calendarSources").empty());
    sources->removeSource("service desk");
    EXPECT_EQ(sources->calendars().size(), 1u);
    std::lock_guard lock(service.mutex);
    EXPECT_GE(service.reads, 2);
}

// A service that hears of its own changes, and whose reading may hang on its peer.
class WatchedService : public ScriptedService {
public:
    enum class Hang { no, untilStopped, deaf };
    calendar::Fetched fetch(plist::Date from, plist::Date to, const std::atomic<bool>& abort) override {
        std::unique_lock lock(hangMutex);
        if (hang != Hang::no) {
            hanging = true;
            hung.notify_all();
            hung.wait(lock, [&] { return hang == Hang::untilStopped && stopped; });
        }
        lock.unlock();
        return ScriptedService::fetch(from, to, abort);
    }
    void watch(std::function<void()> handler) override { changed = std::move(handler); }
    void stop() override {
        std::lock_guard lock(hangMutex);
        stopped = true;
        hung.notify_all();
    }
    std::function<void()> changed;
    std::mutex hangMutex;
    std::condition_variable hung;
    Hang hang = Hang::no;
    bool hanging = false;
    bool stopped = false;
};

TEST_F(CalendarServersTest, AServiceThatTellsOfAChangeIsReadAgainAtOnce) {
    auto owned = std::make_unique<WatchedService>();
    WatchedService& service = *owned;
    const std::time_t soon = std::time(nullptr) + 7200;
    service.answer.calendars.push_back(
        {"desk work", "Work", {eventText("desk-1", soon, "Planning")}, "Google"});
    makeStore("");
    sources->addService(std::move(owned));
    import->start();
    importNow();
    EXPECT_EQ(queue.size(), 1u);
    ASSERT_TRUE(service.changed);
    {
        std::lock_guard lock(service.mutex);
        service.answer.calendars[0].texts = {eventText("desk-1", soon, "Planning, room 4")};
    }
    // Told from the service's own thread, far ahead of the 15-minute poll.
    std::thread([&] { service.changed(); }).join();
    EXPECT_TRUE(loop.runUntil(
        [&] {
            return std::as_const(queue.reminderDescriptions)[0].asString() == "Calendar: Planning, room 4";
        },
        60));
    EXPECT_EQ(queue.size(), 1u);
}

// Quitting while a service's reading hangs: one that hears stop() returns at once, one deaf to it is
// left behind after a short wait; quitting goes on either way.
TEST_F(CalendarServersTest, QuittingDoesNotWaitOnAHungServiceReading) {
    for (const auto hang : {WatchedService::Hang::untilStopped, WatchedService::Hang::deaf}) {
        SCOPED_TRACE(static_cast<int>(hang));
        auto owned = std::make_unique<WatchedService>();
        WatchedService& service = *owned;
        service.hang = hang;
        log.lines.clear();
        makeStore("");
        sources->addService(std::move(owned));
        {
            std::unique_lock lock(service.hangMutex);
            ASSERT_TRUE(
                service.hung.wait_for(lock, std::chrono::seconds(60), [&] { return service.hanging; }));
        }
        const auto before = std::chrono::steady_clock::now();
        import.reset();
        sources.reset(); // the deaf one stays hung, and kept, to the end of the process
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
        EXPECT_EQ(log.anyContains("did not stop in time"), hang == WatchedService::Hang::deaf);
    }
}

namespace {

// A CalDAV server on 127.0.0.1 with one calendar of the user's, written to over HTTP as any client would.
struct CalDavServer {
    std::unique_ptr<Server> process;
    std::string account;  // the address the user types
    std::string calendar; // the collection's address
    std::string user;

    // PUTs or DELETEs one event; the HTTP status.
    int change(const std::string& method, const std::string& name, const std::string& text = {}) const {
        std::vector<std::string> argv = {"curl",           "-s", "-o",   "/dev/null",    "-w", "", "-u",
                                         user + ":secret", "-X", method, calendar + name};
        if (method == "PUT")
            argv.insert(argv.end(), {"-H", "Content-Type: text/calendar", "--data-binary", text});
        return runProgram(argv);
    }
};

CalDavServer startCalDav(const std::string& kind, const std::filesystem::path& folder) {
    const int port = freeLoopbackPort();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    CalDavServer s;
    if (kind == "radicale") {
        writeCalendar(folder / "radicale" / "collection-root" / "ana" / "work", "Work");
        s.process = radicaleFor(folder / "radicale", folder / "users", port);
        s.account = base + "/";
        s.calendar = base + "/ana/work/";
        s.user = "ana";
    } else {
        // No login of its own (it sits behind a proxy that checks one); its defaults make one calendar.
        s.process = std::make_unique<Server>(
            std::vector<std::string>{"xandikos", "--defaults", "-d", (folder / "xandikos").string(), "-l",
                                     "127.0.0.1", "-p", std::to_string(port)},
            port);
        s.account = base + "/";
        s.calendar = base + "/user/calendars/calendar/";
        s.user = "user";
    }
    return s;
}

std::vector<std::string> descriptions(const store::ReminderQueue& queue) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < queue.size(); ++i)
        out.push_back(std::as_const(queue.reminderDescriptions)[i].asString());
    return out;
}

class CalDavServersTest : public CalendarServersTest, public ::testing::WithParamInterface<std::string> {};

} // namespace

// Changes on the server arrive at the next check of the calendar's tag (every minute; here every half
// second), without anyone asking: an event deleted there takes its reminder with it, a renamed one
// follows, and the reminder the user edited stays as theirs.
TEST_P(CalDavServersTest, ChangesArriveAtTheTagCheckAndDeletedEventsGo) {
    const CalDavServer server = startCalDav(GetParam(), folder / "");
    ASSERT_TRUE(server.process->running()) << GetParam() << " did not start";
    const std::time_t tomorrow = std::time(nullptr) + 86400;
    ASSERT_EQ(server.change("PUT", "a.ics", eventText("a-1", tomorrow, "Dentist")), 0);
    ASSERT_EQ(server.change("PUT", "b.ics", eventText("b-1", tomorrow + 3600, "Gym")), 0);
    ASSERT_EQ(server.change("PUT", "c.ics", eventText("c-1", tomorrow + 7200, "Call")), 0);

    makeStore("secret", "", 0.5);
    const std::string id =
        sources->addSource({calendar::SourceSpec::Kind::caldav, "", server.account, server.user});
    import->start();
    ASSERT_TRUE(loop.runUntil([&] { return queue.size() == 3; }, 30)) << sources->lastError(id);
    EXPECT_EQ(descriptions(queue),
              (std::vector<std::string>{"Calendar: Dentist", "Calendar: Gym", "Calendar: Call"}));
    loop.runUntil([] { return false; }, 0.1);

    queue.reminderDescriptions[2] = "Call Sam first"; // edited in Dorvane
    queue.reminderDateTimeModified[2] = loop.now();
    ASSERT_EQ(server.change("DELETE", "b.ics"), 0);
    ASSERT_EQ(server.change("DELETE", "c.ics"), 0);
    ASSERT_EQ(server.change("PUT", "a.ics", eventText("a-1", tomorrow, "Dentist (Dr. Ray)")), 0);
    EXPECT_TRUE(loop.runUntil(
        [&] {
            return descriptions(queue) ==
                   std::vector<std::string>{"Calendar: Dentist (Dr. Ray)", "Call Sam first"};
        },
        30))
        << testing::PrintToString(descriptions(queue));
    EXPECT_EQ(std::as_const(queue.importedUIDs)[1].asString(), "");
    EXPECT_TRUE(log.anyContains("Kept the edited reminder \"Call Sam first\""));
}

INSTANTIATE_TEST_SUITE_P(Servers, CalDavServersTest, ::testing::Values("radicale", "xandikos"));

// One source at a byte a second holds back nobody else: the good feed's event is in the queue while the
// slow one is still answering, and quitting does not wait for it.
TEST_F(CalendarServersTest, ASlowSourceDelaysOnlyItself) {
    const int port = freeLoopbackPort();
    const int slowPort = freeLoopbackPort();
    write(folder / "web" / "team.ics", eventText("team-1", std::time(nullptr) + 7200, "Team lunch"));
    Server http({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                 (folder / "web").string(), std::to_string(port)},
                port);
    Server slow({"python3", std::string(DORVANE_SOURCE_DIR) + "/tests/calendar/slow_feed.py",
                 std::to_string(slowPort)},
                slowPort);
    ASSERT_TRUE(http.running() && slow.running());
    makeStore("");
    for (int i = 0; i < 3; ++i)
        sources->addSource(
            {calendar::SourceSpec::Kind::subscription, "",
             "http://127.0.0.1:" + std::to_string(slowPort) + "/slow" + std::to_string(i) + ".ics", ""});
    sources->addSource({calendar::SourceSpec::Kind::subscription, "",
                        "http://127.0.0.1:" + std::to_string(port) + "/team.ics", ""});
    import->start();
    EXPECT_TRUE(loop.runUntil([&] { return queue.size() == 1; }, 10));
    EXPECT_EQ(descriptions(queue), std::vector<std::string>{"Calendar: Team lunch"});
    const auto before = std::chrono::steady_clock::now();
    import.reset();
    sources.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

// webcal:// tries https first; a feed served over plain http only is read there. An address with a user
// in it is never sent over plain http.
TEST_F(CalendarServersTest, WebcalFallsBackToPlainHttpForFeeds) {
    const int port = freeLoopbackPort();
    write(folder / "web" / "team.ics", eventText("team-1", std::time(nullptr) + 7200, "Team lunch"));
    Server http({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                 (folder / "web").string(), std::to_string(port)},
                port);
    ASSERT_TRUE(http.running());
    makeStore("");
    const std::string host = "127.0.0.1:" + std::to_string(port);
    sources->addSource({calendar::SourceSpec::Kind::subscription, "", "webcal://" + host + "/team.ics", ""});
    const std::string withUser = sources->addSource(
        {calendar::SourceSpec::Kind::subscription, "", "webcal://ana:pw@" + host + "/team.ics", ""});
    importNow();
    EXPECT_EQ(descriptions(queue), std::vector<std::string>{"Calendar: Team lunch"});
    EXPECT_NE(sources->lastError(withUser).find("no secure connection"), std::string::npos)
        << sources->lastError(withUser);
    EXPECT_EQ(calendar::plainSubscriptionAddress("webcal://" + host + "/a.ics"), "http://" + host + "/a.ics");
    EXPECT_EQ(calendar::plainSubscriptionAddress("https://" + host + "/a.ics"), "");
}

// A feed with 70,000 events this week: the first 2,000 are imported beside what the queue held, the rest
// left out with one line naming the source, and the import summary says so.
TEST_F(CalendarServersTest, AHugeFeedIsCappedPerSourceAndWeek) {
    const std::time_t soon = std::time(nullptr) + 3600;
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\n";
    for (int i = 0; i < 70000; ++i)
        text += "BEGIN:VEVENT\r\nUID:gen-" + std::to_string(i) +
                "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" + stamp(soon + i * 8) + "\r\nSUMMARY:Generated " +
                std::to_string(i) + "\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    write(folder / "huge.ics", text);
    store::ReminderEntry mine = store::newReminderEntry(loop.now());
    mine.description = "Mine";
    queue.append(mine);
    makeStore("");
    sources->addSource({calendar::SourceSpec::Kind::file, "", (folder / "huge.ics").string(), ""});
    const std::string summary = importNow(120);
    EXPECT_EQ(queue.size(), 1u + calendar::kMaxEventsPerWeek);
    EXPECT_EQ(descriptions(queue)[0], "Mine");
    EXPECT_NE(summary.find("huge.ics has more events this week than Dorvane imports"), std::string::npos)
        << summary;
    importNow(120);
    EXPECT_EQ(queue.size(), 1u + calendar::kMaxEventsPerWeek) << "nothing removed or added again";
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) {
                                return l.find("huge.ics has more than 2000 events") != std::string::npos;
                            }),
              1);
}

// Feeds are read hourly, sooner where the feed asks for it (REFRESH-INTERVAL, X-PUBLISHED-TTL), but never
// more often than every 15 minutes; here a minute lasts 20 ms.
TEST_F(CalendarServersTest, AFeedsOwnRefreshIntervalIsHonouredDownToFifteenMinutes) {
    const int port = freeLoopbackPort();
    const std::string event =
        "BEGIN:VEVENT\r\nUID:f\r\nDTSTART:20240604T080000Z\r\nSUMMARY:F\r\nEND:VEVENT\r\n";
    const auto feed = [&](const std::string& header) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\n" + header + event +
               "END:VCALENDAR\r\n";
    };
    write(folder / "web" / "often.ics", feed("X-PUBLISHED-TTL:PT1M\r\n")); // asks too often: 15 min
    write(folder / "web" / "daily.ics", feed("REFRESH-INTERVAL;VALUE=DURATION:P1D\r\n")); // longer: hourly
    write(folder / "web" / "plain.ics", feed(""));
    const auto serverLog = folder / "http.log";
    Server http({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                 (folder / "web").string(), std::to_string(port)},
                port, serverLog.string());
    ASSERT_TRUE(http.running());
    makeStore("", "", 0.02);
    for (const char* name : {"often", "daily", "plain"})
        sources->addSource({calendar::SourceSpec::Kind::subscription, "",
                            "http://127.0.0.1:" + std::to_string(port) + "/" + name + ".ics", ""});
    // 150 minutes of the sources' time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    loop.runUntil([&] { return std::chrono::steady_clock::now() > until; }, 10);
    const auto gets = [&](const std::string& name) {
        std::ifstream in(serverLog);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("GET /" + name + ".ics") != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_GE(gets("often"), 2 * gets("plain") + 1) << gets("often") << " against " << gets("plain");
    EXPECT_LE(gets("often"), 11) << "never below 15 minutes";
    EXPECT_LE(gets("daily"), gets("plain") + 1);
    EXPECT_GE(gets("plain"), 1);
}
