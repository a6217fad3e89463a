// evolution-data-server's calendars imported as reminders, through the plugin the program loads. Each
// test runs in its own process (as ctest runs them) with a private session bus started here, so the
// system's evolution-data-server reads and writes only in the test's temporary home.
#include "CalendarRig.h"
#include "ServerProcess.h"
#include "TemporaryFolder.h"
#include "calendar/CalendarPlugin.h"

#include <algorithm>
#include <ctime>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <libecal/libecal.h>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace testing_support;

namespace {

constexpr const char* kZone = "Europe/Berlin";

bool connects(const std::string& socketPath) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    socketPath.copy(a.sun_path, sizeof a.sun_path - 1);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// A session bus of the test's own. Its services, started on demand, inherit the test's home.
class PrivateBus {
public:
    PrivateBus(const std::filesystem::path& folder, bool withServices)
        : bus_({"dbus-daemon", "--config-file=" + (folder / "bus.conf").string(), "--nofork"}) {
        const std::string socket = (folder / "bus").string();
        const auto config = folder / "bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << socket << "</listen>"
            << (withServices ? "<servicedir>/usr/share/dbus-1/services</servicedir>" : "")
            << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
        running_ = bus_.start([&] { return connects(socket); }, std::chrono::seconds(10));
    }
    bool running() const { return running_; }

private:
    ServerProcess bus_; // the services leave with their bus
    bool running_ = false;
};

// A home of the test's own for evolution-data-server's settings and calendars.
void makeHome(const std::filesystem::path& home) {
    for (const char* sub : {"config", "data", "cache", "runtime"})
        std::filesystem::create_directories(home / sub);
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("GIO_USE_VFS", "local", 1);
}

template <typename T> struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref<T>>;

std::string failure(GError* error) {
    std::string text = error ? error->message : "no error given";
    g_clear_error(&error);
    return text;
}

// Writes into the calendar "On This Computer" keeps for the user, as another program would.
class LocalCalendar {
public:
    LocalCalendar() {
        GError* error = nullptr;
        registry_.reset(e_source_registry_new_sync(nullptr, &error));
        if (!registry_) {
            problem = "registry: " + failure(error);
            return;
        }
        Ref<ESource> source(e_source_registry_ref_builtin_calendar(registry_.get()));
        client_.reset(e_cal_client_connect_sync(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                static_cast<guint32>(-1), nullptr, &error));
        if (!client_)
            problem = "calendar: " + failure(error);
    }
    std::string problem;

    ECalClient* client() const { return E_CAL_CLIENT(client_.get()); }

