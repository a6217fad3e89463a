#include "platform/qt/system/ScriptingClient.h"

#include "platform/qt/system/ScriptingBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

namespace platform {

namespace {

constexpr int kCallTimeoutMs = 30000; // the running Dorvane may be showing a question meanwhile

bool running(QDBusConnection& bus) {
    const auto reply = bus.interface()->isServiceRegistered(scripting::serviceName());
    return reply.isValid() && reply.value();
}

// With nobody on the bus, starts Dorvane and waits for its name. Dorvane's own instance lock settles
// a race of several commands starting it at once: the later starts hand over to the first and end.
bool reach(QDBusConnection& bus, const QString& program, int waitMs, QTextStream& err) {
    if (running(bus))
        return true;
    if (program.isEmpty() || !QProcess::startDetached(program, {})) {
        err << "dorvane: Dorvane is not running and could not be started\n";
        return false;
    }
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QThread::msleep(100);
        if (running(bus))
            return true;
    }
    err << "dorvane: Dorvane was started but did not answer on the session bus\n";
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
        err << "dorvane: no session bus: " << bus.lastError().message() << '\n';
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
    case ScriptCommand::Kind::add:
        call = method("AddReminder");
        call << command.text << QVariant::fromValue(QDBusVariant(command.dueSeconds)) << QVariantMap();
        break;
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
    case ScriptCommand::Kind::remove:
    case ScriptCommand::Kind::showMenu:
        break;
    }
    return exitDone;
}

} // namespace platform
