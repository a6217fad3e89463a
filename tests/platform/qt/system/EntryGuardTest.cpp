// Nothing thrown reaches Qt's event loop: an exception from each kind of entry point is logged, and
// the loop goes on to what comes next.
#include "platform/qt/system/EntryGuard.h"

#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "platform/qt/system/HotKeysQt.h"
#include "platform/qt/system/SingleInstance.h"
#include "platform/qt/tray/DBusMenuAdaptor.h"
#include "platform/qt/tray/TrayMenu.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

using testing_support::runUntil;

class AlwaysHeld : public platform::HotKeysBackend {
public:
    explicit AlwaysHeld(Events events) : events(std::move(events)) {}
    bool grab(int) override { return true; }
    void release(int) override {}
    const char* unavailableReason() const override { return nullptr; }
    Events events;
};

// A menu on the bus whose every call fails.
class FailingMenu : public platform::DBusMenuCalls {
public:
    platform::DBusCallResult getLayout(int, int, const QStringList&, uint&,
                                       platform::DBusMenuLayoutItem&) override {
        boom();
    }
    platform::DBusCallResult getGroupProperties(const QList<int>&, const QStringList&,
                                                platform::DBusMenuItemPropertiesList&) override {
        boom();
    }
    platform::DBusCallResult getProperty(int, const QString&, QDBusVariant&) override { boom(); }
    platform::DBusCallResult event(int, const QString&) override { boom(); }
    platform::DBusCallResult eventGroup(const platform::DBusMenuEventList&, QList<int>&) override { boom(); }
    platform::DBusCallResult aboutToShow(int, bool&) override { boom(); }
    platform::DBusCallResult aboutToShowGroup(const QList<int>&, QList<int>&, QList<int>&) override {
        boom();
    }

private:
    [[noreturn]] static void boom() { throw std::runtime_error("boom"); }
};

class EntryGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApplication();
        platform::setEntryLog(&log);
    }
    void TearDown() override { platform::setEntryLog(nullptr); }

    // The entry point threw "boom", the log says where, and a timer set before it still fires.
    void expectLoggedAndLoopGoesOn(const std::string& what, const std::function<void()>& enter) {
        SCOPED_TRACE(what);
        log.lines.clear();
        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        enter();
        ASSERT_TRUE(runUntil([&] { return later && !log.lines.empty(); }));
        EXPECT_EQ(log.lines.front(), "Exception in " + what + ": boom");
    }

    testing_support::RecordingLog log;
};

[[noreturn]] void boom() {
    throw std::runtime_error("boom");
}

TEST_F(EntryGuardTest, EveryKindOfEntryPointLogsWhatItThrowsAndTheLoopGoesOn) {
    // A row of the tray menu, chosen (its QAction triggered), and the menu opening.
    platform::TrayMenu tray(false);
    menu::Item root, quit;
    quit.id = "quit";
    quit.title = "Quit Dorvane";
    quit.action = menu::Action::quit;
    root.submenu.push_back(quit);
    tray.apply(root);
    tray.setChoiceHandler([](const services::StatusItem::Choice&) { boom(); });
    tray.setAboutToShowHandler([] { boom(); });
    ASSERT_FALSE(tray.menu()->actions().isEmpty());
    expectLoggedAndLoopGoesOn("a menu command", [&] { tray.menu()->actions().front()->trigger(); });
    expectLoggedAndLoopGoesOn("the tray menu opening", [&] { emit tray.menu()->aboutToShow(); });

    // A hot key, delivered from the loop.
    AlwaysHeld* backend = nullptr;
    platform::HotKeysQt hotKeys(log, [&](platform::HotKeysBackend::Events events) {
        auto made = std::make_unique<AlwaysHeld>(std::move(events));
        backend = made.get();
        return made;
    });
    ASSERT_TRUE(hotKeys.registerHotKey(1));
    hotKeys.setHandler([](int) { boom(); });
    expectLoggedAndLoopGoesOn("a hot key", [&] { backend->events.pressed(1); });

    // A request from a later start on the single-instance socket.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    platform::SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), platform::SingleInstance::Claim::instance);
    ASSERT_TRUE(instance.listen([](const QStringList&) { boom(); }));
    std::future<platform::SingleInstance::Claim> later;
    expectLoggedAndLoopGoesOn("a request from another start", [&] {
        later = std::async(std::launch::async, [&] {
            return platform::SingleInstance(folder.path()).claim({"a.dorvane"}, 3000);
        });
    });
    ASSERT_TRUE(
        runUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    later.get();
}

// A D-Bus call whose work throws is answered with an error, and the object keeps answering.
TEST_F(EntryGuardTest, AFailingDBusCallIsAnsweredWithAnErrorAndTheObjectLives) {
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForStarted(10000)) << "dbus-daemon did not start";
    ASSERT_TRUE(runUntil([&] { return daemon.canReadLine(); })) << "dbus-daemon gave no address";
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("guard-server"));
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("guard-client"));
        ASSERT_TRUE(server.isConnected() && client.isConnected());
        FailingMenu calls;
        platform::DBusCallObject object;
        new platform::DBusMenuAdaptor(&object, calls);
        ASSERT_TRUE(
            server.registerObject(QStringLiteral("/failing"), &object, QDBusConnection::ExportAdaptors));
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call);
            log.lines.clear();
            QDBusMessage reply;
            std::thread caller([&] {
                QDBusMessage call = QDBusMessage::createMethodCall(server.baseService(), "/failing",
                                                                   "com.canonical.dbusmenu", "AboutToShow");
                call << 0;
                reply = client.call(call, QDBus::Block, 10000);
            });
            ASSERT_TRUE(runUntil([&] { return !log.lines.empty(); }));
            caller.join();
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
            EXPECT_EQ(log.lines.front(), "Exception in a D-Bus call: boom");
        }
        server.unregisterObject(QStringLiteral("/failing"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("guard-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("guard-client"));
    daemon.terminate();
    daemon.waitForFinished(10000);
}

} // namespace
