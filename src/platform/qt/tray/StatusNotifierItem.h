#pragma once

#include "platform/qt/tray/DBusMenuExporter.h"

#include <QDBusConnection>
#include <QIcon>
#include <QString>
#include <memory>

class QDBusServiceWatcher;

namespace platform {

// Not a Q_OBJECT (its menu's header reads the core): the tray icon as an org.kde.StatusNotifierItem at
// /StatusNotifierItem on a name of its own, with its menu exported beside it at /MenuBar. It registers
// with org.kde.StatusNotifierWatcher, and again whenever a watcher comes (a restarted panel).
class StatusNotifierItem : public MainThreadDBusObject {
public:
    static const QString kPath;
    static const QString kInterface;

    explicit StatusNotifierItem(QDBusConnection bus);
    ~StatusNotifierItem() override;

    // Exports both objects, takes the name and registers with the watcher; false (and nothing left
    // behind) when the bus refused any of it.
    bool start();
    const QString& serviceName() const { return serviceName_; }
    DBusMenuExporter& menu() { return menu_; }

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& title);

    // The icon as StatusNotifierItem carries it: 16, 22, 32 and 48 px, ARGB32 in network byte order.
    static SniPixmapList pixmaps(const QIcon& icon);

private:
    void handle(const QDBusMessage& call) override;
    void registerWithWatcher();
    void stop();
    void emitSignal(const char* name);
    QVariantMap properties() const;

    QDBusConnection bus_;
    QString serviceName_;
    DBusMenuExporter menu_;
    SniPixmapList icon_;
    QString toolTip_;
    bool exported_ = false;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

} // namespace platform
