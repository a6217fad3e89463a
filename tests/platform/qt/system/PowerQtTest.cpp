#include "platform/qt/system/PowerQt.h"

#include "QtTestApplication.h"
#include "RecordingLog.h"

#include <QDBusMessage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::PowerQt;
using testing_support::runUntil;

// A private bus of our own (a dbus-daemon started for the test), where one connection plays logind.
class PowerQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApplication();
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(daemon.waitForStarted(10000)) << "dbus-daemon did not start";
        ASSERT_TRUE(runUntil([&] { return daemon.canReadLine(); })) << "dbus-daemon gave no address";
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        logind = connect("power-test-logind");
        ASSERT_TRUE(logind.registerService(PowerQt::service));
    }
    void TearDown() override {
        for (const auto& name : names)
            QDBusConnection::disconnectFromBus(name);
        daemon.terminate();
        daemon.waitForFinished(10000);
    }

    QDBusConnection connect(const QString& name) {
        names << name;
        auto bus = QDBusConnection::connectToBus(address, name);
        EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        return bus;
    }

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
    send(logind, false);
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"wake"});
}

TEST_F(PowerQtTest, AFailingHandlerIsLoggedAndLaterSignalsStillArrive) {
    PowerQt power(connect("power-test-watcher"), log);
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
    auto bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/dorvane-no-bus"),
                                             QStringLiteral("power-test-none"));
    {
        PowerQt power(bus, log);
        power.setHandlers([] {}, [] {});
        EXPECT_FALSE(power.listening());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("power-test-none"));
    EXPECT_EQ(log.lines.size(), 1u);
}

} // namespace
