#pragma once

#include "platform/qt/tray/DBusMenuExporter.h"
#include "platform/qt/tray/StatusNotifierAdaptor.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace platform {

// The tray icon as an org.kde.StatusNotifierItem at /StatusNotifierItem on a name of its own, with its
// menu exported beside it at /MenuBar. It registers with org.kde.StatusNotifierWatcher, and again
// whenever a watcher comes (a restarted panel).
class StatusNotifierItem : public StatusNotifierCalls {
public:
    static const QString kPath;
    static const QString kInterface;

    explicit StatusNotifierItem(QDBusConnection bus);
    ~StatusNotifierItem() override;

    // Exports both objects, takes the name and registers with the watcher; false (and nothing left
    // behind) when the bus refused any of it.
    bool start();
    // Off the bus and no longer registering with watchers that come; the object itself may still be
    // on the stack, so it is destroyed later.
    void withdraw() { stop(); }
    const QString& serviceName() const { return serviceName_; }
    DBusMenuExporter& menu() { return menu_; }

    void setIcon(const QIcon& icon);
    void setAttentionIcon(const QIcon& icon);
    // NeedsAttention while alerts wait for the user, Active otherwise.
    void setNeedsAttention(bool needed);
    // title: the tool tip's heading; text: its lines below.
    void setToolTip(const QString& title, const QString& text);
    // Activate and ContextMenu both open the menu there (0, 0: wherever the pointer is).
    void setMenuRequestHandler(std::function<void(int x, int y)> handler);

    // The icon as StatusNotifierItem carries it: 16, 22, 32 and 48 px, ARGB32 in network byte order.
    static SniPixmapList pixmaps(const QIcon& icon);

    QString status() const override;
    SniPixmapList iconPixmap() const override { return icon_; }
    SniPixmapList attentionIconPixmap() const override { return attentionIcon_; }
    SniToolTip toolTip() const override;
    void activate(int x, int y) override;
    void contextMenu(int x, int y) override;

private:
    void registerWithWatcher();
    void stop();

    QDBusConnection bus_;
    QString serviceName_;
    DBusMenuExporter menu_;
    DBusCallObject object_;
    StatusNotifierAdaptor* adaptor_;
    SniPixmapList icon_;
    SniPixmapList attentionIcon_;
    bool needsAttention_ = false;
    QString toolTipTitle_;
    QString toolTipText_;
    std::function<void(int, int)> menuRequested_;
    bool exported_ = false;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

} // namespace platform
