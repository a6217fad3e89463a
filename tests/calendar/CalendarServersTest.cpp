// The calendar sources against real servers on 127.0.0.1: Radicale for CalDAV, a plain HTTP server for
// subscriptions, and files.
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "TemporaryFolder.h"
#include "calendar/CalendarImport.h"
#include "calendar/CalendarSources.h"
#include "store/QueueHost.h"
#include "store/ReminderQueue.h"

#include <arpa/inet.h>
#include <csignal>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace testing_support;

namespace {

int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// A server process for the length of a test.
class Server {
public:
    Server(std::vector<std::string> args, int port) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        for (int i = 0; i < 200 && pid_ && !accepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Server() {
        if (pid_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ != 0; }

private:
    pid_t pid_ = 0;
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

struct Host : store::QueueHost {
    void hideAllAlerts() override {}
    void showAllAlerts() override {}
    void bringToFront() override {}
    void saveDefaults() override {}
    void setDataModificationDate() override {}
};

class CalendarServersTest : public ::testing::Test {
protected:
    CalendarServersTest() {
        prefs.set("calendarAccessGranted", true);
        prefs.set("importEventsFromCalendar", true);
    }

    void makeStore(std::string password) {
        sources = std::make_unique<calendar::CalendarSources>(
            loop, log, prefs, [password](const calendar::SourceSpec&, std::function<void(std::string)> done) {
                done(password);
            });
        import = std::make_unique<calendar::CalendarImport>(
            calendar::CalendarImportServices{loop, loop, log, dialogs, prefs, *sources, {
                                                 "Europe/Berlin",
                                                 "en_US"
                                             }});
        import->bind(queue, host);
    }

    std::string importNow() {
        std::string summary;
        import->importNow([&](const std::string& s) { summary = s;
    });
    EXPECT_TRUE(loop.runUntil([&] { return !summary.empty(); }, 60));
    return summary;
}

LoopScheduler loop;
RecordingLog log;
ScriptedDialogs dialogs;
MemoryPreferencesStore prefs;
store::ReminderQueue queue;
Host host;
TemporaryFolder folder;
std::unique_ptr<calendar::CalendarSources> sources;
std::unique_ptr<calendar::CalendarImport> import;
}; // namespace

std::string counts(long imported, long updated) {
    return "\n\n" + std::to_string(imported) + " imported, " + std::to_string(updated) + " updated.";
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST_F(CalendarServersTest, CalDavEventForTomorrowBecomesAReminderAndFollowsItsChanges) {
    const int port = freePort();
    const auto storage = folder / "radicale";
    write(folder / "users", "ana:secret\n");
    write(storage / "collection-root" / "ana" / "work" / ".Radicale.props",
          "{\"tag\": \"VCALENDAR\", \"D:displayname\": \"Work\"}");
    const std::time_t tomorrow = std::time(nullptr) + 86400;
    const auto eventFile = storage / "collection-root" / "ana" / "work" / "dentist.ics";
    write(eventFile, eventText("dentist-1", tomorrow, "Dentist"));
    Server radicale({"radicale", "--server-hosts", "127.0.0.1:" + std::to_string(port),
                     "--storage-filesystem-folder", storage.string(), "--auth-type", "htpasswd",
                     "--auth-htpasswd-filename", (folder / "users").string(), "--auth-htpasswd-encryption",
                     "plain", "--rights-type", "owner_only", "--logging-level", "warning"},
                    port);
    ASSERT_TRUE(radicale.running() && accepts(port)) << "radicale did not start";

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
    const int port = freePort();
    write(folder / "users", "ana:secret\n");
    Server radicale({"radicale", "--server-hosts", "127.0.0.1:" + std::to_string(port),
                     "--storage-filesystem-folder", (folder / "radicale").string(), "--auth-type", "htpasswd",
                     "--auth-htpasswd-filename", (folder / "users").string(), "--auth-htpasswd-encryption",
                     "plain", "--logging-level", "warning"},
                    port);
    ASSERT_TRUE(accepts(port));
    makeStore("wrong");
    const std::string id = sources->addSource(
        {calendar::SourceSpec::Kind::caldav, "", "http://127.0.0.1:" + std::to_string(port) + "/", "ana"});
    EXPECT_TRUE(endsWith(importNow(), counts(0, 0)));
    EXPECT_EQ(sources->lastError(id), "HTTP 401");
    EXPECT_TRUE(log.anyContains("could not be read: HTTP 401"));
}

TEST_F(CalendarServersTest, SubscriptionsAndFilesBrokenOnesLeftOutOthersGoOn) {
    const int port = freePort();
    const std::time_t soon = std::time(nullptr) + 7200;
    write(folder / "web" / "team.ics", eventText("team-1", soon, "Team lunch"));
    write(folder / "web" / "broken.ics", "<html>this is not a calendar</html>");
    write(folder / "local.ics", eventText("file-1", soon + 60, "From a file"));
    Server http({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                 (folder / "web").string(), std::to_string(port)},
                port);
    ASSERT_TRUE(accepts(port));
    makeStore("");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    sources->addSource({calendar::SourceSpec::Kind::subscription, "", base + "/team.ics", ""});
    const auto missing =
        sources->addSource({calendar::SourceSpec::Kind::subscription, "", base + "/none.ics", ""});
    sources->addSource({calendar::SourceSpec::Kind::subscription, "", base + "/broken.ics", ""});
    const auto unreachable = sources->addSource({calendar::SourceSpec::Kind::subscription, "",
                                                 "http://127.0.0.1:" + std::to_string(freePort()) + "/", ""});
    sources->addSource({calendar::SourceSpec::Kind::file, "", (folder / "local.ics").string(), ""});
    EXPECT_TRUE(endsWith(importNow(), counts(2, 0)));
    EXPECT_EQ(sources->lastError(missing), "HTTP 404");
    EXPECT_FALSE(sources->lastError(unreachable).empty());
    EXPECT_TRUE(log.anyContains("Calendar could not be read: "));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(std::as_const(queue.reminderDescriptions)[0].asString(), "Calendar: Team lunch");
    EXPECT_EQ(std::as_const(queue.reminderDescriptions)[1].asString(), "Calendar: From a file");
    EXPECT_EQ(prefs.arrayValue("calendarSources").size(), 5u);
}
