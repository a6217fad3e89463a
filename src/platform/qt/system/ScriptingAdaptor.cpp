#include "platform/qt/system/ScriptingAdaptor.h"

#include "app/ScriptingController.h"
#include "app/ScriptingTimes.h"
#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/system/ScriptingBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace platform {

namespace {

// Containers deeper than this are no option Dorvane knows; they are refused before they are read.
constexpr int kMaxDepth = 4;
// A bus's answer about a caller that never comes must not hold its calls for ever.
constexpr int kWhoseTimeoutMs = 25000;
// How long one slice of calls may hold the event loop.
constexpr qint64 kSliceNanoseconds = 4'000'000;
// Callers remembered; past this the list starts again (unique names are never reused, so a forgotten
// caller is only asked again).
constexpr qsizetype kMaxCallers = 1024;

// The interface as resources/dbus/org.dorvane.Dorvane.Reminders.xml documents it (a test holds the two
// together).
constexpr const char* kInterfaceXml = R"(  <interface name="org.dorvane.Dorvane.Reminders">
    <method name="AddReminder">
      <arg name="text" type="s" direction="in"/>
      <arg name="due" type="v" direction="in"/>
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="uuid" type="s" direction="out"/>
    </method>
    <method name="EditReminder">
      <arg name="uuid" type="s" direction="in"/>
      <arg name="changes" type="a{sv}" direction="in"/>
    </method>
    <method name="ListReminders">
      <arg name="reminders" type="aa{sv}" direction="out"/>
    </method>
    <method name="RemoveReminder">
      <arg name="uuid" type="s" direction="in"/>
    </method>
    <method name="ShowMenu"/>
    <signal name="ReminderFired">
      <arg name="uuid" type="s"/>
      <arg name="text" type="s"/>
    </signal>
  </interface>
)";

QString invalidArgs() {
    return QDBusError::errorString(QDBusError::InvalidArgs);
}

// What is left of a call's allowance of text.
struct Budget {
    qsizetype left = ScriptingAdaptor::kMaxCallBytes;

    // False once the call carries more than its allowance. UTF-8 takes at least a byte per UTF-16 unit,
    // so a long text is refused before it is measured.
    bool take(const QString& text) {
        if (text.size() > left) {
            left = -1;
            return false;
        }
        qsizetype bytes = 0;
        for (const QChar c : text)
            bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
        left -= bytes;
        return left >= 0;
    }
    bool exceeded() const { return left < 0; }
};

QString tooLarge() {
    return qtr("the call carries more than %1 bytes of text; Dorvane takes no more in one call")
        .arg(ScriptingAdaptor::kMaxCallBytes);
}

std::optional<plist::Value> toValue(const QVariant& value, int depth, Budget& budget, QString& why);

// A dictionary of variants, read entry by entry so that its size is checked as it goes.
std::optional<plist::Dictionary> readDictionary(const QDBusArgument& argument, int depth, Budget& budget,
                                                QString& why) {
    if (depth > kMaxDepth) {
        why = qtr("options are nested too deeply");
        return std::nullopt;
    }
    if (argument.currentSignature() != QLatin1String("a{sv}")) {
        why = qtr("options must be a dictionary of variants (a{sv})");
        return std::nullopt;
    }
    plist::Dictionary dict;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant value;
        argument.beginMapEntry();
        argument >> key >> value;
        argument.endMapEntry();
        if (!budget.take(key)) {
            why = tooLarge();
            return std::nullopt;
        }
        auto v = toValue(value.variant(), depth + 1, budget, why);
        if (!v) {
            if (why.isEmpty())
                why = qtr("the option %1 has a type Dorvane does not take")
                          .arg(QString::fromStdString(app::quotedInput(key.toStdString())));
            return std::nullopt;
        }
        dict.set(key.toStdString(), std::move(*v));
    }
    argument.endMap();
    return dict;
}

std::optional<plist::Value> toValue(const QVariant& value, int depth, Budget& budget, QString& why) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return plist::Value(value.toBool());
    case QMetaType::QString: {
        const QString text = value.toString();
        if (!budget.take(text)) {
            why = tooLarge();
            return std::nullopt;
        }
        return plist::Value(text.toStdString());
    }
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return plist::Value(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::Double:
        return plist::Value(value.toDouble());
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return depth >= kMaxDepth ? std::nullopt
                                  : toValue(value.value<QDBusVariant>().variant(), depth + 1, budget, why);
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("a{sv}"))
            return std::nullopt; // only dictionaries of variants are options
        auto dict = readDictionary(argument, depth, budget, why);
        return dict ? std::optional<plist::Value>(plist::Value(std::move(*dict))) : std::nullopt;
    }
    return std::nullopt;
}

QString errorName(app::ScriptError::Kind kind) {
    switch (kind) {
    case app::ScriptError::Kind::invalidArgs:
        return invalidArgs();
    case app::ScriptError::Kind::notFound:
        return scripting::noSuchReminderError();
    case app::ScriptError::Kind::failed:
        break;
    }
    return QDBusError::errorString(QDBusError::Failed);
}

