#include "platform/qt/tray/DBusMenuTypes.h"

#include "platform/qt/system/EntryGuard.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaObject>
#include <QThread>

namespace platform {

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayoutItem& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuLayoutItem& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    item.children.clear();
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        item.children.append(qdbus_cast<DBusMenuLayoutItem>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemKeys& item) {
    out.beginStructure();
    out << item.id << item.names;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemKeys& item) {
    in.beginStructure();
    in >> item.id >> item.names;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.icon << tip.title << tip.description;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.icon >> tip.title >> tip.description;
    in.endStructure();
    return in;
}

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

QDBusMessage answerIntrospection(const QDBusMessage& call, const QString& interfaces) {
    return call.createReply(
        QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                       "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
        interfaces +
        QStringLiteral("  <interface name=\"org.freedesktop.DBus.Properties\">\n"
                       "    <method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" "
                       "direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>\n"
                       "    <method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" "
                       "direction=\"out\"/></method>\n  </interface>\n"
                       "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                       "    <method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method>\n"
                       "  </interface>\n</node>\n"));
}

QDBusMessage answerPropertiesCall(const QDBusMessage& call, const QString& interface,
                                  const QVariantMap& properties) {
    const QVariantList args = call.arguments();
    bool ours = !args.isEmpty() && (args[0].toString() == interface || args[0].toString().isEmpty());
    if (ours && call.member() == QStringLiteral("GetAll") && args.size() == 1)
        return call.createReply(properties);
    if (ours && call.member() == QStringLiteral("Get") && args.size() == 2 &&
        properties.contains(args[1].toString()))
        return call.createReply(QVariant::fromValue(QDBusVariant(properties.value(args[1].toString()))));
    if (call.member() == QStringLiteral("Set"))
        return call.createErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("read-only property"));
    return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property"));
}

void registerStatusNotifierTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<QList<QStringList>>(); // a row's "shortcut", aas
        return true;
    }();
    (void)registered;
}

QString MainThreadDBusObject::introspect(const QString& /*path*/) const {
    return QString::fromLatin1(introspection_);
}

bool MainThreadDBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // The caller is answered even when the work fails, so it does not wait out its time-out.
    auto answer = [this, message, connection] {
        if (!guarded("a D-Bus call", [this, &message] { handle(message); }) && message.isReplyRequired())
            QDBusConnection(connection)
                .send(message.createErrorReply(
                    QDBusError::Failed, QStringLiteral("Dorvane could not answer %1").arg(message.member())));
    };
    if (QThread::currentThread() != thread())
        QMetaObject::invokeMethod(this, answer, Qt::QueuedConnection);
    else
        answer();
    return true;
}

} // namespace platform
