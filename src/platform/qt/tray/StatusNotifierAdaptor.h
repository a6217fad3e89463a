#pragma once

#include "platform/qt/tray/DBusMenuTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QString>

namespace platform {

// What the item's org.kde.StatusNotifierItem properties and calls come to, in Qt types only.
class StatusNotifierCalls {
public:
    virtual ~StatusNotifierCalls() = default;
    virtual QString status() const = 0; // "Active" or "NeedsAttention"
    virtual SniPixmapList iconPixmap() const = 0;
    virtual SniPixmapList attentionIconPixmap() const = 0;
    virtual SniToolTip toolTip() const = 0;
    // The host asks for the item's menu or its main action, at screen coordinates (0, 0: unknown).
    virtual void activate(int x, int y) = 0;
    virtual void contextMenu(int x, int y) = 0;
};

// org.kde.StatusNotifierItem with typed slots and properties: Qt D-Bus checks every call's signature
// and writes the introspection. Its signals are the item's own (NewIcon, NewStatus, …).
class StatusNotifierAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ noName)
    Q_PROPERTY(QList<platform::SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(QList<platform::SniPixmap> OverlayIconPixmap READ noPixmap)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(QList<platform::SniPixmap> AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(platform::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    StatusNotifierAdaptor(DBusCallObject* parent, StatusNotifierCalls& calls, QString menuPath);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("dorvane"); }
    QString title() const { return QStringLiteral("Dorvane"); }
    QString status() const { return calls_.status(); }
    int windowId() const { return 0; }
    QString noName() const { return {}; }
    SniPixmapList noPixmap() const { return {}; }
    SniPixmapList iconPixmap() const { return calls_.iconPixmap(); }
    SniPixmapList attentionIconPixmap() const { return calls_.attentionIconPixmap(); }
    SniToolTip toolTip() const { return calls_.toolTip(); }
    // The menu is the whole interface: a host opens it on any click.
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath_); }

public Q_SLOTS:
    void Activate(int x, int y);
    void ContextMenu(int x, int y);
    // Nothing more to do: there is one action, and the menu does not scroll.
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);
    void ProvideXdgActivationToken(const QString& token);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    DBusCallObject& context_;
    StatusNotifierCalls& calls_;
    QString menuPath_;
};

} // namespace platform