struct Method {
    const char* name;
    const char* signature;
};
constexpr Method kMethods[] = {{"AddReminder", "sva{sv}"},
                               {"EditReminder", "sa{sv}"},
                               {"ListReminders", ""},
                               {"RemoveReminder", "s"},
                               {"ShowMenu", ""}};

const Method* methodNamed(const QString& member) {
    for (const Method& m : kMethods)
        if (member == QLatin1String(m.name))
            return &m;
    return nullptr;
}

// libdbus stops reading a connection while the messages it has handed out hold more than a limit
// (63 MB unless told), and reads again when the last of them is freed: on our main thread, whose
// toggle of the connection's socket notifier Qt cannot apply from there, so the connection never reads
// again. A limit no sender reaches keeps it from stopping; the bus bounds what it queues for us.
void neverStopReading(QDBusConnection& connection) {
    using SetMaxReceivedSize = void (*)(void*, long);
    static const auto set =
        reinterpret_cast<SetMaxReceivedSize>(::dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
    if (set && connection.internalPointer())
        set(connection.internalPointer(), LONG_MAX / 4);
}

} // namespace

ScriptingAdaptor::ScriptingAdaptor(QObject* parent, app::ScriptingController& controller,
                                   QDBusConnection connection)
    : QDBusVirtualObject(parent), controller_(controller), connection_(std::move(connection)) {
    qDBusRegisterMetaType<QList<QVariantMap>>();
    slice_.setSingleShot(true);
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, [this] { workSlice(); });
    controller_.setFiredHandler([this](const std::string& uuid, const std::string& text) {
        QDBusMessage signal = QDBusMessage::createSignal(scripting::objectPath(), scripting::interfaceName(),
                                                         QStringLiteral("ReminderFired"));
        signal << QString::fromStdString(uuid) << QString::fromStdString(text);
        connection_.send(signal);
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
    neverStopReading(connection_);
    if (!connection_.registerVirtualObject(scripting::objectPath(), this, QDBusConnection::SingleNode)) {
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

QString ScriptingAdaptor::introspect(const QString&) const {
    return QString::fromLatin1(kInterfaceXml);
}

bool ScriptingAdaptor::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString interface = message.interface();
    if (interface != scripting::interfaceName() && !(interface.isEmpty() && methodNamed(message.member())))
        return false; // introspection and the standard interfaces are Qt's and libdbus's
    const QString sender = message.service();
    if (sender.isEmpty() || sender == connection_.baseService()) {
        serve(message);
        return true;
    }
    if (const auto known = callers_.constFind(sender); known != callers_.constEnd()) {
        if (known->allowed)
            serve(message);
        else
            refuse(message, QDBusError::errorString(QDBusError::AccessDenied),
                   qtr("Dorvane answers only its own user"));
        return true;
    }
    auto waiting = waiting_.find(sender);
    if (waiting != waiting_.end()) {
        waiting->append(message);
        return true;
    }
    waiting_.insert(sender, {message});
    askWhose(sender);
    return true;
}

void ScriptingAdaptor::askWhose(const QString& sender) {
    // The bus daemon knows each connection's user from its credentials; asked without waiting.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask << sender;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(ask, kWhoseTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        guarded("a script caller's user", [&] {
            const QDBusPendingReply<uint> reply = *w;
            whoseKnown(sender, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
        });
    });
}

void ScriptingAdaptor::whoseKnown(const QString& sender, std::optional<uint> uid) {
    const QList<QDBusMessage> calls = waiting_.take(sender);
    // The session bus is the user's own; a bus opened up to others still never reaches the queue.
    const bool allowed = uid && *uid == ::geteuid();
    if (uid) {
        if (callers_.size() >= kMaxCallers)
            callers_.clear();
        callers_.insert(sender, Caller{allowed});
    }
    for (const QDBusMessage& call : calls) {
        if (allowed)
            serve(call);
        else
            refuse(call, QDBusError::errorString(QDBusError::AccessDenied),
                   qtr("Dorvane answers only its own user"));
    }
}

void ScriptingAdaptor::serve(const QDBusMessage& message) {
    // Opening the menu reads nothing of the queue, so it need not wait behind the calls that change it.
    if (message.member() == QLatin1String("ShowMenu")) {
        carryOut(message);
        return;
    }
    work_.push_back(message);
    if (!slice_.isActive())
        slice_.start();
}

void ScriptingAdaptor::workSlice() {
    QElapsedTimer slice;
    slice.start();
    while (!work_.empty()) {
        const QDBusMessage message = work_.front(); // shared, not copied
        work_.pop_front();
        carryOut(message);
        if (slice.nsecsElapsed() > kSliceNanoseconds)
            break;
    }
    if (!work_.empty())
        slice_.start();
}

void ScriptingAdaptor::carryOut(const QDBusMessage& message) {
    if (!guarded("a script's call", [&] { dispatch(message); }))
        refuse(message, QDBusError::errorString(QDBusError::Failed),
               // TRANSLATORS: a script's error; %1 is the method the script called.
               qtr("Dorvane could not carry out %1").arg(message.member()));
}

