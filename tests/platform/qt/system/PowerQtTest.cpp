/*
 * Tests how PowerQt turns logind's PrepareForSleep signal into sleep and wake handlers, and how it
 * arms a clock that can wake the machine. The signal tests start a private bus daemon each, on
 * which one connection takes logind's service name, and wait for events with runUntil. The alarm
 * tests look at the kernel's own record of the process's timers, and drop a capability in a forked
 * child so that the test process keeps its own.
 */
#include "platform/qt/system/PowerQt.h"

#include "QtTestApplication.h"
#include "RecordingLog.h"

#include <QDBusMessage>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::PowerQt;
using testing_support::runUntil;

// A private bus of our own (a dbus-daemon started for the test), where one connection plays logind.
class PowerQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApplication();
        // --nofork keeps the daemon as the direct child, so terminate() in TearDown reaches it;
        // --print-address makes it write the address to connect to on its output.
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(daemon.waitForStarted(10000)) << "dbus-daemon did not start";
        ASSERT_TRUE(runUntil([&] { return daemon.canReadLine(); })) << "dbus-daemon gave no address";
        // The line ends with a newline, which is not part of the address.
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        logind = connect("power-test-logind");
        ASSERT_TRUE(logind.registerService(PowerQt::service));
    }
    void TearDown() override {
        // Qt keeps connections by name for the whole process. Unless they are dropped, the next
        // test would ask for the same name and get the connection to this test's daemon, which is
        // gone by then.
        for (const auto& name : names)
            QDBusConnection::disconnectFromBus(name);
        daemon.terminate();
        daemon.waitForFinished(10000);
    }

    // Opens a named connection to the private bus and notes the name for TearDown. Two calls with
    // one name in a test would share a connection.
    QDBusConnection connect(const QString& name) {
        names << name;
        auto bus = QDBusConnection::connectToBus(address, name);
        EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        return bus;
    }

    // Emits the signal from the given connection; true stands for going to sleep and false for
    // having woken.
    static void send(QDBusConnection& from, bool sleeping) {
        auto signal = QDBusMessage::createSignal(PowerQt::path, PowerQt::interface, "PrepareForSleep");
        signal << sleeping;
        ASSERT_TRUE(from.send(signal));
    }

    // A call answered by the bus itself: everything the connection sent before it has reached the bus.
    static void roundTrip(QDBusConnection& bus) {
        const auto reply = bus.call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    }

    // Records the order of events. onMain is only ever narrowed, so a single call on another
    // thread leaves it false for good.
    void watch(PowerQt& power) {
        power.setHandlers(
            [this] {
                events.emplace_back("sleep");
                onMain = onMain && QThread::currentThread() == qApp->thread();
            },
            [this] {
                events.emplace_back("wake");
                onMain = onMain && QThread::currentThread() == qApp->thread();
            });
    }

    QProcess daemon;
    QString address;
    QStringList names;
    // QDBusConnection has no default constructor, so this starts as an unconnected one until SetUp
    // replaces it.
    QDBusConnection logind{QString()};
    testing_support::RecordingLog log;
    std::vector<std::string> events;
    bool onMain = true;
};

TEST_F(PowerQtTest, SleepAndWakeFromLogindReachTheHandlersOnTheMainThread) {
    PowerQt power(connect("power-test-watcher"), log);
    ASSERT_TRUE(power.listening());
    watch(power);
    send(logind, true);
    send(logind, false);
    // Both signals come from one sender, so their order is kept and can be compared exactly.
    ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"sleep", "wake"}));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PowerQtTest, TheSignalFromAnyoneButLogindIsIgnored) {
    PowerQt power(connect("power-test-watcher"), log);
    watch(power);
    auto impostor = connect("power-test-impostor");
    send(impostor, true);
    roundTrip(impostor); // the bus has handled it before logind speaks
    // Serves as a marker: a wake that arrives without a sleep before it shows that the impostor's
    // earlier signal was dropped, with no need to wait for something not to happen.
    send(logind, false);
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"wake"});
}

TEST_F(PowerQtTest, AFailingHandlerIsLoggedAndLaterSignalsStillArrive) {
    PowerQt power(connect("power-test-watcher"), log);
    // The handler for sleep throws; the exception must end up in the log and not in Qt's event
    // loop, and the wake that follows must still be delivered.
    power.setHandlers([] { throw std::runtime_error("cannot stop the clock"); },
                      [this] { events.emplace_back("wake"); });
    send(logind, true);
    send(logind, false);
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_TRUE(log.anyContains("cannot stop the clock"));
}

