/*
 * Declares the two halves of the menu's D-Bus side: an adaptor whose slots Qt D-Bus exports, and
 * an abstract interface that does the work behind them. A method call enters at a slot, passes a
 * signature check and goes on to DBusMenuCalls, whose result decides between a reply and an error.
 * The adaptor holds both its parent and the calls object by reference, so both must outlive it.
 */
#pragma once

#include "platform/qt/tray/DBusMenuTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QList>
#include <QStringList>

namespace platform {

// What the menu's com.canonical.dbusmenu calls come to, in Qt types only (the adaptor's moc never
// reads the core). Each answers or refuses: unknown rows are refused, never looked up blindly.
class DBusMenuCalls {
public:
    virtual ~DBusMenuCalls() = default;
    // An empty result means the call is answered from the output parameters; a DBusCallError in it
    // refuses the call.
    virtual DBusCallResult getLayout(int parentId, int depth, const QStringList& names, uint& revision,
                                     DBusMenuLayoutItem& layout) = 0;
    virtual DBusCallResult getGroupProperties(const QList<int>& ids, const QStringList& names,
                                              DBusMenuItemPropertiesList& rows) = 0;
    virtual DBusCallResult getProperty(int id, const QString& name, QDBusVariant& value) = 0;
    virtual DBusCallResult event(int id, const QString& eventId) = 0;
    // A group call can succeed in part: the ids of unknown rows go into idErrors while the others
    // are still handled.
    virtual DBusCallResult eventGroup(const DBusMenuEventList& events, QList<int>& idErrors) = 0;
    virtual DBusCallResult aboutToShow(int id, bool& needUpdate) = 0;
    virtual DBusCallResult aboutToShowGroup(const QList<int>& ids, QList<int>& updatesNeeded,
                                            QList<int>& idErrors) = 0;
};

// com.canonical.dbusmenu with typed slots: Qt D-Bus checks every call's signature before it reaches
// them, and writes the introspection.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The parent owns the adaptor as a QObject and is also the context that signature checks and
    // replies go through.
    DBusMenuAdaptor(DBusCallObject* parent, DBusMenuCalls& calls);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // Qt D-Bus sends the return value first and then each non-const reference parameter, so the
    // reply here is the revision followed by the layout. Changing a parameter's type or order
    // changes the wire format.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   platform::DBusMenuLayoutItem& layout);
    QList<platform::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<platform::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    // DBusMenuExporter builds its signal messages by name instead of emitting these, so a change
    // here must be repeated in the arguments it sends.
    void ItemsPropertiesUpdated(const QList<platform::DBusMenuItemProperties>& updatedProps,
                                const QList<platform::DBusMenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    bool accept(const char* signature);

    DBusCallObject& context_;
    DBusMenuCalls& calls_;
};

} // namespace platform
