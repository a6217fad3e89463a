/*
 * Posts notifications to the session's notification server and routes its signals back to the
 * notice they belong to. Each post gets a local handle at once, while the server's own id arrives
 * later in the reply; posted_ ties the two together, with id 0 meaning no answer yet. Signals
 * carry only the server's id, so they are matched by searching posted_. An entry leaves the map on
 * withdrawal, on a failed post or when the server reports it closed.
 */
#include "platform/qt/system/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kCallTimeoutMs = 5000;

} // namespace

// Without a bus no signal is connected, and post() then reports the failure itself.
DesktopNotifications::DesktopNotifications(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected())
        return;
    // Bound to the name: Qt takes these signals only from the server that owns it.
    bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kService, QStringLiteral("ActivationToken"), this,
                 SLOT(activationToken(uint, QString)));
    bus_.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() {
    for (const auto& [handle, posted] : posted_)
        if (posted.id != 0)
            close(posted.id);
}

// Handles count up from 1, so 0 is never given out. Without a bus, onPosted runs before this
// returns, so the caller does not have the handle yet.
DesktopNotifications::Handle DesktopNotifications::post(Notice notice) {
    const Handle handle = ++next_;
    if (!bus_.isConnected()) {
        if (notice.onPosted)
            notice.onPosted(QStringLiteral("no session bus"));
        return handle;
    }
    // The protocol wants keys and labels alternating in one flat list: (open, Open) and (later,
    // Later) become open, Open, later, Later.
    QStringList actions;
    for (const auto& [key, label] : notice.actions)
        actions << key << label;
    // The urgency hint has to travel as a D-Bus byte, hence uchar rather than int; 2 is critical
    // and 1 normal.
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(notice.critical ? 2 : 1)},
                      {QStringLiteral("desktop-entry"), QStringLiteral("dorvane")}};
    // Argument order and types form the D-Bus signature, so the casts matter. The uint 0 replaces
    // no earlier notification, and the final int 0 asks that this one never expire.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The body may be read as markup: the reminder's own text must show as typed, never as tags.
    call << QStringLiteral("Dorvane") << uint(0) << QStringLiteral("dorvane") << notice.summary
         << notice.body.toHtmlEscaped() << actions << hints << int(0);
    // Moved only after the call has taken its texts from the notice, and stored before sending so
    // that the reply finds its entry.
    posted_[handle].notice = std::move(notice);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    // Captures the handle and looks it up again, since an iterator could be stale by the time the
    // reply comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handle](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        auto it = posted_.find(handle);
        if (it == posted_.end())
            return;
        // Copied because erasing the entry below destroys the stored function before it is called.
        std::function<void(const QString&)> onPosted = it->second.notice.onPosted;
        if (reply.isError() || reply.value() == 0) {
            posted_.erase(it);
            if (onPosted)
                onPosted(reply.isError() ? reply.error().name() : QStringLiteral("no notification id"));
            return;
        }
        // Withdrawn while the post was under way: only now is there an id to close. onPosted still
        // gets the empty string, as the post itself succeeded.
        if (it->second.withdrawn) {
            close(reply.value());
            posted_.erase(it);
        } else {
            it->second.id = reply.value();
        }
        if (onPosted)
            onPosted(QString());
    });
    return handle;
}

void DesktopNotifications::withdraw(Handle handle) {
    auto it = posted_.find(handle);
    if (it == posted_.end())
        return;
    if (it->second.id == 0) {
        it->second.withdrawn = true; // closed as soon as the server says which it is
        return;
    }
    close(it->second.id);
    posted_.erase(it);
}

void DesktopNotifications::close(uint id) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CloseNotification"));
    call << id;
    // Sent without waiting for a reply, so a failure to close goes unnoticed here.
    bus_.send(call);
}

void DesktopNotifications::actionInvoked(uint id, const QString& key) {
    for (auto& [handle, posted] : posted_) {
        if (posted.id != id || posted.withdrawn)
            continue;
        // A copy: the action may withdraw this notification, and with it the stored function.
        auto onAction = posted.notice.onAction;
        // Taken out as it is read, so a token serves one action and a later one without its own
        // gets an empty string.
        const QString token = std::exchange(posted.activationToken, QString());
        if (onAction)
            onAction(key, token);
        // The loop must not go on after the callback, which may have erased the current entry.
        return;
    }
}

void DesktopNotifications::activationToken(uint id, const QString& token) {
    for (auto& [handle, posted] : posted_)
        if (posted.id == id && !posted.withdrawn)
            posted.activationToken = token;
}

// Drops the entry without calling the notice's functions; a later withdraw() of its handle then
// does nothing.
void DesktopNotifications::notificationClosed(uint id, uint) {
    for (auto it = posted_.begin(); it != posted_.end(); ++it)
        if (it->second.id == id) {
            posted_.erase(it);
            return;
        }
}

} // namespace platform