TEST(PowerQtWithoutBus, LogsOneLineAndNeverReports) {
    testing_support::qtApplication();
    testing_support::RecordingLog log;
    // No socket exists at this path, so the connection comes back unconnected.
    auto bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/dorvane-no-bus"),
                                             QStringLiteral("power-test-none"));
    {
        PowerQt power(bus, log);
        power.setHandlers([] {}, [] {});
        EXPECT_FALSE(power.listening());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("power-test-none"));
    // Counted after the object is gone, so setting handlers, asking and destruction are covered
    // too.
    EXPECT_EQ(log.lines.size(), 1u);
}

// The fdinfo of this process's alarm-clock timerfds (clockid 8, CLOCK_REALTIME_ALARM).
std::vector<std::string> alarmTimers() {
    std::vector<std::string> found;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A link that cannot be read gives an empty path and is skipped, with no exception thrown;
        // descriptors may close while the folder is being listed.
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error).string() != "anon_inode:[timerfd]")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
        if (text.find("clockid: 8\n") != std::string::npos)
            found.push_back(text);
    }
    return found;
}

// Seconds until expiry, as fdinfo gives them: "it_value: (3599, 999812345)".
double secondsLeft(const std::string& info) {
    // Seconds start at -1, so a text without the field gives a negative result and fails the range
    // check. The example above gives 3599.999812345.
    long long seconds = -1, nanos = 0;
    const auto at = info.find("it_value: (");
    if (at != std::string::npos)
        std::sscanf(info.c_str() + at, "it_value: (%lld, %lld)", &seconds, &nanos);
    return double(seconds) + double(nanos) / 1e9;
}

// With CAP_WAKE_ALARM (root has it; the package gives it to the program), the wake-up clock is an
// alarm-clock timer armed for the instant asked.
TEST(PowerQtWakeAlarm, WithTheCapabilityTheAlarmClockIsArmedForTheInstant) {
    testing_support::qtApplication();
    std::string problem;
    // A trial opening decides whether the test can run here; the descriptor is closed at once so
    // that it is not counted among the timers below.
    if (const int fd = PowerQt::openWakeAlarm(problem); fd >= 0)
        ::close(fd);
    else
        GTEST_SKIP() << problem;
    testing_support::RecordingLog log;
    {
        auto power = std::make_unique<PowerQt>(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/dorvane-no-bus"),
                                          QStringLiteral("power-test-alarm")),
            log);
        EXPECT_EQ(power->wakeAlarmUnavailable(), std::nullopt);
        // Shifts Unix time to the scale that plist::Date uses, so now + 3600 is one hour ahead.
        const double now = double(std::time(nullptr)) - 978307200.0;
        power->setWakeAlarm(plist::Date{now + 3600});
        std::vector<std::string> timers = alarmTimers();
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_NE(timers[0].find("settime flags: 01\n"), std::string::npos) << timers[0]; // absolute
        // The lower bound allows ten seconds for a slow machine; the upper one leaves a second of
        // slack above the hour.
        EXPECT_GT(secondsLeft(timers[0]), 3590);
        EXPECT_LE(secondsLeft(timers[0]), 3601);
        // Disarming is not seen there: the kernel shows an alarm timer's last expiry whether armed or not.
        power->setWakeAlarm(std::nullopt);
        EXPECT_FALSE(log.anyContains("wake-up clock"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("power-test-alarm"));
    // Destroying the object must close its timer, or the descriptor would still be listed.
    EXPECT_TRUE(alarmTimers().empty());
}

// Without the capability (dropped in a child) the reason names it, for the preferences window.
TEST(PowerQtWakeAlarm, WithoutTheCapabilityTheReasonSaysWhatIsMissing) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Done in a child because a capability removed from the permitted set cannot be taken back,
    // which would spoil later tests in this process.
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the interface splits the capabilities over two 32-bit words. CAP_WAKE_ALARM
        // is 35, so 35 / 32 picks word 1 and 35 % 32 picks bit 3.
        __user_cap_data_struct data[2]{};
        ::syscall(SYS_capget, &header, data);
        data[CAP_WAKE_ALARM / 32].effective &= ~(1u << (CAP_WAKE_ALARM % 32));
        // Removed here as well, since a capability still permitted could be made effective again.
        data[CAP_WAKE_ALARM / 32].permitted &= ~(1u << (CAP_WAKE_ALARM % 32));
        ::syscall(SYS_capset, &header, data);
        std::string problem;
        const int fd = PowerQt::openWakeAlarm(problem);
        // If the clock opens after all, the parent reads "opened", which lacks the expected name
        // and so fails the check. The child then leaves through _exit, without running the test
        // program's own shutdown.
        const std::string said = fd >= 0 ? "opened" : problem;
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[512];
    // Reads until the end of the pipe. That end comes only because the parent has closed its own
    // copy of the writing side; otherwise the read would block for ever after the child exits.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    // Collecting the child's status keeps it from staying behind as a zombie; the verdict rests on
    // the text alone.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(said.find("CAP_WAKE_ALARM"), std::string::npos) << said;
}

} // namespace
