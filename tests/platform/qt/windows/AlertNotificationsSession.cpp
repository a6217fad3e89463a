// Runs with QT_QPA_PLATFORM=offscreen on a private session bus (dbus-run-session), on which the tests put
// a notification server of their own where they need one.
#include "AlertManagerFakes.h"
#include "FakeNotificationServer.h"
#include "QtTestApplication.h"
#include "platform/qt/windows/AlertNotifier.h"
#include "platform/qt/windows/AlertWindowQt.h"
#include "platform/qt/windows/AlertWindowQtFactory.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The forged signal further down is built from this path and this interface, so it matches a real
// one in everything but the connection it comes from.
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

using namespace testing_support;

// Tied to the wording of the log line: if "may go unseen" were reworded in the notifier, the
// checks for 0 would still pass and say nothing, and the checks for 1 or more would fail.
long unseenLines(const RecordingLog& log) {
    return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
        return line.find("may go unseen") != std::string::npos;
    });
}

// The base class is built first, so log and prefs exist by the time the notifier takes them. The
// lambda reads prefs when it is called, not when the session is made, so a test can change the
// setting after building a Session and before opening an alert.
struct Session : AlertManagerFakes {
    explicit Session(bool wayland)
        : notifier(
              notifications, log, [this, wayland] { return platform::AlertNotifier::wanted(prefs, wayland); },
              !wayland) {}

    // The newest alert is the last in the manager's list, so back() is the one just opened. A view
    // of another type makes the reference cast throw std::bad_cast, which fails the test at once.
    platform::AlertWindowQt& open(alerts::AlertRequest request) {
        manager.openAlert(request);
        return dynamic_cast<platform::AlertWindowQt&>(*manager.alertWindows().back()->view());
    }

    // The order matters: the notifier is built from notifications, the factory from the notifier,
    // the manager from the factory. They go in reverse, so the manager is gone before the things
    // it was given.
    platform::DesktopNotifications notifications;
    platform::AlertNotifier notifier;
    platform::AlertWindowQtFactory views{&notifier};
    alerts::AlertManager manager{services(views)};
};

TEST(AlertNotifications, OnByDefaultOnWaylandOffOnX11AndTheUsersSettingWins) {
    struct Case {
        std::optional<bool> setting;
        bool wayland;
        bool wanted;
    } cases[] = {
        {std::nullopt, true, true},
        {std::nullopt, false, false},
        {true, false, true},
        {false, true, false},
    };
    // With no setting the display decides: Wayland gives true, X11 false. The last two rows set
    // the opposite of that default, so a setting that was ignored would show up in both.
    for (const Case& c : cases) {
        MemoryPreferencesStore prefs;
        // A missing setting leaves the key out of the store altogether; storing false for it would
        // test a different case, the user's own "off".
        if (c.setting)
            prefs.set(platform::AlertNotifier::kSettingKey, plist::Value(*c.setting));
        EXPECT_EQ(platform::AlertNotifier::wanted(prefs, c.wayland), c.wanted)
            << c.setting.value_or(false) << c.wayland;
    }
}

TEST(AlertNotifications, AnAlertPostsACriticalNotificationThatItsOkWithdraws) {
    FakeNotificationServer server;
    Session session(true);
    // After the date come the e-mail, SMS and repeating flags; all are false here, which makes
    // this a one-time alert.
    auto& window = session.open({"Call the dentist\nAsk about <b>Friday</b>",
                                 {},
                                 plist::Date{352433100.0},
                                 false,
                                 false,
                                 false,
                                 "",
                                 "u1"});
    // The post travels over the bus, so it arrives only while the event loop runs. The assertion
    // also guards the read of element 0 below.
    ASSERT_TRUE(runUntil([&] { return !server.notified.empty(); }));
    const FakeNotificationServer::Call& call = server.notified[0];
    EXPECT_EQ(call.appName, "Dorvane");
    EXPECT_EQ(call.summary, "Call the dentist");
    // The first line of the message became the summary; what is left is escaped and the alert's
    // date follows on a line of its own. Counted from 2001-01-01 UTC, 352433100 s is 4078 days and
    // 93900 s, or 3 March 02:05 UTC, so the text expected here holds in a zone five hours behind
    // UTC.
    EXPECT_EQ(call.body, "Ask about &lt;b&gt;Friday&lt;/b&gt;\nFriday, March 02, 2012 09:05 PM")
        << "the reminder's text is never read as markup";
    // Actions are a flat list of key and label in turn, so these six strings are three actions.
    EXPECT_EQ(call.actions, (QStringList{"default", "Show", "show", "Show", "remind-again", "Remind Again"}));
    // The urgency hint has to go out as a D-Bus byte. toInt() would accept a plain int as well,
    // hence the separate check of the type; 2 is the critical level.
    EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).metaType().id(), QMetaType::UChar);
    EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).toInt(), 2);

    window.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    ASSERT_TRUE(runUntil([&] { return !server.closed.empty(); }));
    // The fake server gives its first notification the id 41 and the next one 42; the tests below
    // count on both.
    EXPECT_EQ(server.closed, std::vector<uint>{41});
    EXPECT_EQ(unseenLines(session.log), 0);
}

