#include "platform/qt/tray/TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSystemTrayIcon>

namespace platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

bool watcherHasHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

TrayPath chooseTrayPath(const TrayState& state) {
    if (state.sniHostRegistered)
        return TrayPath::statusNotifier;
    // Checked only after the host: Qt itself prefers a StatusNotifierItem host when one is there.
    if (state.xembedAvailable)
        return TrayPath::xembed;
    return state.waitedLongEnough ? TrayPath::window : TrayPath::wait;
}

TrayProbe desktopTrayProbe() {
    return {watcherHasHost, [] { return QSystemTrayIcon::isSystemTrayAvailable(); }};
}

SniHostWatch::SniHostWatch(std::function<void()> onHostRegistered, QObject* parent)
    : QObject(parent), onHostRegistered_(std::move(onHostRegistered)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
}

void SniHostWatch::hostRegistered() {
    if (onHostRegistered_)
        onHostRegistered_();
}

} // namespace platform
