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
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

namespace bus = platform::scripting;

// Turns this process's event loop until the condition holds or the time is up. The fixture's
// service answers its callers from this same loop, so a plain blocking wait would leave them
// without a reply. The last check outside the loop counts a condition that came true in the final
// round.
bool eventually(const std::function<bool()>& condition, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

// The division is done in double, so the milliseconds survive as a fraction of a second.
plist::Date realNow() {
    return dates::dateWithTimeIntervalSince1970(double(QDateTime::currentMSecsSinceEpoch()) / 1000);
}

// Methods and signals with the signature of their arguments, from introspection XML.
QStringList membersOf(const QString& xml, const QString& interface) {
    // Reads the XML as a stream and writes one line for each member of the wanted interface. A
    // method M taking a string and a variant and returning a string becomes "method M(sv)->(s)".
    // The lines are sorted at the end, so two documents that list the same members in a different
    // order compare equal.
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
        // A live object also describes standard interfaces such as Introspectable, whose members
        // must not mix with the wanted ones.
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
            // Written at the closing tag, because the arguments are nested elements and are
            // complete only here.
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
    // The text-based connect finds this slot by its signature, so the parameters here and the SLOT
    // text in the test have to change together.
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
        // The editing controller is built before app, because app takes a pointer to it. It
        // therefore learns of app only through bind, once app is initialised.
        app.init();
        editing.bind(app);
        adaptor = new platform::ScriptingAdaptor(&object, scripting, QDBusConnection::sessionBus());
        // Only stored here, since a fatal gtest assertion cannot be used in a constructor. Each
        // test of this fixture asserts it before anything else.
        published = adaptor->publish();
    }
    ~ScriptingSession() override {
        // The session bus connection belongs to the whole process and outlives the fixture, so the
        // path and the name are given up here for the next test to publish again.
        QDBusConnection::sessionBus().unregisterObject(bus::objectPath());
        QDBusConnection::sessionBus().unregisterService(bus::serviceName());
        QDBusConnection::disconnectFromBus(QStringLiteral("script"));
    }

    // A call from the script's own connection, answered by this process's event loop.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(bus::serviceName(), bus::objectPath(),
                                                              bus::interfaceName(), method);
        message.setArguments(arguments);
        // Sent asynchronously because caller and service share this thread. A blocking call would
        // wait for an answer that only this thread's loop can produce.
        QDBusPendingCallWatcher watcher(client.asyncCall(message));
        EXPECT_TRUE(eventually([&] { return watcher.isFinished(); }));
        return watcher.reply();
    }
    // Wraps a value as a D-Bus variant (signature v). Passed bare, a double would travel as d and
    // the call would no longer match the method's signature.
    static QVariant v(const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); }

    // Runs the command line, serving its calls meanwhile; its exit code, output and errors.
    struct Run {
        // Stays -1 for a program that crashed, a value no test here expects, so a crash cannot
        // pass for an exit status.
        int code = -1;
        QString out;
        QString err;
    };
    // Starts the real program and keeps the loop turning until it ends. Waiting with
    // waitForFinished instead would stop this process from answering the calls the program makes
    // to it.
    Run dorvane(const QStringList& arguments, const QProcessEnvironment& environment = {}) {
        QProcess process;
        // An empty environment means the child inherits this process's own, and with it the
        // address of the private bus.
        if (!environment.isEmpty())
            process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DORVANE_PROGRAM), arguments);
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(eventually([&] { return process.state() == QProcess::NotRunning; }, 40000));
        // QProcess gives a meaningful exit code only after a normal exit, so anything else is
        // reported as -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // A read-only view for the checks. The queue is kept as parallel lists: index 0 of
    // reminderUUID, reminderQueue and reminderIntervals all speak of the same reminder. A test
    // that has to alter the queue goes through app.queue().
    const store::ReminderQueue& queue() { return app.queue(); }

    // Order matters from here to scripting: app is given the addresses of alerts and editing, and
    // scripting is built from app and editing. Destruction runs the other way round, so each user
    // goes before what it uses.
    testing_support::FakeAlerts alerts;
    testing_support::FakeEditorWindows windows;
    app::ReminderEditingController editing;
    app::AppController app;
    app::ScriptingController scripting;
    QObject object;
    platform::ScriptingAdaptor* adaptor = nullptr;
    bool published = false;
    // Separate from sessionBus(), on which the adaptor is published, so calls and signals travel
    // over the bus as they would between two programs. Its name is what the destructor uses to
    // close it.
    QDBusConnection client;
};

