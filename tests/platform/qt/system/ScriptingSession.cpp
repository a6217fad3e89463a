// Runs on a private session bus (dbus-run-session): the scripting interface over the real core in
// virtual time, called from a second connection as any script would, and the command line against it.
#include "AppHarness.h"
#include "FakeAlerts.h"
#include "FakeEditorWindows.h"
#include "TemporaryFolder.h"
#include "app/AppController.h"
#include "app/ReminderEditing.h"
#include "app/ScriptingController.h"
#include "dates/CalendarDate.h"
#include "platform/qt/system/ScriptingAdaptor.h"
#include "platform/qt/system/ScriptingBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace bus = platform::scripting;

bool eventually(const std::function<bool()>& condition, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

plist::Date realNow() {
    return dates::dateWithTimeIntervalSince1970(double(QDateTime::currentMSecsSinceEpoch()) / 1000);
}

// Methods and signals with the signature of their arguments, from introspection XML.
QStringList membersOf(const QString& xml, const QString& interface) {
    QStringList members;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString current;
    QString in;
    QString out;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isStartElement() && name == QLatin1String("interface"))
            inside = reader.attributes().value(QLatin1String("name")) == interface;
        if (!inside)
            continue;
        if (reader.isStartElement() && (name == QLatin1String("method") || name == QLatin1String("signal"))) {
            current = name.toString() + QLatin1Char(' ') +
                      reader.attributes().value(QLatin1String("name")).toString();
            in.clear();
            out.clear();
        } else if (reader.isStartElement() && name == QLatin1String("arg")) {
            // Signals carry their arguments out, whatever a document says of their direction.
            const bool isOut = current.startsWith(QLatin1String("method")) &&
                               reader.attributes().value(QLatin1String("direction")) == QLatin1String("out");
            (isOut ? out : in) += reader.attributes().value(QLatin1String("type"));
        } else if (reader.isEndElement() &&
                   (name == QLatin1String("method") || name == QLatin1String("signal"))) {
            members << current + QLatin1Char('(') + in + QStringLiteral(")->(") + out + QLatin1Char(')');
        } else if (reader.isEndElement() && name == QLatin1String("interface")) {
            inside = false;
        }
    }
    members.sort();
    return members;
}

// What a script hears of the signal, on its own connection.
class SignalListener : public QObject {
    Q_OBJECT
public:
    QStringList heard;
public Q_SLOTS:
    void fired(const QString& uuid, const QString& text) { heard << uuid + QLatin1Char(' ') + text; }
};

