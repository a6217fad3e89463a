#include "platform/qt/system/ScriptingAdaptor.h"

#include "app/ScriptingController.h"
#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/system/ScriptingBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMetaType>
#include <optional>
#include <unistd.h>

namespace platform {

namespace {

// Containers deeper than this are no option Dorvane knows; they are refused before they are read.
constexpr int kMaxDepth = 4;

std::optional<plist::Value> toValue(const QVariant& value, int depth, QString& why);

std::optional<plist::Dictionary> toDictionary(const QVariantMap& map, int depth, QString& why) {
    if (depth > kMaxDepth) {
        why = QStringLiteral("options are nested too deeply");
        return std::nullopt;
    }
    plist::Dictionary dict;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        auto v = toValue(it.value(), depth + 1, why);
        if (!v) {
            if (why.isEmpty())
                why = QStringLiteral("the option \"%1\" has a type Dorvane does not take").arg(it.key());
            return std::nullopt;
        }
        dict.set(it.key().toStdString(), std::move(*v));
    }
    return dict;
}

std::optional<plist::Value> toValue(const QVariant& value, int depth, QString& why) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return plist::Value(value.toBool());
    case QMetaType::QString:
        return plist::Value(value.toString().toStdString());
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return plist::Value(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::Double:
        return plist::Value(value.toDouble());
    case QMetaType::QVariantMap: {
        auto dict = toDictionary(value.toMap(), depth, why);
        return dict ? std::optional<plist::Value>(plist::Value(std::move(*dict))) : std::nullopt;
    }
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return toValue(value.value<QDBusVariant>().variant(), depth + 1, why);
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("a{sv}"))
            return std::nullopt; // only dictionaries of variants are options
        QVariantMap map;
        argument >> map;
        auto dict = toDictionary(map, depth, why);
        return dict ? std::optional<plist::Value>(plist::Value(std::move(*dict))) : std::nullopt;
    }
    return std::nullopt;
}

QString errorName(app::ScriptError::Kind kind) {
    switch (kind) {
    case app::ScriptError::Kind::invalidArgs:
        return QDBusError::errorString(QDBusError::InvalidArgs);
    case app::ScriptError::Kind::notFound:
        return scripting::noSuchReminderError();
    case app::ScriptError::Kind::failed:
        break;
    }
    return QDBusError::errorString(QDBusError::Failed);
}

} // namespace

ScriptingAdaptor::ScriptingAdaptor(QObject* parent, app::ScriptingController& controller,
                                   QDBusConnection connection)
    : QDBusAbstractAdaptor(parent), controller_(controller), connection_(std::move(connection)) {
    // Without these, Qt leaves a method with such arguments out of the interface.
    qRegisterMetaType<QDBusVariant>();
    qDBusRegisterMetaType<QList<QVariantMap>>();
    controller_.setFiredHandler([this](const std::string& uuid, const std::string& text) {
        Q_EMIT ReminderFired(QString::fromStdString(uuid), QString::fromStdString(text));
    });
}

ScriptingAdaptor::~ScriptingAdaptor() {
    controller_.setFiredHandler({});
}

bool ScriptingAdaptor::publish() {
    if (!connection_.isConnected()) {
        error_ = QStringLiteral("no session bus: %1").arg(connection_.lastError().message());
        return false;
    }
    if (!connection_.registerObject(scripting::objectPath(), parent())) {
        error_ = QStringLiteral("cannot register %1").arg(scripting::objectPath());
        return false;
    }
    // Without queueing or replacement: a name held by someone else stays theirs.
    const auto reply = connection_.interface()->registerService(
        scripting::serviceName(), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        error_ = QStringLiteral("the bus name %1 is taken").arg(scripting::serviceName());
        connection_.unregisterObject(scripting::objectPath());
        return false;
    }
    return true;
}

bool ScriptingAdaptor::accept(const QDBusMessage& message, const char* signature) {
    // Qt would also call a slot with the leading arguments of a longer message; a call is taken only
    // as the interface describes it.
    if (message.signature() != QLatin1String(signature)) {
        refuse(message, QDBusError::errorString(QDBusError::InvalidArgs),
               QStringLiteral("%1 takes arguments of the signature \"%2\", not \"%3\"")
                   .arg(message.member(), QLatin1String(signature), message.signature()));
        return false;
    }
    return callerAllowed(message);
}