    void addZone(ICalTimezone* zone) {
        GError* error = nullptr;
        if (!e_cal_client_add_timezone_sync(client(), zone, nullptr, &error))
            ADD_FAILURE() << failure(error);
    }
    void create(const std::string& text, ECalClient* into = nullptr) {
        Ref<ICalComponent> event(i_cal_component_new_from_string(text.c_str()));
        ASSERT_TRUE(event) << text;
        GError* error = nullptr;
        gchar* uid = nullptr;
        if (!e_cal_client_create_object_sync(into ? into : client(), event.get(), E_CAL_OPERATION_FLAG_NONE,
                                             &uid, nullptr, &error))
            ADD_FAILURE() << failure(error);
        g_free(uid);
    }
    void modify(const std::string& text) {
        Ref<ICalComponent> event(i_cal_component_new_from_string(text.c_str()));
        ASSERT_TRUE(event) << text;
        GError* error = nullptr;
        if (!e_cal_client_modify_object_sync(client(), event.get(), E_CAL_OBJ_MOD_ALL,
                                             E_CAL_OPERATION_FLAG_NONE, nullptr, &error))
            ADD_FAILURE() << failure(error);
    }
    void remove(const std::string& uid) {
        GError* error = nullptr;
        if (!e_cal_client_remove_object_sync(client(), uid.c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                             E_CAL_OPERATION_FLAG_NONE, nullptr, &error))
            ADD_FAILURE() << failure(error);
    }
    // Another calendar on this computer, as the calendar application makes one; its client.
    ECalClient* addCalendar(const std::string& title) {
        GError* error = nullptr;
        Ref<ESource> source(e_source_new(nullptr, nullptr, &error));
        if (!source) {
            ADD_FAILURE() << failure(error);
            return nullptr;
        }
        e_source_set_display_name(source.get(), title.c_str());
        e_source_set_parent(source.get(), "local-stub");
        e_source_backend_set_backend_name(
            E_SOURCE_BACKEND(e_source_get_extension(source.get(), E_SOURCE_EXTENSION_CALENDAR)), "local");
        if (!e_source_registry_commit_source_sync(registry_.get(), source.get(), nullptr, &error)) {
            ADD_FAILURE() << failure(error);
            return nullptr;
        }
        others_.emplace_back(e_source_registry_ref_source(registry_.get(), e_source_get_uid(source.get())));
        if (!others_.back()) {
            ADD_FAILURE() << "the registry does not list " << title;
            return nullptr;
        }
        otherClients_.emplace_back(e_cal_client_connect_sync(others_.back().get(),
                                                             E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                             static_cast<guint32>(-1), nullptr, &error));
        if (!otherClients_.back())
            ADD_FAILURE() << failure(error);
        return otherClients_.back() ? E_CAL_CLIENT(otherClients_.back().get()) : nullptr;
    }
    // Switched off in the registry, as the calendar application's check box does.
    void disableAddedCalendars() {
        for (auto& source : others_) {
            e_source_set_enabled(source.get(), FALSE);
            GError* error = nullptr;
            if (!e_source_write_sync(source.get(), nullptr, &error))
                ADD_FAILURE() << failure(error);
        }
    }
    // Events as an imported file brings them: a recurring event with its exceptions together.
    void receive(const std::string& events) {
        const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\n" +
                                 events + "END:VCALENDAR\r\n";
        Ref<ICalComponent> calendar(i_cal_component_new_from_string(text.c_str()));
        ASSERT_TRUE(calendar) << text;
        GError* error = nullptr;
        if (!e_cal_client_receive_objects_sync(client(), calendar.get(), E_CAL_OPERATION_FLAG_NONE, nullptr,
                                               &error))
            ADD_FAILURE() << failure(error);
    }

private:
    Ref<ESourceRegistry> registry_;
    Ref<EClient> client_;
    std::vector<Ref<ESource>> others_;
    std::vector<Ref<EClient>> otherClients_;
};

// The instant of the day's wall-clock time in the zone, and the day as iCalendar writes it.
struct Day {
    int year, month, day;
    std::string text() const {
        char t[40];
        std::snprintf(t, sizeof t, "%04d%02d%02d", year, month, day);
        return t;
    }
    Day next(int days) const {
        ICalTime* t = i_cal_time_new_null_time();
        i_cal_time_set_date(t, year, month, day);
        i_cal_time_adjust(t, days, 0, 0, 0);
        Day d{i_cal_time_get_year(t), i_cal_time_get_month(t), i_cal_time_get_day(t)};
        g_object_unref(t);
        return d;
    }
    std::time_t at(int hour, ICalTimezone* zone) const {
        ICalTime* t = i_cal_time_new_null_time();
        i_cal_time_set_date(t, year, month, day);
        i_cal_time_set_time(t, hour, 0, 0);
        const std::time_t instant = i_cal_time_as_timet_with_zone(t, zone);
        g_object_unref(t);
        return instant;
    }
};

std::string event(const std::string& uid, const std::string& body) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nCREATED:20240101T000000Z\r\n" +
           body + "END:VEVENT\r\n";
}

class EdsCalendarsTest : public ::testing::Test, public CalendarRig {
protected:
    EdsCalendarsTest() { makeHome(folder / "home"); }
    // The sources keep a connection to the bus while they watch: they leave before it.
    ~EdsCalendarsTest() override {
        import.reset();
        sources.reset();
    }

    void startBus(bool withServices) {
        bus.emplace(folder.path(), withServices);
        ASSERT_TRUE(bus->running()) << "dbus-daemon did not start";
    }

    void makeStore() {
        CalendarRig::makeStore(nullptr, kZone);
        std::string problem;
        auto eds = calendar::loadCalendarService(DORVANE_EDS_PLUGIN, "dorvane_eds_calendars", problem);
        EXPECT_TRUE(eds) << problem;
        if (eds) {
            EXPECT_EQ(eds->name(), "evolution-data-server");
            sources->addService(std::move(eds));
        }
    }