TEST_F(ScriptingSession, TheLiveInterfaceIsTheOneTheXmlDescribes) {
    ASSERT_TRUE(published) << adaptor->errorString().toStdString();
    // Built by hand because call() is tied to the reminders interface, while introspection belongs
    // to a standard one.
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        bus::serviceName(), bus::objectPath(), QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    QDBusPendingCallWatcher watcher(client.asyncCall(introspect));
    ASSERT_TRUE(eventually([&] { return watcher.isFinished(); }));
    const QString live = watcher.reply().arguments().value(0).toString();
    QFile file(QStringLiteral(DORVANE_SOURCE_DIR "/resources/dbus/org.dorvane.Dorvane.Reminders.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList described = membersOf(QString::fromUtf8(file.readAll()), bus::interfaceName());
    // Joined into one text, so a failure prints both lists and the differing member can be seen.
    EXPECT_EQ(membersOf(live, bus::interfaceName()).join(QLatin1Char('\n')).toStdString(),
              described.join(QLatin1Char('\n')).toStdString());
    // Five methods and one signal. Without a count, two empty lists, say from a wrong interface
    // name, would compare equal.
    EXPECT_EQ(described.size(), 6);
}

TEST_F(ScriptingSession, AddListAndRemoveWithGoodArguments) {
    ASSERT_TRUE(published);
    // Taken from the core's clock and not from the system's, since the core judges dates by its
    // own virtual time.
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
    // "2h30m" is stored with the hours in the third place and the minutes in the fourth.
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
    // The name "file" is turned into the number 2 on the way in. The reminder is at index 1
    // because a date in 2099 comes after one an hour away.
    EXPECT_EQ(queue().reminderTasks.at(1),
              plist::Value(plist::Dictionary{{"type", 2}, {"path", "/tmp/notes.txt"}}));

    QDBusMessage listed = call(QStringLiteral("ListReminders"));
    ASSERT_EQ(listed.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(listed.signature(), QStringLiteral("aa{sv}"));
    QList<QVariantMap> list;
    // A list of dictionaries arrives as a QDBusArgument that is not yet unpacked. Streaming it out
    // works because main registers the list type with Qt D-Bus.
    listed.arguments().value(0).value<QDBusArgument>() >> list;
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value(QStringLiteral("uuid")).toString(), uuid);
    EXPECT_EQ(list[0].value(QStringLiteral("text")).toString(), QStringLiteral("Tea"));
    EXPECT_EQ(list[0].value(QStringLiteral("repeat")).toString(), QStringLiteral("2h30m"));
    EXPECT_EQ(list[0].value(QStringLiteral("fired")).toBool(), false);
    // The due time carries milliseconds, so this also shows that the fraction of a second survives
    // the way in and out.
    EXPECT_DOUBLE_EQ(list[0].value(QStringLiteral("dueSeconds")).toDouble(), due);
    // Given as 03:04:05 UTC and returned in the session's own zone: Berlin in January is an hour
    // ahead, hence 04:04:05+01:00.
    EXPECT_EQ(list[1].value(QStringLiteral("due")).toString(), QStringLiteral("2099-01-02T04:04:05+01:00"));

    QDBusMessage removed = call(QStringLiteral("RemoveReminder"), {uuid});
    EXPECT_EQ(removed.type(), QDBusMessage::ReplyMessage) << removed.errorMessage().toStdString();
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(ScriptingSession, BadArgumentsAreDBusErrorsWithTheirReasonAndChangeNothing) {
    ASSERT_TRUE(published);
    const double later = dates::timeIntervalSince1970(clock.now()) + 600;
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    // One refused call: a label for failure messages, the method and its arguments, the expected
    // D-Bus error name, and a fragment the message must contain.
    struct Case {
        const char* what;
        QString method;
        QVariantList arguments;
        QString error;
        const char* says;
    };
    // The rows that expect "signature" send the wrong types or number of arguments, for example
    // the due time as a bare double where a variant belongs. The size rows sit just over the limit
    // of 1048576 bytes: the text has 1048577, and the two options of 614400 each pass alone but
    // come to 1228800 together.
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
        {"wrong signature",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), later},
         invalid,
         "signature"},
        {"no arguments", QStringLiteral("RemoveReminder"), {}, invalid, "signature"},
        {"an argument too many",
         QStringLiteral("RemoveReminder"),
         {QStringLiteral("a"), QStringLiteral("b")},
         invalid,
         "signature"},
        {"a number for the text",
         QStringLiteral("AddReminder"),
         {7, v(later), QVariantMap()},
         invalid,
         "signature"},
        {"options of another kind",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(later), QStringList{QStringLiteral("a")}},
         invalid,
         "signature"},
        {"a long bad date is quoted short",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(QString(5000, QLatin1Char('z'))), QVariantMap()},
         invalid,
         "\"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\u2026\""},
        {"a text over 1 MB",
         QStringLiteral("AddReminder"),
         {QString(1024 * 1024 + 1, QLatin1Char('t')), v(later), QVariantMap()},
         invalid,
         "more than 1048576 bytes"},
        {"options over 1 MB together",
         QStringLiteral("AddReminder"),
         {QStringLiteral("x"), v(later),
          QVariantMap{{QStringLiteral("repeat"), QString(600 * 1024, QLatin1Char('r'))},
                      {QString(600 * 1024, QLatin1Char('k')), true}}},
         invalid,
         "more than 1048576 bytes"},
        {"an edit with nothing to change",
         QStringLiteral("EditReminder"),
         {QStringLiteral("nobody"), QVariantMap()},
         bus::noSuchReminderError(),
         "no reminder"},
        {"an unknown method",
         QStringLiteral("Frobnicate"),
         {},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
         "no method"},
        {"list takes nothing", QStringLiteral("ListReminders"), {QStringLiteral("x")}, invalid, "signature"},
        {"unknown reminder",
         QStringLiteral("RemoveReminder"),
         {QStringLiteral("nobody")},
         bus::noSuchReminderError(),
         "no reminder"},
    };
    for (const Case& c : cases) {
        const QDBusMessage reply = call(c.method, c.arguments);
        // Fatal, because a call wrongly accepted could leave a reminder behind and blur the rows
        // after it.
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.what;
        EXPECT_EQ(reply.errorName().toStdString(), c.error.toStdString()) << c.what;
        EXPECT_TRUE(reply.errorMessage().contains(QString::fromUtf8(c.says)))
            << c.what << ": " << reply.errorMessage().left(200).toStdString();
        EXPECT_LT(reply.errorMessage().size(), 400) << c.what; // never the whole input back
    }
    // Checked once after all the rows, so a trace left by any of them shows here, in the queue or
    // among the recent reminders.
    EXPECT_EQ(queue().size(), 0u);
    EXPECT_TRUE(queue().recentReminders.empty());
}