bool ScriptingAdaptor::callerAllowed(const QDBusMessage& message) {
    // The session bus is the user's own; a bus opened up to others still never reaches the queue.
    const auto uid = connection_.interface()->serviceUid(message.service());
    if (uid.isValid() && uid.value() == ::geteuid())
        return true;
    refuse(message, QDBusError::errorString(QDBusError::AccessDenied),
           QStringLiteral("Dorvane answers only its own user"));
    return false;
}

void ScriptingAdaptor::refuse(const QDBusMessage& message, const QString& name, const QString& text) {
    message.setDelayedReply(true); // the error below is the reply
    connection_.send(message.createErrorReply(name, text));
}

template <typename Work> auto ScriptingAdaptor::answer(const QDBusMessage& message, Work work) {
    decltype(work()) result{};
    if (!guarded("a script's call", [&] { result = work(); }))
        refuse(message, QDBusError::errorString(QDBusError::Failed),
               QStringLiteral("Dorvane could not carry out %1").arg(message.member()));
    return result;
}

QString ScriptingAdaptor::AddReminder(const QString& text, const QDBusVariant& due,
                                      const QVariantMap& options, const QDBusMessage& message) {
    return answer(message, [&] { return addReminder(text, due, options, message); });
}

QList<QVariantMap> ScriptingAdaptor::ListReminders(const QDBusMessage& message) {
    return answer(message, [&] { return listReminders(message); });
}

void ScriptingAdaptor::RemoveReminder(const QString& uuid, const QDBusMessage& message) {
    answer(message, [&] {
        removeReminder(uuid, message);
        return true;
    });
}

QString ScriptingAdaptor::addReminder(const QString& text, const QDBusVariant& due,
                                      const QVariantMap& options, const QDBusMessage& message) {
    if (!accept(message, "sva{sv}"))
        return {};
    app::ScriptedDue when;
    const QVariant dueValue = due.variant();
    switch (dueValue.metaType().id()) {
    case QMetaType::QString:
        when = dueValue.toString().toStdString();
        break;
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        when = dueValue.toDouble();
        break;
    default:
        refuse(message, QDBusError::errorString(QDBusError::InvalidArgs),
               QStringLiteral("the due date must be a string (ISO 8601) or a number (seconds since the "
                              "Unix epoch), not %1")
                   .arg(QLatin1String(dueValue.typeName() ? dueValue.typeName() : "nothing")));
        return {};
    }
    QString why;
    const auto dict = toDictionary(options, 0, why);
    if (!dict) {
        refuse(message, QDBusError::errorString(QDBusError::InvalidArgs), why);
        return {};
    }
    auto result = controller_.addReminder(text.toStdString(), when, *dict);
    if (const auto* error = std::get_if<app::ScriptError>(&result)) {
        refuse(message, errorName(error->kind), QString::fromStdString(error->message));
        return {};
    }
    return QString::fromStdString(std::get<std::string>(result));
}

QList<QVariantMap> ScriptingAdaptor::listReminders(const QDBusMessage& message) {
    if (!accept(message, ""))
        return {};
    QList<QVariantMap> list;
    for (const app::ScriptedReminder& r : controller_.listReminders())
        list.append(QVariantMap{{QStringLiteral("uuid"), QString::fromStdString(r.uuid)},
                                {QStringLiteral("text"), QString::fromStdString(r.text)},
                                {QStringLiteral("due"), QString::fromStdString(r.due)},
                                {QStringLiteral("dueSeconds"), r.dueSeconds},
                                {QStringLiteral("repeat"), QString::fromStdString(r.repeat)},
                                {QStringLiteral("fired"), r.fired}});
    return list;
}

void ScriptingAdaptor::removeReminder(const QString& uuid, const QDBusMessage& message) {
    if (!accept(message, "s"))
        return;
    if (const auto error = controller_.removeReminder(uuid.toStdString()))
        refuse(message, errorName(error->kind), QString::fromStdString(error->message));
}

void ScriptingAdaptor::ShowMenu(const QDBusMessage& message) {
    if (!accept(message, ""))
        return;
    if (!showMenu_) {
        refuse(message, QDBusError::errorString(QDBusError::Failed),
               QStringLiteral("Dorvane has no menu yet"));
        return;
    }
    // After the reply: the caller is not kept waiting while the menu opens.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (showMenu_)
                showMenu_();
        },
        Qt::QueuedConnection);
}

} // namespace platform
