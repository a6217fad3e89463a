#pragma once

#include "platform/qt/system/DesktopNotifications.h"

#include <QString>
#include <functional>
#include <optional>

namespace services {
class Log;
class PreferencesStore;
} // namespace services

namespace platform {

// Every alert also as a desktop notification, where the user wants it: on Wayland a window cannot
// bring itself to the front, and the notification is what is seen. When an alert can reach the user
// neither way, one log line says so.
class AlertNotifier {
public:
    // The setting of that name when the user made one; else on in a Wayland session, off on X11, where
    // the alert window is raised above the others.
    static constexpr const char* kSettingKey = "alertNotifications";
    static bool wanted(const services::PreferencesStore& prefs, bool waylandSession);

    struct Alert {
        QString text;
        QString dateText;
        bool offerRemindAgain = true;
        std::function<void(const QString& activationToken)> show; // the token may be empty
        std::function<void()> remindAgain;
    };

    AlertNotifier(DesktopNotifications& notifications, services::Log& log, std::function<bool()> wanted,
                  bool windowsCanRaise);

    // Nothing when no notification is wanted.
    std::optional<DesktopNotifications::Handle> post(Alert alert);
    void withdraw(DesktopNotifications::Handle handle);

private:
    void unseen(const std::string& why);

    DesktopNotifications& notifications_;
    services::Log& log_;
    std::function<bool()> wanted_;
    bool windowsCanRaise_;
    bool loggedUnseen_ = false;
};

} // namespace platform