TEST_F(ScriptingSession, AFiringIsSignalledToScripts) {
    ASSERT_TRUE(published);
    SignalListener listener;
    // Subscribed before the reminder is added, since a D-Bus signal is not kept for later
    // listeners.
    ASSERT_TRUE(client.connect(bus::serviceName(), bus::objectPath(), bus::interfaceName(),
                               QStringLiteral("ReminderFired"), &listener, SLOT(fired(QString, QString))));
    QDBusMessage added =
        call(QStringLiteral("AddReminder"),
             {QStringLiteral("Tea"), v(dates::timeIntervalSince1970(clock.now()) + 120), QVariantMap()});
    const QString uuid = added.arguments().value(0).toString();
    // The reminder is due in 120 virtual seconds: 119 stops a second short, and 2 more pass it at
    // 121.
    scheduler.advance(119);
    // The signal would come over the bus, so the loop gets a turn in which one sent too early
    // could arrive.
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.heard.isEmpty());
    scheduler.advance(2);
    EXPECT_TRUE(eventually([&] { return !listener.heard.isEmpty(); }));
    // Comparing the whole list also catches a second signal for the same firing, if it has arrived
    // by now.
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
    // Read after the command has ended, while the command worked out its date earlier from the
    // same wall clock. The tolerance of 30 seconds covers the time the program took.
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
    // The default of true makes a missing or non-boolean "fired" fail the comparison instead of
    // passing as false.
    EXPECT_EQ(list[1].toObject().value(QStringLiteral("fired")).toBool(true), false);

    const Run text = dorvane({QStringLiteral("--list")});
    EXPECT_EQ(text.code, 0);
    // One line for each reminder and no heading, so two reminders give two line ends.
    EXPECT_EQ(text.out.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(text.out.contains(uuid));

    EXPECT_EQ(dorvane({QStringLiteral("--remove"), uuid}).code, 0);
    EXPECT_EQ(queue().size(), 1u);
    // The arguments are well formed but the reminder is gone, so the status is 1, the one for a
    // refused request. Bad usage gives 2.
    const Run again = dorvane({QStringLiteral("--remove"), uuid});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("no reminder"))) << again.err.toStdString();
}

