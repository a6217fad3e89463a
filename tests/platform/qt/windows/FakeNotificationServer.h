/*
 * Answers on the session bus under the standard name for desktop notifications, so that code
 * sending them can be tested without a desktop. Calls from the bus arrive in the public slots and
 * are recorded in notified and closed, where a test reads them. In the other direction a test
 * plays the user by emitting signals for an id that Notify gave out.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// A notification server on its own connection to the private bus: records what it is asked.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName, summary, body;
        QStringList actions;
        QVariantMap hints;
    };

    FakeNotificationServer()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                            QStringLiteral("fake-notifications"))) {
        // The object is registered before the name, so whoever sees the name appear finds the
        // object there.
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                           QDBusConnection::ExportAllSlots);
        bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~FakeNotificationServer() override {
        // Undone in reverse: the name goes first, so no new caller finds a server without its
        // object.
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }

    // The server's signals: a token for bringing a window to the front, then the button pressed.
    void giveToken(uint id, const QString& token) { emitSignal("ActivationToken", id, token); }
    void invoke(uint id, const QString& key) { emitSignal("ActionInvoked", id, key); }

    QDBusConnection bus;
    std::vector<Call> notified;
    std::vector<uint> closed;

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        notified.push_back({appName, summary, body, actions, hints});
        // Ids start at 41 for the first call, so an id cannot be mistaken for an index into
        // notified.
        return 40 + static_cast<uint>(notified.size());
    }
    void CloseNotification(uint id) { closed.push_back(id); }

private:
    void emitSignal(const char* member, uint id, const QString& text) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QString::fromLatin1(member));
        // Both signals carry the id first, then one string.
        signal << id << text;
        bus.send(signal);
    }
};