// The core with the interface on the session bus, started now (real time: the command line reads the
// wall clock), in Berlin.
class ScriptingSession : public ::testing::Test, protected testing_support::AppHarness {
protected:
    ScriptingSession()
        : AppHarness(realNow(), {"Europe/Berlin", "en_US"}),
          editing({clock, scheduler, log, dialogs, prefs, windows, locality}),
          app(appServices({.alerts = &alerts, .editor = &editing})),
          scripting({app, editing, clock, prefs, log, locality}),
          client(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("script"))) {
        app.init();
        editing.bind(app);
        adaptor = new platform::ScriptingAdaptor(&object, scripting, QDBusConnection::sessionBus());
        published = adaptor->publish();
    }
    ~ScriptingSession() override {
        QDBusConnection::sessionBus().unregisterObject(bus::objectPath());
        QDBusConnection::sessionBus().unregisterService(bus::serviceName());
        QDBusConnection::disconnectFromBus(QStringLiteral("script"));
    }

    // A call from the script's own connection, answered by this process's event loop.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(bus::serviceName(), bus::objectPath(),
                                                              bus::interfaceName(), method);
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(client.asyncCall(message));
        EXPECT_TRUE(eventually([&] { return watcher.isFinished(); }));
        return watcher.reply();
    }
    static QVariant v(const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); }

    // Runs the command line, serving its calls meanwhile; its exit code, output and errors.
    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    Run dorvane(const QStringList& arguments, const QProcessEnvironment& environment = {}) {
        QProcess process;
        if (!environment.isEmpty())
            process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DORVANE_PROGRAM), arguments);
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(eventually([&] { return process.state() == QProcess::NotRunning; }, 40000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    const store::ReminderQueue& queue() { return app.queue(); }

    testing_support::FakeAlerts alerts;
    testing_support::FakeEditorWindows windows;
    app::ReminderEditingController editing;
    app::AppController app;
    app::ScriptingController scripting;
    QObject object;
    platform::ScriptingAdaptor* adaptor = nullptr;
    bool published = false;
    QDBusConnection client;
};

TEST_F(ScriptingSession, TheLiveInterfaceIsTheOneTheXmlDescribes) {
    ASSERT_TRUE(published) << adaptor->errorString().toStdString();
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        bus::serviceName(), bus::objectPath(), QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    QDBusPendingCallWatcher watcher(client.asyncCall(introspect));
    ASSERT_TRUE(eventually([&] { return watcher.isFinished(); }));
    const QString live = watcher.reply().arguments().value(0).toString();
    QFile file(QStringLiteral(DORVANE_SOURCE_DIR "/resources/dbus/org.dorvane.Dorvane.Reminders.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList described = membersOf(QString::fromUtf8(file.readAll()), bus::interfaceName());
    EXPECT_EQ(membersOf(live, bus::interfaceName()).join(QLatin1Char('\n')).toStdString(),
              described.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(described.size(), 5);
}

TEST_F(ScriptingSession, AddListAndRemoveWithGoodArguments) {
    ASSERT_TRUE(published);
    const double due = dates::timeIntervalSince1970(clock.now()) + 3600;
    QDBusMessage added =
        call(QStringLiteral("AddReminder"), {QStringLiteral("Tea"), v(due),
                                             QVariantMap{{QStringLiteral("repeat"), QStringLiteral("2h30m")},
                                                         {QStringLiteral("email"), true},
                                                         {QStringLiteral("sms"), false}}});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    const QString uuid = added.arguments().value(0).toString();
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue().reminderUUID[0], plist::Value(uuid.toStdString()));
    EXPECT_EQ(queue().reminderIntervals[0], plist::Value(plist::Array{0, 0, 2, 30}));
    EXPECT_EQ(queue().reminderSendEmail[0], plist::Value(true));

    // A nested dictionary arrives as its own container; an ISO 8601 text with an offset.
    QVariantMap task{{QStringLiteral("type"), QStringLiteral("file")},
                     {QStringLiteral("path"), QStringLiteral("/tmp/notes.txt")}};
    QDBusMessage second =
        call(QStringLiteral("AddReminder"),
             {QStringLiteral("Read"), v(QStringLiteral("2099-01-02T03:04:05Z")),
              QVariantMap{{QStringLiteral("task"), QVariant::fromValue(QDBusVariant(task))}}});
    ASSERT_EQ(second.type(), QDBusMessage::ReplyMessage) << second.errorMessage().toStdString();
    EXPECT_EQ(queue().reminderTasks.at(1),
              plist::Value(plist::Dictionary{{"type", 2}, {"path", "/tmp/notes.txt"}}));

    QDBusMessage listed = call(QStringLiteral("ListReminders"));
    ASSERT_EQ(listed.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(listed.signature(), QStringLiteral("aa{sv}"));
    QList<QVariantMap> list;
    listed.arguments().value(0).value<QDBusArgument>() >> list;
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value(QStringLiteral("uuid")).toString(), uuid);
    EXPECT_EQ(list[0].value(QStringLiteral("text")).toString(), QStringLiteral("Tea"));
    EXPECT_EQ(list[0].value(QStringLiteral("repeat")).toString(), QStringLiteral("2h30m"));
    EXPECT_EQ(list[0].value(QStringLiteral("fired")).toBool(), false);
    EXPECT_DOUBLE_EQ(list[0].value(QStringLiteral("dueSeconds")).toDouble(), due);
    EXPECT_EQ(list[1].value(QStringLiteral("due")).toString(), QStringLiteral("2099-01-02T04:04:05+01:00"));

    QDBusMessage removed = call(QStringLiteral("RemoveReminder"), {uuid});
    EXPECT_EQ(removed.type(), QDBusMessage::ReplyMessage) << removed.errorMessage().toStdString();
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(ScriptingSession, BadArgumentsAreDBusErrorsWithTheirReasonAndChangeNothing) {
    ASSERT_TRUE(published);
    const double later = dates::timeIntervalSince1970(clock.now()) + 600;
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    struct Case {
        const char* what;
        QString method;
        QVariantList arguments;
        QString error;
        const char* says;
    };
    const QList<Case> cases = {
        {"bad date",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(QStringLiteral("soon")), QVariantMap()},
         invalid,
         "not an ISO 8601"},
        {"due of another kind",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(true), QVariantMap()},
         invalid,
         "must be a string"},
        {"past",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(1000.0), QVariantMap()},
         invalid,
         "in the past"},
        {"unknown option",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(later), QVariantMap{{QStringLiteral("colour"), QStringLiteral("red")}}},
         invalid,
         "unknown option \"colour\""},
        {"option of another kind",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(later), QVariantMap{{QStringLiteral("sms"), 1}}},
         invalid,
         "must be a boolean"},
        {"option of a kind no option has",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(later),
          QVariantMap{{QStringLiteral("repeat"), QVariant::fromValue(QStringList{QStringLiteral("a")})}}},
         invalid,
         "\"repeat\""},
        {"empty text",
         QStringLiteral("AddReminder"),
         {QString(), v(later), QVariantMap()},
         invalid,
         "text is empty"},
        {"wrong signature", QStringLiteral("AddReminder"), {QStringLiteral("x"), later}, QString(), ""},
        {"no arguments", QStringLiteral("RemoveReminder"), {}, QString(), ""},
        {"an argument too many",
         QStringLiteral("RemoveReminder"),
         {QStringLiteral("a"), QStringLiteral("b")},
         QString(),
         ""},
        {"list takes nothing", QStringLiteral("ListReminders"), {QStringLiteral("x")}, invalid, "signature"},
        {"unknown reminder",
         QStringLiteral("RemoveReminder"),
         {QStringLiteral("nobody")},
         bus::noSuchReminderError(),
         "no reminder"},
    };
    for (const Case& c : cases) {
        const QDBusMessage reply = call(c.method, c.arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.what;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(reply.errorName().toStdString(), c.error.toStdString()) << c.what;
        }
        EXPECT_TRUE(reply.errorMessage().contains(QString::fromUtf8(c.says)))
            << c.what << ": " << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(queue().size(), 0u);
    EXPECT_TRUE(queue().recentReminders.empty());
}