void ScriptingAdaptor::dispatch(const QDBusMessage& message) {
    const Method* method = methodNamed(message.member());
    if (!method) {
        refuse(message, QDBusError::errorString(QDBusError::UnknownMethod),
               // TRANSLATORS: a script's error; %1 is the D-Bus interface, %2 the method the script called.
               qtr("%1 has no method %2").arg(scripting::interfaceName(), message.member().left(80)));
        return;
    }
    if (message.signature() != QLatin1String(method->signature)) {
        refuse(message, invalidArgs(),
               // TRANSLATORS: a script's error; %1 is a method, %2 and %3 D-Bus type signatures.
               qtr("%1 takes arguments of the signature \"%2\", not \"%3\"")
                   .arg(message.member(), QLatin1String(method->signature), message.signature().left(80)));
        return;
    }
    const QString name = message.member();
    if (name == QLatin1String("AddReminder"))
        addReminder(message);
    else if (name == QLatin1String("EditReminder"))
        editReminder(message);
    else if (name == QLatin1String("ListReminders"))
        listReminders(message);
    else if (name == QLatin1String("RemoveReminder"))
        removeReminder(message);
    else
        showMenu(message);
}

void ScriptingAdaptor::addReminder(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    Budget budget;
    const QString text = arguments.value(0).toString();
    if (!budget.take(text)) {
        refuse(message, invalidArgs(), tooLarge());
        return;
    }
    app::ScriptedDue when;
    const QVariant dueValue = arguments.value(1).value<QDBusVariant>().variant();
    switch (dueValue.metaType().id()) {
    case QMetaType::QString: {
        const QString due = dueValue.toString();
        if (!budget.take(due)) {
            refuse(message, invalidArgs(), tooLarge());
            return;
        }
        when = due.toStdString();
        break;
    }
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
        refuse(message, invalidArgs(),
               // TRANSLATORS: a script's error; %1 is the D-Bus type the script sent.
               qtr("the due date must be a string (ISO 8601) or a number (seconds since the "
                   "Unix epoch), not %1")
                   .arg(QLatin1String(dueValue.typeName() ? dueValue.typeName() : "nothing")));
        return;
    }
    QString why;
    const auto options = readDictionary(arguments.value(2).value<QDBusArgument>(), 0, budget, why);
    if (!options) {
        refuse(message, invalidArgs(), why);
        return;
    }
    auto result = controller_.addReminder(text.toStdString(), when, *options);
    if (const auto* error = std::get_if<app::ScriptError>(&result)) {
        refuse(message, errorName(error->kind), QString::fromStdString(error->message));
        return;
    }
    reply(message, {QString::fromStdString(std::get<std::string>(result))});
}

void ScriptingAdaptor::editReminder(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    Budget budget;
    const QString uuid = arguments.value(0).toString();
    QString why;
    std::optional<plist::Dictionary> changes;
    if (budget.take(uuid))
        changes = readDictionary(arguments.value(1).value<QDBusArgument>(), 0, budget, why);
    else
        why = tooLarge();
    if (!changes) {
        refuse(message, invalidArgs(), why);
        return;
    }
    if (const auto error = controller_.editReminder(uuid.toStdString(), *changes)) {
        refuse(message, errorName(error->kind), QString::fromStdString(error->message));
        return;
    }
    reply(message);
}

void ScriptingAdaptor::listReminders(const QDBusMessage& message) {
    QList<QVariantMap> list;
    for (const app::ScriptedReminder& r : controller_.listReminders())
        list.append(QVariantMap{{QStringLiteral("uuid"), QString::fromStdString(r.uuid)},
                                {QStringLiteral("text"), QString::fromStdString(r.text)},
                                {QStringLiteral("due"), QString::fromStdString(r.due)},
                                {QStringLiteral("dueSeconds"), r.dueSeconds},
                                {QStringLiteral("repeat"), QString::fromStdString(r.repeat)},
                                {QStringLiteral("fired"), r.fired}});
    reply(message, {QVariant::fromValue(list)});
}

void ScriptingAdaptor::removeReminder(const QDBusMessage& message) {
    Budget budget;
    const QString uuid = message.arguments().value(0).toString();
    if (!budget.take(uuid)) {
        refuse(message, invalidArgs(), tooLarge());
        return;
    }
    if (const auto error = controller_.removeReminder(uuid.toStdString())) {
        refuse(message, errorName(error->kind), QString::fromStdString(error->message));
        return;
    }
    reply(message);
}

void ScriptingAdaptor::showMenu(const QDBusMessage& message) {
    if (!showMenu_) {
        refuse(message, QDBusError::errorString(QDBusError::Failed), qtr("Dorvane has no menu yet"));
        return;
    }
    reply(message);
    // After the reply: the caller is not kept waiting while the menu opens.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (showMenu_)
                guarded("the menu of a script", showMenu_);
        },
        Qt::QueuedConnection);
}

void ScriptingAdaptor::reply(const QDBusMessage& message, const QVariantList& arguments) {
    connection_.send(message.createReply(arguments));
}

void ScriptingAdaptor::refuse(const QDBusMessage& message, const QString& name, const QString& text) {
    connection_.send(message.createErrorReply(name, text));
}

} // namespace platform