// An edit changes only what it names, checks everything first, and a new date makes a fired reminder
// fire again; the command line's --edit is the same call.
TEST_F(ScriptingSession, EditChangesWhatItNamesAfterCheckingAll) {
    ASSERT_TRUE(published);
    const double inAnHour = dates::timeIntervalSince1970(clock.now()) + 3600;
    const QString uuid = call(QStringLiteral("AddReminder"), {QStringLiteral("Tea"), v(inAnHour),
                                                              QVariantMap{{QStringLiteral("email"), true}}})
                             .arguments()
                             .value(0)
                             .toString();
    ASSERT_EQ(queue().size(), 1u);
    // Written straight into the queue, so the fired mark can be tested without letting time pass.
    app.queue().reminderRecent[0] = true; // as if it had fired

    // The text alone would be acceptable, but the date lies before 1970. Had the edit been applied
    // key by key, the text could already read "Coffee" when the date was refused.
    const QDBusMessage bad =
        call(QStringLiteral("EditReminder"),
             {uuid, QVariantMap{{QStringLiteral("text"), QStringLiteral("Coffee")},
                                {QStringLiteral("due"), QStringLiteral("1969-12-31T23:59")}}});
    ASSERT_EQ(bad.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(bad.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(queue().reminderDescriptions[0], plist::Value("Tea")) << "nothing changes on a bad key";

    const QDBusMessage textOnly =
        call(QStringLiteral("EditReminder"),
             {uuid, QVariantMap{{QStringLiteral("text"), QStringLiteral("Coffee")}}});
    ASSERT_EQ(textOnly.type(), QDBusMessage::ReplyMessage) << textOnly.errorMessage().toStdString();
    EXPECT_EQ(queue().reminderDescriptions[0], plist::Value("Coffee"));
    EXPECT_EQ(queue().reminderRecent[0], plist::Value(true)) << "the same date does not fire again";
    // Set when the reminder was added and not named in the edit, so it has to stay.
    EXPECT_EQ(queue().reminderSendEmail[0], plist::Value(true));

    const QDBusMessage moved =
        call(QStringLiteral("EditReminder"),
             {uuid, QVariantMap{{QStringLiteral("due"), QStringLiteral("2099-01-02T03:04:05Z")},
                                {QStringLiteral("repeat"), QStringLiteral("weekly")}}});
    ASSERT_EQ(moved.type(), QDBusMessage::ReplyMessage) << moved.errorMessage().toStdString();
    EXPECT_EQ(queue().reminderRecent[0], plist::Value(false));
    // "weekly" is stored as seven in the second place, the one for days.
    EXPECT_EQ(queue().reminderIntervals[0], plist::Value(plist::Array{0, 7, 0, 0}));
    EXPECT_EQ(queue().reminderDescriptions[0], plist::Value("Coffee"));

    const Run edited = dorvane({QStringLiteral("--edit"), uuid, QStringLiteral("--text"),
                                QStringLiteral("Juice"), QStringLiteral("--in"), QStringLiteral("2h"),
                                QStringLiteral("--repeat"), QStringLiteral("none")});
    ASSERT_EQ(edited.code, 0) << edited.err.toStdString();
    EXPECT_EQ(queue().reminderDescriptions[0], plist::Value("Juice"));
    // The word "none" takes the repeat away, which the queue holds as the blank interval and not
    // as a missing entry.
    EXPECT_EQ(queue().reminderIntervals[0], store::blankInterval());
    EXPECT_NEAR(dates::timeIntervalSince1970(queue().reminderQueue[0].asDate()),
                dates::timeIntervalSince1970(realNow()) + 7200, 30);
    // Usable arguments with an unknown id: the refusal is about the reminder, so the status is 1
    // and not 2.
    const Run missing = dorvane(
        {QStringLiteral("--edit"), QStringLiteral("nobody"), QStringLiteral("--text"), QStringLiteral("x")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no reminder"))) << missing.err.toStdString();
}

// A desktop shortcut bound to "dorvane --show-menu" opens the menu, after the command has its answer;
// a Dorvane without a menu yet says so.
TEST_F(ScriptingSession, ShowMenuOpensTheMenuAfterTheReply) {
    ASSERT_TRUE(published);
    // No handler has been set yet, which is the state of a Dorvane still without a menu.
    const Run early = dorvane({QStringLiteral("--show-menu")});
    EXPECT_EQ(early.code, 1);
    EXPECT_TRUE(early.err.contains(QStringLiteral("no menu"))) << early.err.toStdString();

    int shown = 0;
    // The handler holds a reference to a local variable, so nothing may ask for the menu once this
    // test has returned.
    adaptor->setMenuHandler([&] { ++shown; });
    const Run run = dorvane({QStringLiteral("--show-menu")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The menu opens only after the reply has gone out, so the command can be finished before the
    // count changes.
    EXPECT_TRUE(eventually([&] { return shown == 1; }));
    // ShowMenu takes no arguments, so a stray one is an error. The loop then gets a turn, and the
    // count must still be 1.
    EXPECT_EQ(call(QStringLiteral("ShowMenu"), {1}).type(), QDBusMessage::ErrorMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    // Two commands in one line are bad usage, hence status 2.
    EXPECT_EQ(dorvane({QStringLiteral("--show-menu"), QStringLiteral("--list")}).code, 2);
}

TEST_F(ScriptingSession, TheCommandLineRefusesBadUsageWithoutAskingDorvane) {
    // Each line is wrong by itself: a time or duration missing, unreadable or given twice over,
    // two commands at once, or an option whose command is absent or does not take it. An hour of
    // 25 is refused like any unreadable word.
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
        {QStringLiteral("--edit"), QStringLiteral("X")},
        {QStringLiteral("--edit"), QStringLiteral("X"), QStringLiteral("--at"), QStringLiteral("9:00"),
         QStringLiteral("--in"), QStringLiteral("5m")},
        {QStringLiteral("--edit"), QStringLiteral("X"), QStringLiteral("--repeat"), QStringLiteral("often")},
        {QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--text"), QStringLiteral("x"),
         QStringLiteral("--in"), QStringLiteral("5m")},
        {QStringLiteral("--list"), QStringLiteral("--repeat"), QStringLiteral("daily")},
    };
    for (const QStringList& arguments : cases) {
        const Run run = dorvane(arguments);
        EXPECT_EQ(run.code, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("--help"))) << run.err.toStdString();
    }
    // The problem on one line, the hint on the next, word for word.
    const std::pair<QStringList, const char*> told[] = {
        {{QStringLiteral("--json")}, "dorvane: --json goes with --list\n"},
        {{QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--in"), QStringLiteral("soon")},
         "dorvane: cannot read the duration \"soon\"; write it as \"90s\", \"10m\", \"1h30m\" or \"2d\"\n"},
        {{QStringLiteral("--new"), QStringLiteral("a"), QStringLiteral("--new"), QStringLiteral("b")},
         "dorvane: --new may be given once\n"},
    };
    for (const auto& [arguments, problem] : told)
        EXPECT_EQ(dorvane(arguments).err.toStdString(),
                  std::string(problem) + "Try 'dorvane --help' for more information.\n");
    // A time that cannot be a reminder's is told in the user's own words, not the bus's.
    for (const char* when : {"1969-12-31 23:59", "2020-01-01 10:00"}) {
        // Both times are readable but cannot be used: one lies before 1970, the other is merely
        // past.
        const Run run = dorvane(
            {QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--at"), QLatin1String(when)});
        EXPECT_EQ(run.code, 2) << when;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("dorvane: the time \"%1\"").arg(QLatin1String(when))))
            << run.err.toStdString();
        // "epoch" would be a word from the bus's error text, of no use to someone who typed a
        // date.
        EXPECT_FALSE(run.err.contains(QStringLiteral("epoch"))) << run.err.toStdString();
    }
    // A number of 3000 digits, far beyond any integer type, must end as a usage error with a short
    // message.
    const Run long_ = dorvane({QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--in"),
                               QString(3000, QLatin1Char('9'))});
    EXPECT_EQ(long_.code, 2);
    EXPECT_LT(long_.err.size(), 300) << "the bad input is quoted short";
    EXPECT_EQ(queue().size(), 0u);
    const Run help = dorvane({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    // Options and example forms the help has to mention. A renamed option has to be renamed here
    // as well.
    for (const char* documented :
         {"--new", "--at", "--in", "--list", "--json", "--remove", "--show-menu", "--edit", "--text",
          "--repeat", "--import-mac", "tomorrow 9:00", "1h30m", "2h30m", "Exit status"})
        EXPECT_TRUE(help.out.contains(QLatin1String(documented))) << documented;
}

// A real Dorvane on the private bus, in a home of its own, started by a command; ended when the test ends.
class ScriptingStart : public ::testing::Test {
protected:
    ScriptingStart() {
        for (const char* sub : {"config", "runtime", "data", "cache"})
            std::filesystem::create_directories(home / sub);
        // A runtime directory is meant to be accessible to its owner alone, and create_directories
        // leaves the mode to the umask.
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        // Starts from the inherited environment, so the child still finds the private bus, and
        // then overrides only what follows.
        environment = QProcessEnvironment::systemEnvironment();
        const auto put = [&](const char* name, const char* sub) {
            environment.insert(QLatin1String(name), QString::fromStdString((home / sub).string()));
        };
        put("XDG_CONFIG_HOME", "config");
        put("XDG_RUNTIME_DIR", "runtime");
        put("XDG_DATA_HOME", "data");
        put("XDG_CACHE_HOME", "cache");
        // Qt's offscreen platform lets the full program run on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    ~ScriptingStart() override {
        // The running Dorvane was started by a command and not by this process, so its process id
        // has to be asked of the bus. If nobody owns the name the reply is invalid and nothing is
        // killed.
        const auto pid = QDBusConnection::sessionBus().interface()->servicePid(bus::serviceName());
        if (pid.isValid())
            ::kill(pid_t(pid.value()), SIGTERM); // the Dorvane this test started
        // Waiting matters twice over: the next test asserts that no Dorvane is on the bus, and the
        // temporary home is removed as soon as this body ends.
        EXPECT_TRUE(eventually([] {
            return !QDBusConnection::sessionBus()
                        .interface()
                        ->isServiceRegistered(bus::serviceName())
                        .value();
        }));
    }
    static bool dorvaneRunning() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(bus::serviceName()).value();
    }
    // May block in waitForFinished, unlike the other fixture's helper, because here a separate
    // process answers the command.
    std::pair<int, QString> run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DORVANE_PROGRAM), arguments);
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }

    testing_support::TemporaryFolder home;
    QProcessEnvironment environment;
};

// With nobody on the bus the command starts Dorvane, which then answers it and the next one.
TEST_F(ScriptingStart, WithNoDorvaneRunningTheCommandStartsOne) {
    // Without this, a Dorvane left over from elsewhere could answer and the test would prove
    // nothing about starting one.
    ASSERT_FALSE(dorvaneRunning());
    const auto [code, out] =
        run({QStringLiteral("--new"), QStringLiteral("Tea"), QStringLiteral("--in"), QStringLiteral("2m")});
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(dorvaneRunning());
    const auto [listed, json] = run({QStringLiteral("--list"), QStringLiteral("--json")});
    EXPECT_EQ(listed, 0);
    const QJsonArray list = QJsonDocument::fromJson(json.toUtf8()).array();
    ASSERT_EQ(list.size(), 1);
    // The id printed by the first command is found by the second, so both were answered from the
    // same queue.
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("uuid")).toString(), out.trimmed());
}

// A command in a shell's pipe or command substitution ends with its answer although the Dorvane it
// started goes on: that Dorvane holds none of the caller's descriptors.
TEST_F(ScriptingStart, ACommandInAPipeEndsWithItsAnswer) {
    ASSERT_FALSE(dorvaneRunning());
    // A command substitution ends only when every process holding its pipe has closed it. If the
    // started Dorvane kept standard output or descriptor 3, the shell would go on waiting. In the
    // script "$0" is the program's path, passed after the script text, and exit 9 marks a failed
    // add.
    QProcess shell;
    shell.setProcessEnvironment(environment);
    // Descriptor 3 is a second pipe of the caller's, as `cmd 3>&1` would leave it.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("u=$(\"$0\" --new Piped --in 1h 3>&1) || exit 9; "
                                "echo \"uuid $u\"; echo \"lines $(\"$0\" --list | wc -l)\""),
                 QStringLiteral(DORVANE_PROGRAM)});
    // Without the detach the shell waits for the tray program to end: for ever.
    ASSERT_TRUE(shell.waitForFinished(40000)) << "the pipeline is still waiting";
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    EXPECT_EQ(shell.exitCode(), 0) << out.toStdString() << shell.readAllStandardError().toStdString();
    // The id is 36 characters of upper-case hex digits and hyphens. Any other output mixed into
    // the substitution would break the match.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("uuid [0-9A-F-]{36}\n"))))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("lines 1\n"))) << out.toStdString();
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(bus::serviceName());
    ASSERT_TRUE(pid.isValid());
    // A session of its own keeps the started program apart from the terminal and the job control
    // of the caller.
    EXPECT_NE(::getsid(pid_t(pid.value())), ::getsid(0)) << "the started Dorvane has a session of its own";
}

