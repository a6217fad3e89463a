/*
 * Writes and reads the menu and tray structures in D-Bus form and holds two helpers for slots that
 * answer calls. Each operator pair streams the same fields in the same order, so that order is the
 * wire signature and both halves have to change together. registerStatusNotifierTypes() has to run
 * before Qt D-Bus meets one of these types, nested children included. A slot can check its call
 * with acceptSignature() and run its work through answerCall(), which sends a refusal back as an
 * error reply.
 */
#include "platform/qt/tray/DBusMenuTypes.h"

#include "platform/qt/system/EntryGuard.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace platform {

// The array holds variants rather than rows because a D-Bus signature cannot refer to itself;
// putting a child in its variant runs this operator again, one level down.
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayoutItem& item) {
    out.beginStructure();
    out << item.id << item.properties;
    // The element type is named up front, so a row without children still goes out as an empty av.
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
    // The target may already hold rows; without this the children read would be added to them.
    item.children.clear();
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        // The variant holds a structure still in marshalled form; the cast reads it with this same
        // operator, down to rows without children.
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

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuEvent& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

// A direct C++ call has no message to compare and passes. After false the error reply is already
// sent, so the slot must just return.
bool acceptSignature(QDBusContext& call, const char* signature) {
    if (!call.calledFromDBus() || call.message().signature() == QLatin1String(signature))
        return true;
    call.sendErrorReply(
        QDBusError::InvalidArgs,
        QStringLiteral("%1 takes arguments of the signature \"%2\", not \"%3\"")
            .arg(call.message().member(), QLatin1String(signature), call.message().signature()));
    return false;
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
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<QList<QStringList>>(); // a row's "shortcut", aas
        return true;
    }();
    (void)registered;
}

void answerCall(QDBusContext& call, const std::function<DBusCallResult()>& work) {
    DBusCallResult result;
    // When guarded() returns false the work did not finish, and a general failure takes the place
    // of its answer.
    if (!guarded("a D-Bus call", [&] { result = work(); }))
        result = DBusCallError{QDBusError::errorString(QDBusError::Failed),
                               QStringLiteral("Dorvane could not answer %1").arg(call.message().member())};
    // An empty result means nothing to refuse, and outside a D-Bus call there is no one to reply
    // to.
    if (result && call.calledFromDBus())
        call.sendErrorReply(result->name, result->message);
}

} // namespace platform