    std::string text(std::size_t i) const { return std::as_const(queue.reminderDescriptions)[i].asString(); }
    std::time_t due(std::size_t i) const {
        return static_cast<std::time_t>(
            dates::timeIntervalSince1970(std::as_const(queue.reminderQueue)[i].asDate()));
    }

    TemporaryFolder folder;
    std::optional<PrivateBus> bus;
};

TEST_F(EdsCalendarsTest, TheLocalCalendarsEventsBecomeReminders) {
    ASSERT_NO_FATAL_FAILURE(startBus(true));
    LocalCalendar local;
    ASSERT_EQ(local.problem, "") << "evolution-data-server did not come up on the private bus";

    ICalTimezone* berlin = i_cal_timezone_get_builtin_timezone(kZone);
    ASSERT_TRUE(berlin);
    local.addZone(berlin);
    const std::string tzid = i_cal_timezone_get_tzid(berlin);
    std::tm tm{};
    const std::time_t tomorrow = std::time(nullptr) + 86400;
    gmtime_r(&tomorrow, &tm);
    const Day first{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};

    // A daily stand-up for five days at 10:00 in Berlin, its third one moved to 15:00 and renamed.
    local.receive(event("standup-1", "DTSTART;TZID=" + tzid + ":" + first.text() +
                                         "T100000\r\nDTEND;TZID=" + tzid + ":" + first.text() +
                                         "T101500\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
                                         "SUMMARY:Stand-up\r\n") +
                  event("standup-1", "RECURRENCE-ID;TZID=" + tzid + ":" + first.next(2).text() +
                                         "T100000\r\nDTSTART;TZID=" + tzid + ":" + first.next(2).text() +
                                         "T150000\r\nDTEND;TZID=" + tzid + ":" + first.next(2).text() +
                                         "T151500\r\nSUMMARY:Stand-up with the client\r\n"));
    // A day off, all day long.
    local.create(event("holiday-1", "DTSTART;VALUE=DATE:" + first.next(1).text() + "\r\nDTEND;VALUE=DATE:" +
                                        first.next(2).text() + "\r\nSUMMARY:Day off\r\n"));

    makeStore();
    // The first import asks, naming the calendar with the others.
    dialogs.answerNext(services::Button::Default);
    importNow(120);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].message.find("(On This Computer)"), std::string::npos)
        << dialogs.asked[0].message;

    ASSERT_EQ(queue.size(), 6u) << log.lines.size();
    std::map<std::time_t, std::string> got;
    for (std::size_t i = 0; i < queue.size(); ++i)
        got[due(i)] = text(i);
    const std::map<std::time_t, std::string> expected = {
        {first.at(10, berlin), "Calendar: Stand-up"},
        {first.next(1).at(0, berlin), "Calendar: Day off"}, // local midnight
        {first.next(1).at(10, berlin), "Calendar: Stand-up"},
        {first.next(2).at(15, berlin), "Calendar: Stand-up with the client"},
        {first.next(3).at(10, berlin), "Calendar: Stand-up"},
        {first.next(4).at(10, berlin), "Calendar: Stand-up"},
    };
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(log.anyContains("could not be read"));
}