TEST(AlertNotifications, ItsButtonsReachTheAlertWindowsOwnActions) {
    FakeNotificationServer server;
    Session session(true);
    std::vector<std::string> remindedAgain;
    session.manager.setRemindAgainHandler(
        [&](const alerts::RemindAgainNotice& notice) { remindedAgain.push_back(notice.reminderMessage); });
    auto& window = session.open({"Tea", {}, plist::Date{0}, false, false, false, "", "u2"});
    ASSERT_TRUE(runUntil([&] { return !server.notified.empty(); }));

    // Hidden first, so that the window can only be visible again because the action arrived.
    session.manager.hideAllAlerts();
    EXPECT_FALSE(window.isVisible());
    server.invoke(41, QStringLiteral("show"));
    ASSERT_TRUE(runUntil([&] { return window.isVisible(); }));
    // A click on the bubble itself (or a tap on the phone it was relayed to).
    session.manager.hideAllAlerts();
    server.invoke(41, QStringLiteral("default"));
    ASSERT_TRUE(runUntil([&] { return window.isVisible(); }));

    server.invoke(41, QStringLiteral("remind-again"));
    ASSERT_TRUE(runUntil([&] { return !remindedAgain.empty(); }));
    EXPECT_EQ(remindedAgain, std::vector<std::string>{"Tea"});
    EXPECT_EQ(session.manager.openAlertCount(), 0);
    // The alert has closed by now, but the withdrawal still has to cross the bus, so it is waited
    // for.
    ASSERT_TRUE(runUntil([&] { return !server.closed.empty(); })) << "withdrawn as the alert closed";
    EXPECT_EQ(server.closed, std::vector<uint>{41});

    // A repeating alert has no Remind Again to offer; another client's signal of the same name is not the
    // server's.
    session.open({"Water the plants", {}, plist::Date{0}, false, false, true, "", "u3"});
    ASSERT_TRUE(runUntil([&] { return server.notified.size() == 2; }));
    EXPECT_EQ(server.notified[1].actions, (QStringList{"default", "Show", "show", "Show"}));
    auto& repeating = dynamic_cast<platform::AlertWindowQt&>(*session.manager.alertWindows().back()->view());
    session.manager.hideAllAlerts();
    // Path, interface, member, id and key are all those of a genuine signal for the open alert,
    // which leaves the sender as the one reason to ignore it.
    QDBusMessage forged = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    // ActionInvoked carries an unsigned id. A plain int would change the signature, and the signal
    // might then be dropped for its type and not for its sender.
    forged << uint(42) << QStringLiteral("show");
    QDBusConnection::sessionBus().send(forged);
    // A round trip: the bus has routed the forged signal before it answers.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    // That nothing happens cannot be waited for, so the loop gets a few passes in which a wrongly
    // accepted signal would have shown the window.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(repeating.isVisible()) << "only the server's own signals count";
    // The same id and key from the server do work, which proves that the forged signal was not
    // ignored for a stale id or an unknown key.
    server.invoke(42, QStringLiteral("show"));
    ASSERT_TRUE(runUntil([&] { return repeating.isVisible(); }));
    EXPECT_EQ(remindedAgain.size(), 1u);
    EXPECT_EQ(session.manager.openAlertCount(), 1);
}

// The server's activation token comes just before the action it is for, and serves that action only.
TEST(AlertNotifications, AnActionCarriesTheActivationTokenSentWithIt) {
    FakeNotificationServer server;
    platform::DesktopNotifications notifications;
    std::vector<std::pair<QString, QString>> actions;
    platform::DesktopNotifications::Notice notice;
    notice.summary = QStringLiteral("Tea");
    notice.actions = {{QStringLiteral("show"), QStringLiteral("Show")}};
    notice.onAction = [&](const QString& key, const QString& token) { actions.emplace_back(key, token); };
    notifications.post(std::move(notice));
    ASSERT_TRUE(runUntil([&] { return !server.notified.empty(); }));
    // One token, then two actions: the first takes the token with it and the second gets an empty
    // string. A token that was kept would turn up in actions[1] too.
    server.giveToken(41, QStringLiteral("token-1"));
    server.invoke(41, QStringLiteral("show"));
    server.invoke(41, QStringLiteral("show"));
    ASSERT_TRUE(runUntil([&] { return actions.size() == 2; }));
    EXPECT_EQ(actions[0], std::make_pair(QStringLiteral("show"), QStringLiteral("token-1")));
    EXPECT_EQ(actions[1], std::make_pair(QStringLiteral("show"), QString()));
}

// Where the window cannot come to the front and no notification can be posted, one line says so; on
// X11 the raised window is enough.
TEST(AlertNotifications, AnAlertThatCanReachTheUserNeitherWayIsLoggedOnce) {
    {
        Session session(true); // no server on the bus
        session.open({"a", {}, plist::Date{0}, false, false, false, "", "u4"});
        session.open({"b", {}, plist::Date{0}, false, false, false, "", "u5"});
        ASSERT_TRUE(runUntil([&] { return unseenLines(session.log) > 0; }));
        // Another pass after the first line was logged gives the second alert its chance to log
        // one as well, before they are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(unseenLines(session.log), 1);
        EXPECT_TRUE(session.log.anyContains("no desktop notification could be posted"));
    }
    {
        Session session(true);
        // Set after the session was built; the notifier sees it because it asks for the setting
        // anew. The line is expected as soon as open() returns, with no event loop run in between.
        session.prefs.set(platform::AlertNotifier::kSettingKey, plist::Value(false));
        session.open({"a", {}, plist::Date{0}, false, false, false, "", "u6"});
        EXPECT_TRUE(session.log.anyContains("desktop notifications of alerts are off"));
    }
    {
        // A server is present here, so the empty list at the end means that nothing was posted,
        // not that nobody was listening.
        FakeNotificationServer server;
        Session session(false);
        session.open({"a", {}, plist::Date{0}, false, false, false, "", "u7"});
        session.open({"b", {}, plist::Date{0}, false, false, false, "", "u8"});
        QCoreApplication::processEvents();
        EXPECT_EQ(unseenLines(session.log), 0);
        EXPECT_TRUE(server.notified.empty()) << "off by default on X11";
    }
}

} // namespace

int main(int argc, char** argv) {
    // Widgets need the application, so it is made before any test runs and outlives them all.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
