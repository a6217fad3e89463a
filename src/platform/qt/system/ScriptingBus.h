#pragma once

#include <QString>

// Where Dorvane answers scripts on the session bus (resources/dbus/org.dorvane.Dorvane.Reminders.xml).
namespace platform::scripting {

inline QString serviceName() {
    return QStringLiteral("org.dorvane.Dorvane");
}
inline QString objectPath() {
    return QStringLiteral("/org/dorvane/Dorvane");
}
inline QString interfaceName() {
    return QStringLiteral("org.dorvane.Dorvane.Reminders");
}
inline QString noSuchReminderError() {
    return QStringLiteral("org.dorvane.Dorvane.Error.NoSuchReminder");
}

} // namespace platform::scripting