TEST_F(EdsCalendarsTest, WithoutTheServiceOnTheBusOneLogLineAndTheOtherSourcesGoOn) {
    ASSERT_NO_FATAL_FAILURE(startBus(false));
    const std::time_t soon = std::time(nullptr) + 7200;
    char start[32];
    std::tm tm{};
    gmtime_r(&soon, &tm);
    std::strftime(start, sizeof start, "%Y%m%dT%H%M%SZ", &tm);
    const auto path = folder / "week.ics";
    std::ofstream(path) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane tests//EN\r\n"
                        << event("file-1", std::string("DTSTART:") + start + "\r\nSUMMARY:From a file\r\n")
                        << "END:VCALENDAR\r\n";
    prefs.set("calendarAccessGranted", true);
    makeStore();
    sources->addSource({calendar::SourceSpec::Kind::file, "", path.string(), ""});
    importNow();
    importNow();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(text(0), "Calendar: From a file");
    int lines = 0;
    for (const auto& line : log.lines)
        lines += line.find("evolution-data-server could not be read") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

// An event for the coming day at the given UTC hour, as the calendar application writes one.
std::string eventTomorrow(const std::string& uid, const std::string& title, int seconds = 86400) {
    const std::time_t at = std::time(nullptr) + seconds;
    std::tm tm{};
    gmtime_r(&at, &tm);
    char start[32];
    std::strftime(start, sizeof start, "%Y%m%dT%H%M%SZ", &tm);
    return event(uid, std::string("DTSTART:") + start + "\r\nSUMMARY:" + title + "\r\n");
}

// The import as it runs in the program: started, listening to the sources' change notice, and the
// 15-minute poll far beyond these tests.
class EdsChangesTest : public EdsCalendarsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startBus(true));
        local.emplace();
        ASSERT_EQ(local->problem, "") << "evolution-data-server did not come up on the private bus";
        prefs.set("calendarAccessGranted", true);
    }
    void startImport() {
        makeStore();
        import->start();
        importNow(120);
    }
    bool queued(const std::string& text) const {
        for (std::size_t i = 0; i < queue.size(); ++i)
            if (this->text(i) == text)
                return true;
        return false;
    }
    bool listed(const std::string& title) const {
        const auto& events = import->eventList();
        return std::any_of(events.begin(), events.end(), [&](const auto& e) { return e.title == title; });
    }

    std::optional<LocalCalendar> local;
};

TEST_F(EdsChangesTest, AnEventAddedOrChangedBecomesAReminderWithoutWaitingForThePoll) {
    startImport();
    ASSERT_EQ(queue.size(), 0u);

    local->create(eventTomorrow("dentist-1", "Dentist"));
    ASSERT_TRUE(loop.runUntil([&] { return queued("Calendar: Dentist"); }, 60));

    // Renamed in the calendar: the waiting entry follows it.
    local->modify(eventTomorrow("dentist-1", "Dentist, bring the X-rays"));
    ASSERT_TRUE(loop.runUntil([&] { return queued("Calendar: Dentist, bring the X-rays"); }, 60));
    EXPECT_EQ(queue.size(), 1u);

    // Deleted in the calendar: its reminder, not edited since, goes with it.
    local->remove("dentist-1");
    ASSERT_TRUE(loop.runUntil([&] { return queue.size() == 0; }, 60));
    EXPECT_TRUE(log.anyContains("Removed the reminder \"Calendar: Dentist, bring the X-rays\""));
}

TEST_F(EdsChangesTest, ACalendarSwitchedOffLeavesTheImport) {
    ECalClient* work = local->addCalendar("Work");
    ASSERT_TRUE(work);
    local->create(eventTomorrow("review-1", "Design review"), work);
    local->create(eventTomorrow("dinner-1", "Dinner", 90000));
    startImport();
    ASSERT_TRUE(listed("Design review"));
    ASSERT_TRUE(listed("Dinner"));
    const auto titles = [&] {
        std::set<std::string> out;
        for (const auto& c : sources->calendars())
            out.insert(c.title);
        return out;
    };
    ASSERT_TRUE(titles().contains("Work"));

    local->disableAddedCalendars();
    ASSERT_TRUE(loop.runUntil([&] { return !listed("Design review"); }, 60));
    EXPECT_TRUE(listed("Dinner"));
    EXPECT_FALSE(titles().contains("Work"));
}

// Quitting while evolution-data-server does not answer: a call that hears its cancellation returns at
// once, one deaf to it is left behind after the short wait; either way quitting does not hang on it.
TEST_F(EdsCalendarsTest, QuittingDuringAHungCallReturnsPromptly) {
    ASSERT_NO_FATAL_FAILURE(startBus(false));
    void* plugin = dlopen(DORVANE_EDS_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(plugin) << dlerror();
    using Stall = void (*)(int, std::atomic<bool>*);
    auto stall = reinterpret_cast<Stall>(dlsym(plugin, "dorvane_eds_stall_for_tests"));
    ASSERT_TRUE(stall);
    struct Case {
        int mode;
        bool leftBehind;
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.mode);
        std::atomic<bool> inFlight{false};
        stall(c.mode, &inFlight);
        log.lines.clear();
        makeStore();
        // Set on the worker, which the loop does not hear of.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!inFlight && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(inFlight);
        const auto before = std::chrono::steady_clock::now();
        import.reset();
        sources.reset();
        // The stalled call would hold on for a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
        EXPECT_EQ(log.anyContains("did not stop in time"), c.leftBehind);
        stall(0, nullptr);
    }
    dlclose(plugin);
}