// A burst of 10,000 adds at once, every one answered, is on disk after a SIGTERM that comes at once,
// although saving waits for the burst: the next Dorvane lists them all, in the order of their dates.
TEST_F(ScriptingStart, AnsweredAddsSurviveASigtermRightAfterTheBurst) {
    ASSERT_FALSE(dorvaneRunning());
    // The list itself is of no interest here: the command is run to have a Dorvane started.
    ASSERT_EQ(run({QStringLiteral("--list")}).first, 0);
    // Asked now, because once the process has left the bus its id can no longer be looked up, and
    // it is needed below to see it end.
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(bus::serviceName());
    ASSERT_TRUE(pid.isValid());
    QDBusConnection client = QDBusConnection::sessionBus();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    constexpr int kAdds = 10000;
    std::vector<std::unique_ptr<QDBusPendingCallWatcher>> calls;
    // The factor scatters the dates: add 1 lies 7919 seconds past the base, while add 13 gives
    // 102947 and wraps to 2947, ahead of it. As 7919 and 100000 have no common factor, no two of
    // the 10,000 adds share an offset.
    for (int i = 0; i < kAdds; ++i) {
        QDBusMessage add = QDBusMessage::createMethodCall(
            bus::serviceName(), bus::objectPath(), bus::interfaceName(), QStringLiteral("AddReminder"));
        // Dates out of order, so the adds land all over the queue.
        const double due = double(now + 3600 + (i * 7919) % 100000);
        add << QStringLiteral("Burst %1").arg(i) << QVariant::fromValue(QDBusVariant(due)) << QVariantMap();
        // Nothing is awaited inside the loop, so the calls pile up as a burst instead of going one
        // at a time.
        calls.push_back(std::make_unique<QDBusPendingCallWatcher>(client.asyncCall(add, 60000)));
    }
    ASSERT_TRUE(eventually(
        [&] {
            return std::all_of(calls.begin(), calls.end(), [](const auto& c) { return c->isFinished(); });
        },
        60000));
    // Only an answered add is promised to survive, so a single error would make the count below
    // meaningless.
    for (const auto& c : calls)
        ASSERT_FALSE(c->isError()) << c->error().message().toStdString();
    ::kill(pid_t(pid.value()), SIGTERM);
    ASSERT_TRUE(eventually([] { return !dorvaneRunning(); }));
    // Giving up the bus name comes before the end of the process, which may still be busy with its
    // shutdown. Signal 0 sends nothing and only asks whether the process exists. The next command
    // must not start a new Dorvane before the old one is done.
    ASSERT_TRUE(eventually([&] { return ::kill(pid_t(pid.value()), 0) != 0; }))
        << "the first Dorvane has ended";
    // Starts a second Dorvane, which can know the reminders only from what the first one left on
    // disk.
    const auto [listed, json] = run({QStringLiteral("--list"), QStringLiteral("--json")});
    EXPECT_EQ(listed, 0);
    const QJsonArray list = QJsonDocument::fromJson(json.toUtf8()).array();
    ASSERT_EQ(list.size(), kAdds);
    // Each neighbour is compared by date. Equal dates would be allowed, though the offsets above
    // produce none.
    for (qsizetype k = 1; k < list.size(); ++k)
        ASSERT_LE(list[k - 1].toObject().value(QStringLiteral("dueSeconds")).toDouble(),
                  list[k].toObject().value(QStringLiteral("dueSeconds")).toDouble())
            << "at " << k;
}