TEST_F(ScriptingSession, AFiringIsSignalledToScripts) {
    ASSERT_TRUE(published);
    SignalListener listener;
    ASSERT_TRUE(client.connect(bus::serviceName(), bus::objectPath(), bus::interfaceName(),
                               QStringLiteral("ReminderFired"), &listener, SLOT(fired(QString, QString))));
    QDBusMessage added =
        call(QStringLiteral("AddReminder"),
             {QStringLiteral("Tea"), v(dates::timeIntervalSince1970(clock.now()) + 120), QVariantMap()});
    const QString uuid = added.arguments().value(0).toString();
    scheduler.advance(119);
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.heard.isEmpty());
    scheduler.advance(2);
    EXPECT_TRUE(eventually([&] { return !listener.heard.isEmpty(); }));
    EXPECT_EQ(listener.heard, QStringList{uuid + QStringLiteral(" Tea")});
}

TEST_F(ScriptingSession, TheCommandLineAddsListsAndRemoves) {
    ASSERT_TRUE(published);
    const Run added = dorvane(
        {QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--in"), QStringLiteral("2m")});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const QString uuid = added.out.trimmed();
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue().reminderUUID[0], plist::Value(uuid.toStdString()));
    const double inTwoMinutes = dates::timeIntervalSince1970(realNow()) + 120;
    EXPECT_NEAR(dates::timeIntervalSince1970(queue().reminderQueue[0].asDate()), inTwoMinutes, 30);

    const Run at = dorvane({QStringLiteral("--new"), QStringLiteral("Dinner"), QStringLiteral("--at"),
                            QStringLiteral("2099-12-24 18:00")});
    ASSERT_EQ(at.code, 0) << at.err.toStdString();

    const Run json = dorvane({QStringLiteral("--list"), QStringLiteral("--json")});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("uuid")).toString(), uuid);
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Tea"));
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("fired")).toBool(true), false);

    const Run text = dorvane({QStringLiteral("--list")});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(text.out.contains(uuid));

    EXPECT_EQ(dorvane({QStringLiteral("--remove"), uuid}).code, 0);
    EXPECT_EQ(queue().size(), 1u);
    const Run again = dorvane({QStringLiteral("--remove"), uuid});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("no reminder"))) << again.err.toStdString();
}