TEST(CalendarPlugin, AMissingOrWrongPluginIsRefusedWithItsReason) {
    struct Case {
        std::string path;
        const char* entry;
        std::string reason;
    };
    const Case cases[] = {
        {"/nonexistent/libdorvane-eds.so", "dorvane_eds_calendars", "No such file"},
        {"libdorvane-eds.so", "dorvane_eds_calendars", "no plugin at"}, // never looked for along a path
        {DORVANE_EDS_PLUGIN, "no_such_entry", "has no no_such_entry"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(calendar::loadCalendarService(c.path, c.entry, problem)) << c.path;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
}

} // namespace

// GLib and evolution-data-server's client libraries keep their type system, bus connection and caches
// for the life of the process; under the leak checker those are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libecal-2.0.so\n"
           "leak:libedataserver-1.2.so\nleak:libical\n";
}

namespace {

// Whether evolution-data-server's registry has an owner on the bus, asked without starting it.
bool registryRunning() {
    GError* error = nullptr;
    Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        ADD_FAILURE() << failure(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.gnome.evolution.dataserver.Sources5"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) {
        ADD_FAILURE() << failure(error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

} // namespace

// evolution-data-server is installed and could be started on the bus: nothing of it is loaded while
// the user has not turned GNOME's calendars on, Dorvane's start never starts it even when they are on,
// and only the user's ticking the box does.
TEST_F(EdsCalendarsTest, OnlyTheUsersChoiceStartsTheService) {
    ASSERT_NO_FATAL_FAILURE(startBus(true));
    prefs.set("calendarAccessGranted", true);
    int made = 0;
    const auto maker = [&made](std::string& problem) {
        ++made;
        return calendar::loadCalendarService(DORVANE_EDS_PLUGIN, "dorvane_eds_calendars", problem);
    };
    CalendarRig::makeStore(nullptr, kZone);
    sources->setDesktopService("GNOME calendars", maker);
    importNow();
    EXPECT_EQ(made, 0) << "not loaded while off";
    EXPECT_FALSE(registryRunning());

    // On from an earlier run: read only if it runs, and it does not.
    import.reset();
    sources.reset();
    prefs.set("calendarReadDesktop", true);
    CalendarRig::makeStore(nullptr, kZone);
    sources->setDesktopService("GNOME calendars", maker);
    importNow();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(sources->lastError(sources->desktopServiceIdentifier()),
              "evolution-data-server is not running");
    EXPECT_FALSE(registryRunning()) << "started by Dorvane's start";

    // Turned off and on again in the preferences: the user's choice, which may start it.
    sources->setDesktopServiceEnabled(false);
    const std::string id = sources->setDesktopServiceEnabled(true);
    ASSERT_FALSE(id.empty());
    importNow(120);
    EXPECT_EQ(sources->lastError(id), "");
    EXPECT_TRUE(registryRunning());
}

// Turned on in an earlier run and not running at start: nothing is started, and once the session starts
// the service, its calendars are followed without waiting for the 15-minute poll.
TEST_F(EdsCalendarsTest, AServiceStartedLaterIsFollowedFromThen) {
    ASSERT_NO_FATAL_FAILURE(startBus(true));
    prefs.set("calendarAccessGranted", true);
    prefs.set("calendarReadDesktop", true);
    CalendarRig::makeStore(nullptr, kZone);
    sources->setDesktopService("GNOME calendars", [](std::string& problem) {
        return calendar::loadCalendarService(DORVANE_EDS_PLUGIN, "dorvane_eds_calendars", problem);
    });
    import->start();
    importNow();
    ASSERT_FALSE(registryRunning());

    LocalCalendar local; // the calendar application starts it
    ASSERT_EQ(local.problem, "");
    local.create(eventTomorrow("later-1", "Started later"));
    EXPECT_TRUE(loop.runUntil([&] { return queue.size() == 1 && text(0) == "Calendar: Started later"; }, 60));
}