// One enormous call is refused at once with InvalidArgs, and leaves Dorvane hearing every call after it.
TEST_F(ScriptingStart, AHugeCallIsRefusedAndDorvaneStillHears) {
    ASSERT_FALSE(dorvaneRunning());
    ASSERT_EQ(run({QStringLiteral("--list")}).first, 0);
    ASSERT_TRUE(dorvaneRunning());
    QDBusConnection client = QDBusConnection::sessionBus();
    // The interface is a parameter because Ping belongs to the standard Peer interface. Both the
    // call and the wait get 120 seconds, as a huge message takes time to pass through the bus.
    const auto callDorvane = [&](const QString& interface, const QString& method,
                                 const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(bus::serviceName(), bus::objectPath(), interface, method);
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(client.asyncCall(message, 120000));
        EXPECT_TRUE(eventually([&] { return watcher.isFinished(); }, 120000));
        return watcher.reply();
    };
    const QVariant later =
        QVariant::fromValue(QDBusVariant(double(QDateTime::currentSecsSinceEpoch() + 3600)));
    for (const qsizetype megabytes : {80, 80}) { // twice: the first must not have left it deaf
        // 80 MB in plain letters is one byte each on the wire and stays under the 128 MiB a D-Bus
        // message may have. The bus therefore delivers it, and the refusal has to come from
        // Dorvane.
        const QDBusMessage huge =
            callDorvane(bus::interfaceName(), QStringLiteral("AddReminder"),
                        {QString(megabytes * 1024 * 1024, QLatin1Char('h')), later, QVariantMap()});
        ASSERT_EQ(huge.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(huge.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs");
        // A short message shows that the huge text is not sent back.
        EXPECT_LT(huge.errorMessage().size(), 200);
        // Ping is answered below the reminders interface, so it tells a dead connection from a
        // service that merely refuses. The add after it checks the service itself.
        const QDBusMessage ping =
            callDorvane(QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"), {});
        EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
        const QDBusMessage added = callDorvane(bus::interfaceName(), QStringLiteral("AddReminder"),
                                               {QStringLiteral("After"), later, QVariantMap()});
        EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    }
    const auto [listed, lines] = run({QStringLiteral("--list")});
    EXPECT_EQ(listed, 0);
    // One "After" from each of the two rounds, and nothing from the huge calls.
    EXPECT_EQ(lines.count(QLatin1Char('\n')), 2);
}

} // namespace

int main(int argc, char** argv) {
    // Has to exist before any test runs: the event loop, the bus connections and QProcess all
    // depend on it.
    QCoreApplication application(argc, argv);
    // Lets Qt D-Bus convert a list of dictionaries (aa{sv}), the type of the ListReminders reply.
    // Without it the reply could not be unpacked in the tests.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "ScriptingSession.moc"
