#include "platform/qt/system/ScriptingClient.h"

#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/system/ScriptingBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kCallTimeoutMs = 30000; // the running Dorvane may be showing a question meanwhile

bool running(QDBusConnection& bus) {
    const auto reply = bus.interface()->isServiceRegistered(scripting::serviceName());
    return reply.isValid() && reply.value();
}

// A Dorvane started for a command outlives it: it must hold nothing of the caller's, or a script
// reading the command's output through a pipe (`u=$(dorvane --new ...)`) waits for the tray to end.
bool startDorvane(const QString& program) {
    const QByteArray path = QFile::encodeName(program);
    char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
    // Everything the child needs is ready before the fork: between fork and exec only async-signal-safe
    // calls. The middle child makes the session and ends at once, so Dorvane is nobody's child here.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::setsid(); // no terminal, and no hang-up when the caller's terminal closes
        const pid_t dorvane = ::fork();
        if (dorvane != 0)
            ::_exit(dorvane < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // Whatever else the caller left open (a pipe on descriptor 3, ...) closes at the exec; the
        // report pipe too, which tells the caller that the exec happened.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execv(argv[0], argv);
        const char failed = 1;
        [[maybe_unused]] const auto written = ::write(report[1], &failed, 1);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    char failed = 0;
    ssize_t got;
    while ((got = ::read(report[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

// With nobody on the bus, starts Dorvane and waits for its name. Dorvane's own instance lock settles
// a race of several commands starting it at once: the later starts hand over to the first and end.
bool reach(QDBusConnection& bus, const QString& program, int waitMs, QTextStream& err) {
    if (running(bus))
        return true;
    if (program.isEmpty() || !startDorvane(program)) {
        err << "dorvane: " << qtr("Dorvane is not running and could not be started") << '\n';
        return false;
    }
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QThread::msleep(100);
        if (running(bus))
            return true;
    }
    err << "dorvane: " << qtr("Dorvane was started but did not answer on the session bus") << '\n';
    return false;
}

QList<QVariantMap> readList(const QVariant& value) {
    QList<QVariantMap> list;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return list;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QVariantMap map;
        argument >> map;
        list.append(map);
    }
    argument.endArray();
    return list;
}

void printList(const QList<QVariantMap>& list, bool json, QTextStream& out) {
    if (json) {
        QJsonArray array;
        for (const QVariantMap& map : list)
            array.append(QJsonObject::fromVariantMap(map));
        out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return;
    }
    for (const QVariantMap& map : list) {
        QString text = map.value(QStringLiteral("text")).toString();
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << map.value(QStringLiteral("due")).toString() << "  "
            << map.value(QStringLiteral("repeat")).toString().leftJustified(6) << "  "
            << (map.value(QStringLiteral("fired")).toBool() ? "fired" : "-    ") << "  "
            << map.value(QStringLiteral("uuid")).toString() << "  " << text << '\n';
    }
}

} // namespace

int runScriptCommand(const ScriptCommand& command, QTextStream& out, QTextStream& err, const QString& program,
                     int startWaitMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // TRANSLATORS: %1 is D-Bus's own description of the error.
        err << "dorvane: " << qtr("no session bus: %1").arg(bus.lastError().message()) << '\n';
        return exitRefused;
    }
    if (!reach(bus, program, startWaitMs, err))
        return exitRefused;

    QDBusMessage call;
    const auto method = [&](const char* name) {
        return QDBusMessage::createMethodCall(scripting::serviceName(), scripting::objectPath(),
                                              scripting::interfaceName(), QLatin1String(name));
    };
    switch (command.kind) {
    case ScriptCommand::Kind::add: {
        call = method("AddReminder");
        QVariantMap options;
        if (!command.repeat.isNull())
            options.insert(QStringLiteral("repeat"), command.repeat);
        call << command.text << QVariant::fromValue(QDBusVariant(command.dueSeconds)) << options;
        break;
    }
    case ScriptCommand::Kind::edit: {
        call = method("EditReminder");
        QVariantMap changes;
        if (!command.text.isNull())
            changes.insert(QStringLiteral("text"), command.text);
        if (command.hasDue)
            changes.insert(QStringLiteral("due"), command.dueSeconds);
        if (!command.repeat.isNull())
            changes.insert(QStringLiteral("repeat"), command.repeat);
        call << command.uuid << changes;
        break;
    }
    case ScriptCommand::Kind::list:
        call = method("ListReminders");
        break;
    case ScriptCommand::Kind::remove:
        call = method("RemoveReminder");
        call << command.uuid;
        break;
    case ScriptCommand::Kind::showMenu:
        call = method("ShowMenu");
        break;
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        err << "dorvane: " << reply.errorMessage() << '\n';
        return exitRefused;
    }
    switch (command.kind) {
    case ScriptCommand::Kind::add:
        out << reply.arguments().value(0).toString() << '\n';
        break;
    case ScriptCommand::Kind::list:
        printList(readList(reply.arguments().value(0)), command.json, out);
        break;
    case ScriptCommand::Kind::edit:
    case ScriptCommand::Kind::remove:
    case ScriptCommand::Kind::showMenu:
        break;
    }
    return exitDone;
}

} // namespace platform