// A desktop shortcut bound to "dorvane --show-menu" opens the menu, after the command has its answer;
// a Dorvane without a menu yet says so.
TEST_F(ScriptingSession, ShowMenuOpensTheMenuAfterTheReply) {
    ASSERT_TRUE(published);
    const Run early = dorvane({QStringLiteral("--show-menu")});
    EXPECT_EQ(early.code, 1);
    EXPECT_TRUE(early.err.contains(QStringLiteral("no menu"))) << early.err.toStdString();

    int shown = 0;
    adaptor->setMenuHandler([&] { ++shown; });
    const Run run = dorvane({QStringLiteral("--show-menu")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(eventually([&] { return shown == 1; }));
    EXPECT_EQ(call(QStringLiteral("ShowMenu"), {1}).type(), QDBusMessage::ErrorMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dorvane({QStringLiteral("--show-menu"), QStringLiteral("--list")}).code, 2);
}

TEST_F(ScriptingSession, TheCommandLineRefusesBadUsageWithoutAskingDorvane) {
    const QList<QStringList> cases = {
        {QStringLiteral("--new"), QStringLiteral("Tea")},
        {QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--in"), QStringLiteral("soon")},
        {QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--at"), QStringLiteral("25:00")},
        {QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--at"), QStringLiteral("9:00"),
         QStringLiteral("--in"), QStringLiteral("5m")},
        {QStringLiteral("--list"), QStringLiteral("--remove"), QStringLiteral("x")},
        {QStringLiteral("--json")},
        {QStringLiteral("--in"), QStringLiteral("5m")},
        {QStringLiteral("--list"), QStringLiteral("file.dorvane")},
        {QStringLiteral("--frobnicate")},
    };
    for (const QStringList& arguments : cases) {
        const Run run = dorvane(arguments);
        EXPECT_EQ(run.code, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("--help"))) << run.err.toStdString();
    }
    EXPECT_EQ(queue().size(), 0u);
    const Run help = dorvane({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    for (const char* documented : {"--new", "--at", "--in", "--list", "--json", "--remove", "--show-menu",
                                   "--import-mac", "tomorrow 9:00", "1h30m", "Exit status"})
        EXPECT_TRUE(help.out.contains(QLatin1String(documented))) << documented;
}

// With nobody on the bus the command starts Dorvane, which then answers it and the next one.
TEST(ScriptingStart, WithNoDorvaneRunningTheCommandStartsOne) {
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(bus::serviceName()).value());
    testing_support::TemporaryFolder home;
    for (const char* sub : {"config", "runtime", "data", "cache"})
        std::filesystem::create_directories(home / sub);
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString((home / "runtime").string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((home / "data").string()));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((home / "cache").string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DORVANE_PROGRAM), arguments);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()));
    };
    const auto [code, out] =
        run({QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--in"), QStringLiteral("2m")});
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(bus::serviceName());
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(pid.isValid());
    const auto [listed, json] = run({QStringLiteral("--list"), QStringLiteral("--json")});
    EXPECT_EQ(listed, 0);
    const QJsonArray list = QJsonDocument::fromJson(json.toUtf8()).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("uuid")).toString(), out.trimmed());
    ::kill(pid_t(pid.value()), SIGTERM); // the Dorvane this test started
    EXPECT_TRUE(eventually([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(bus::serviceName()).value();
    }));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<QList<QVariantMap>>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "ScriptingSession.moc"
