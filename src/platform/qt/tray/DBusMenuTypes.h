#pragma once

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace platform {

// The structures com.canonical.dbusmenu and org.kde.StatusNotifierItem put on the bus, with their
// marshalling; registerStatusNotifierTypes() makes them known to Qt D-Bus once.

// One row of a layout, (ia{sv}av): the children travel as variants holding the same structure.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// A row's properties in ItemsPropertiesUpdated and GetGroupProperties, (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

// The properties a row lost, (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// One image, (iiay): width, height, ARGB32 pixels in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SniPixmapList = QList<SniPixmap>;

// One event of EventGroup, (isvu): row, event id, its data, the host's timestamp.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

// (sa(iiay)ss): icon name, icon, title, description.
struct SniToolTip {
    QString iconName;
    SniPixmapList icon;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuEvent& event);

void registerStatusNotifierTypes();

// The object an adaptor is on: Qt D-Bus gives the call being delivered to it (not to the adaptor), so
// the adaptor's slots can refuse a call with an error of their own.
class DBusCallObject : public QObject, public QDBusContext {
    Q_OBJECT
};

// Qt would also call a slot with the leading arguments of a longer message: a call is taken only as the
// interface describes it. False (an InvalidArgs reply sent) for a call of another signature.
bool acceptSignature(QDBusContext& call, const char* signature);

// A refused call: a D-Bus error name and its message.
struct DBusCallError {
    QString name;
    QString message;
};
using DBusCallResult = std::optional<DBusCallError>; // none: the call was answered

// Runs a call's work guarded: its refusal, or an exception it threw, becomes the caller's error reply,
// so nothing reaches Qt's event loop and the caller never waits out its time-out.
void answerCall(QDBusContext& call, const std::function<DBusCallResult()>& work);

} // namespace platform

Q_DECLARE_METATYPE(platform::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(platform::DBusMenuItemProperties)
Q_DECLARE_METATYPE(platform::DBusMenuItemKeys)
Q_DECLARE_METATYPE(platform::SniPixmap)
Q_DECLARE_METATYPE(platform::SniToolTip)
Q_DECLARE_METATYPE(platform::DBusMenuEvent)
