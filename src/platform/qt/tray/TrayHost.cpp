#include "platform/qt/tray/TrayHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

namespace platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A watcher that does not answer within this long is asked again at the next look, never waited for.
constexpr int kCallTimeoutMs = 2000;
// A watcher without a host is asked again this often, in case its signal went before we listened.
constexpr qint64 kAskAgainMs = 5000;

// What the session bus says about the StatusNotifierWatcher, learnt by asynchronous calls and by the
// bus's NameOwnerChanged: a stuck watcher or bus can slow the icon, never freeze the interface.
class WatcherState : public QObject {
    Q_OBJECT
public:
    WatcherState() : bus_(QDBusConnection::sessionBus()) {
        if (!bus_.isConnected()) {
            watcher_ = Watcher::absent; // no bus, no StatusNotifierItem host either
            return;
        }
        auto* names =
            new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    ++generation_; // answers asked of the old owner no longer count
                    pending_ = false;
                    hostRegistered_ = false;
                    hostAnswered_ = false;
                    watcher_ = newOwner.isEmpty() ? Watcher::absent : Watcher::present;
                    if (watcher_ == Watcher::present)
                        askForHost();
                    changed();
                });
        bus_.connect(kWatcherService, kWatcherPath, kWatcherService,
                     QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostAnnounced()));
        askForOwner();
    }

    bool hostRegistered() {
        // The watcher's own signal may have gone before we listened: ask again, without waiting.
        if (watcher_ == Watcher::present && !hostRegistered_ && !pending_ &&
            (!lastAsked_.isValid() || lastAsked_.hasExpired(kAskAgainMs)))
            askForHost();
        return hostRegistered_;
    }
    bool noWatcher() const { return watcher_ == Watcher::absent; }
    bool undecided() const {
        return watcher_ == Watcher::unknown ||
               (watcher_ == Watcher::present && !hostAnswered_ && !hostRegistered_);
    }
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private slots:
    void hostAnnounced() {
        hostRegistered_ = true;
        watcher_ = Watcher::present;
        changed();
    }

private:
    enum class Watcher { unknown, absent, present };

    void changed() {
        if (onChange_)
            onChange_();
    }

    // settled runs after every answer, error or time-out included.
    template <typename Reply, typename Handle>
    void ask(QDBusMessage call, Handle handle, std::function<void()> settled = {}) {
        pending_ = true;
        auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, handle, settled, generation = generation_](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    if (generation != generation_)
                        return;
                    pending_ = false;
                    QDBusPendingReply<Reply> reply = *w;
                    if (!reply.isError())
                        handle(reply.value());
                    if (settled)
                        settled();
                });
    }

    void askForOwner() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        call << kWatcherService;
        ask<bool>(
            call,
            [this](bool owned) {
                if (watcher_ != Watcher::unknown)
                    return; // NameOwnerChanged came first and is newer
                watcher_ = owned ? Watcher::present : Watcher::absent;
                if (owned)
                    askForHost();
                changed();
            },
            [this] {
                if (watcher_ != Watcher::unknown)
                    return;
                watcher_ = Watcher::absent; // a bus that cannot say has no watcher to offer
                changed();
            });
    }

    void askForHost() {
        lastAsked_.start();
        QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        ask<QDBusVariant>(
            call,
            [this](const QDBusVariant& value) {
                if (hostRegistered_ || !value.variant().toBool())
                    return;
                hostRegistered_ = true;
                changed();
            },
            [this] {
                if (std::exchange(hostAnswered_, true))
                    return;
                changed();
            });
    }

    QDBusConnection bus_;
    Watcher watcher_ = Watcher::unknown;
    bool hostRegistered_ = false;
    bool hostAnswered_ = false; // the first question of the present watcher was answered
    bool pending_ = false;
    unsigned generation_ = 0;
    QElapsedTimer lastAsked_;
    std::function<void()> onChange_;
};

// An XEmbed tray owns the _NET_SYSTEM_TRAY_S<screen> selection: one round trip to the X server, asked
// directly, because Qt's own check would first ask the session bus and wait for it.
bool xembedTrayOwned() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    const QByteArray name = "_NET_SYSTEM_TRAY_S0"; // the first screen, where panels put their trays
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    if (atom == nullptr)
        return false;
    bool owned = false;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
        free(owner);
    }
    free(atom);
    return owned;
}

} // namespace

TrayPath chooseTrayPath(const TrayState& state) {
    if (state.sniHostRegistered)
        return TrayPath::statusNotifier;
    // Checked only after the host: Qt itself prefers a StatusNotifierItem host when one is there, and
    // panels such as xfce4-panel offer both, so the watcher's answer is awaited (it times out).
    if (state.xembedAvailable && !state.sniUndecided)
        return TrayPath::xembed;
    return state.waitedLongEnough || state.noWatcher ? TrayPath::window : TrayPath::wait;
}

TrayProbe desktopTrayProbe() {
    auto watcher = std::make_shared<WatcherState>();
    return {[watcher] { return watcher->hostRegistered(); }, xembedTrayOwned,
            [watcher] { return watcher->noWatcher(); },
            [watcher](std::function<void()> onChange) { watcher->setOnChange(std::move(onChange)); },
            [watcher] { return watcher->undecided(); }};
}

} // namespace platform

#include "TrayHost.moc"
