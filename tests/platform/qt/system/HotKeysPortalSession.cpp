// Runs with QT_QPA_PLATFORM=offscreen on a private session bus (dbus-run-session) that starts no service
// on demand, so no desktop portal runs on it whatever the machine has installed, and the tests put their
// own GlobalShortcuts portal on it where they need one.
#include "RecordingLog.h"
#include "platform/qt/system/HotKeysQt.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// One shortcut as it crosses the bus: an id and a map of properties, sent as a D-Bus structure.
// D-Bus structures carry no field names, so the two operators below must write and read the fields
// in the same order.
struct Shortcut {
    QString id;
    QVariantMap properties;
};
// Needed so that the type can be stored in a QVariant and registered with QtDBus in main.
Q_DECLARE_METATYPE(Shortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& s) {
    argument.beginStructure();
    argument << s.id << s.properties;
    argument.endStructure();
    return argument;
}
// Mirrors the writer: the structure has to be opened and closed around the fields here too, or the
// reader stays out of step with the rest of the message.
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& s) {
    argument.beginStructure();
    argument >> s.id >> s.properties;
    argument.endStructure();
    return argument;
}

namespace {

// The object the portal is exported at, and also the prefix of the request and session paths that
// path() builds.
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Runs the event loop until the condition holds, for at most 10 s.
bool eventually(const std::function<bool()>& condition) {
    // The condition is evaluated before each round of events and once more at the end, so one with
    // side effects, such as registerHotKey, runs many times and must still hold when it is asked
    // again right after it first came true.
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The last evaluation also counts a change that the final round of events brought in after the
    // deadline.
    return condition();
}

} // namespace

