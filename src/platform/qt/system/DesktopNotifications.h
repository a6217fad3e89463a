#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace platform {

// A client of the desktop's notification server (org.freedesktop.Notifications). Every call is
// asynchronous: a slow or missing server never holds up the interface. Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString summary;
        QString body; // plain text; escaped for servers that read markup
        bool critical = false;
        // Button keys and labels, in order; a press calls onAction with its key, and with the token the
        // server gave for bringing a window to the front (Wayland's xdg-activation), or an empty one.
        std::vector<std::pair<QString, QString>> actions;
        std::function<void(const QString& key, const QString& activationToken)> onAction;
        // Called once with the outcome of the post: empty when it was posted, else why not.
        std::function<void(const QString& failure)> onPosted;
    };
    using Handle = std::uint64_t;

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());
    ~DesktopNotifications() override;

    Handle post(Notice notice);
    // Takes the notification away (also one whose post is still under way); unknown handles are ignored.
    void withdraw(Handle handle);

private slots:
    void actionInvoked(uint id, const QString& key);
    void activationToken(uint id, const QString& token);
    void notificationClosed(uint id, uint reason);

private:
    struct Posted {
        Notice notice;
        uint id = 0; // the server's, once it answered
        bool withdrawn = false;
        QString activationToken; // sent just before the action it is for
    };
    void close(uint id);

    QDBusConnection bus_;
    Handle next_ = 0;
    std::map<Handle, Posted> posted_;
};

} // namespace platform
