#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

void registerStatusNotifierTypes();

extern const QString kPropertiesInterface; // org.freedesktop.DBus.Properties
// The reply to Get or GetAll of org.freedesktop.DBus.Properties for read-only properties.
// The reply to org.freedesktop.DBus.Introspectable.Introspect: interfaces (XML) with the standard ones.
extern const QString kIntrospectableInterface;
QDBusMessage answerIntrospection(const QDBusMessage& call, const QString& interfaces);
QDBusMessage answerPropertiesCall(const QDBusMessage& call, const QString& interface,
                                  const QVariantMap& properties);

// A hand-marshalled object on the bus. Qt D-Bus may deliver calls on its own thread; they are answered
// on the thread the object lives on (the main thread, with the menu and the icon), in handle().
class MainThreadDBusObject : public QDBusVirtualObject {
public:
    // introspection: the object's own interfaces as introspection XML; it must outlive the object.
    explicit MainThreadDBusObject(const char* introspection) : introspection_(introspection) {}

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

protected:
    virtual void handle(const QDBusMessage& call) = 0;

private:
    const char* introspection_;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(platform::DBusMenuItemProperties)
Q_DECLARE_METATYPE(platform::DBusMenuItemKeys)
Q_DECLARE_METATYPE(platform::SniPixmap)
Q_DECLARE_METATYPE(platform::SniToolTip)