// A GlobalShortcuts portal that answers every request at once, before its method call returns: the
// quickest answer a client can get.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    // Joins the bus on a connection of its own, so the client under test sees a separate peer
    // although both live in this process and thread. bindResponse is the code that BindShortcuts
    // answers with; CreateSession answers 0 whatever it is.
    explicit FakePortal(uint bindResponse)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"))),
          bindResponse_(bindResponse) {
        // Exported before the service name is taken, so a client that finds the name also finds
        // the object behind it.
        bus.registerObject(desktopPath, this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Gives up the name and the connection, so the next test starts on a bus without a portal and
    // the next FakePortal can open "fake-portal" afresh.
    ~FakePortal() override {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(desktopPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    uint version() const {
        // Counting inside a const property getter is why the field is mutable; the count tells a
        // test whether the desktop has been asked at all.
        ++versionReads;
        return 1;
    }

    // Sends Activated for the current session, as if the user had pressed the shortcut. Call it
    // after CreateSession has run: until then session is empty, which is no valid object path.
    void activate(const QString& shortcut) {
        QDBusMessage signal =
            QDBusMessage::createSignal(desktopPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                       QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcut << qulonglong(0) << QVariantMap();
        bus.send(signal);
    }

    QDBusConnection bus;
    // The path given out by the latest CreateSession; BindShortcuts and activate refer to it.
    QString session;
    // What the latest BindShortcuts call passed; a further call replaces it.
    QList<Shortcut> bound;
    int closes = 0;
    mutable int versionReads = 0;

public slots:
    // Builds the session path from the caller's own token and hands it over in the Response
    // signal; the method's return value is the request path, not the session.
    QDBusObjectPath CreateSession(const QVariantMap& options) {
        session = path(QStringLiteral("session"), options.value(QStringLiteral("session_handle_token")));
        // Done before the answer goes out, so that a Close sent to the session path finds an
        // object there.
        bus.registerVirtualObject(session, &sessionObject_);
        return respond(options, 0, {{QStringLiteral("session_handle"), session}});
    }
    // Keeps the list for the tests to inspect and answers with the code chosen at construction.
    // The unnamed string argument is accepted and ignored, but has to stay for the slot to match
    // the call's signature.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionHandle, const QList<Shortcut>& shortcuts,
                                  const QString&, const QVariantMap& options) {
        EXPECT_EQ(sessionHandle.path(), session);
        bound = shortcuts;
        return respond(options, bindResponse_, {});
    }

private:
    // The session object: counts Close calls.
    struct SessionObject : QDBusVirtualObject {
        explicit SessionObject(FakePortal& p) : portal(p) {}
        QString introspect(const QString&) const override { return {}; }
        // Methods other than Close get an empty reply too and count as handled, so a caller
        // waiting for an answer is not left until its timeout.
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            if (message.member() == QLatin1String("Close"))
                ++portal.closes;
            connection.send(message.createReply());
            return true;
        }
        FakePortal& portal;
    };

    // Derives the path from the caller's unique bus name and its token: sender ":1.42" with token
    // "t1" and kind "request" gives /org/freedesktop/portal/desktop/request/1_42/t1. It reads
    // message(), so it works only while a slot is serving a D-Bus call.
    QString path(const QString& kind, const QVariant& token) {
        QString sender = message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        return desktopPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') +
               token.toString();
    }
    // Emits the Response signal first and returns the request path afterwards. A client that
    // subscribed only once it had the returned path would miss the answer; it must work out the
    // path from its token and listen before it calls.
    QDBusObjectPath respond(const QVariantMap& options, uint response, const QVariantMap& results) {
        QString request = path(QStringLiteral("request"), options.value(QStringLiteral("handle_token")));
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // The order is fixed by the signal's signature: the unsigned response code, then the map
        // of results.
        signal << response << results;
        bus.send(signal);
        return QDBusObjectPath(request);
    }

    uint bindResponse_;
    SessionObject sessionObject_{*this};
};

namespace {

using platform::HotKeysQt;

TEST(NoHotKeys, OffscreenRefusesEveryIdAndLogsOnce) {
    testing_support::RecordingLog log;
    HotKeysQt keys(log, HotKeysQt::currentPlatformName(), false);
    for (int tick = 0; tick < 20; ++tick)
        for (int id = 1; id <= 4; ++id)
            EXPECT_FALSE(keys.registerHotKey(id));
    EXPECT_FALSE(keys.isRegistered(1));
    // Eighty refused attempts, twenty rounds of four ids, leave a single line.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.anyContains("Global hot keys are unavailable"));
}

TEST(NoHotKeys, WaylandWithoutPortalRefusesAndLogsOnce) {
    testing_support::RecordingLog log;
    HotKeysQt keys(log, QStringLiteral("wayland"), true);
    // A refusal alone proves nothing, because registerHotKey also returns false while the portal's
    // answer is pending; the log line marks the moment the answer is known.
    EXPECT_TRUE(eventually([&] { return !keys.registerHotKey(1) && !log.lines.empty(); }));
    for (int tick = 0; tick < 20; ++tick)
        for (int id = 1; id <= 4; ++id)
            EXPECT_FALSE(keys.registerHotKey(id));
    // Comparing the whole list shows that the eighty further attempts added no second line.
    EXPECT_EQ(log.lines,
              std::vector<std::string>{
                  "Global hot keys are unavailable: the desktop offers no GlobalShortcuts portal"});
}

TEST(PortalHotKeys, BindsTheFourShortcutsAndDeliversActivationsOfRegisteredIds) {
    FakePortal portal(0);
    testing_support::RecordingLog log;
    HotKeysQt keys(log, QStringLiteral("wayland"), true);
    std::vector<int> pressed;
    keys.setHandler([&](int id) { pressed.push_back(id); });

    EXPECT_FALSE(keys.registerHotKey(2)) << "not bound yet";
    // The portal's slots run from this thread's event loop, so the first attempt cannot succeed;
    // trying again between rounds of events lets the session and the binding complete.
    ASSERT_TRUE(eventually([&] { return keys.registerHotKey(2); }));
    ASSERT_EQ(portal.bound.size(), 4);
    // In the order of ids 1 to 4, so index i belongs to id i + 1.
    const char* triggers[] = {"CTRL+LOGO+m", "CTRL+LOGO+s", "CTRL+LOGO+h", "CTRL+LOGO+p"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(portal.bound[i].properties.value(QStringLiteral("preferred_trigger")).toString(),
                  QLatin1String(triggers[i]));
    EXPECT_EQ(portal.bound[1].id, QStringLiteral("show-all-current-alerts"));

    portal.activate(QStringLiteral("hide-all-current-alerts")); // id 3 is not registered: ignored
    // Sent second on purpose: signals from one sender arrive in order, so once id 2 has come
    // through, the one for id 3 has been dealt with as well.
    portal.activate(QStringLiteral("show-all-current-alerts"));
    ASSERT_TRUE(eventually([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<int>{2});
    EXPECT_TRUE(log.lines.empty());

    // Succeeds at once without a new round of events, since the four shortcuts were bound together
    // when id 2 was registered.
    EXPECT_TRUE(keys.registerHotKey(1));
    keys.unregisterHotKey(2);
    EXPECT_EQ(portal.closes, 0) << "id 1 still needs the session";
    keys.unregisterHotKey(1);
    // The Close call reaches the session object only through the event loop, hence the wait.
    EXPECT_TRUE(eventually([&] { return portal.closes == 1; }));
}

// Through XWayland an X grab would seem to work and fire only while Dorvane has the focus: a Wayland
// session goes to the portal whatever Qt runs through, and only once hot keys are wanted.
TEST(PortalHotKeys, AWaylandSessionUsesThePortalEvenThroughXWaylandOnlyOnceAHotKeyIsWanted) {
    FakePortal portal(0);
    testing_support::RecordingLog log;
    HotKeysQt keys(log, QStringLiteral("xcb"), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(portal.versionReads, 0) << "hot keys off: the desktop is not asked";
    ASSERT_TRUE(eventually([&] { return keys.registerHotKey(4); }));
    // Registration was tried repeatedly while the answers were pending, yet the version was read a
    // single time.
    EXPECT_EQ(portal.versionReads, 1);
    EXPECT_EQ(portal.bound.size(), 4);
    EXPECT_TRUE(log.lines.empty());
}

TEST(PortalHotKeys, ARefusalIsLoggedOnceAndNotAskedAgain) {
    FakePortal portal(1); // the user cancelled the desktop's dialog
    testing_support::RecordingLog log;
    HotKeysQt keys(log, QStringLiteral("wayland"), true);
    // Waits for the log line as well, since a plain refusal is also what a pending answer looks
    // like.
    EXPECT_TRUE(eventually([&] { return !keys.registerHotKey(1) && !log.lines.empty(); }));
    for (int tick = 0; tick < 20; ++tick)
        EXPECT_FALSE(keys.registerHotKey(1));
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Global hot keys are unavailable: the desktop refused the shortcuts"});
    EXPECT_EQ(portal.bound.size(), 4) << "asked once";
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // On a bus that can start the desktop's real portal, that portal, not the test's, would answer.
    const QStringList activatable =
        QDBusConnection::sessionBus().interface()->activatableServiceNames().value();
    if (activatable.contains(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        fprintf(stderr, "this bus starts the desktop portal on demand; run on one that starts nothing\n");
        return 1;
    }
    // QtDBus can only pass types it has been told about. The element and its list are separate
    // types and both are needed, or a BindShortcuts call could not be matched to its slot.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "HotKeysPortalSession.moc"
