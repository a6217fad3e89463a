/*
 * Turns an alert into a desktop notification and routes the buttons pressed on it back to the
 * alert's callbacks. Each post first asks whether notifications are wanted; a refusal and a failed
 * posting both end in the same one-time log line.
 */
#include "platform/qt/windows/AlertNotifier.h"

#include "platform/qt/system/QtTranslate.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"

namespace platform {

// Looks the key up first, because a stored false must win over the session's default while a
// missing setting must not.
bool AlertNotifier::wanted(const services::PreferencesStore& prefs, bool waylandSession) {
    return prefs.find(kSettingKey) != nullptr ? prefs.boolValue(kSettingKey) : waylandSession;
}

// The service and the log are kept by reference and must outlive this object.
AlertNotifier::AlertNotifier(DesktopNotifications& notifications, services::Log& log,
                             std::function<bool()> wanted, bool windowsCanRaise)
    : notifications_(notifications), log_(log), wanted_(std::move(wanted)),
      windowsCanRaise_(windowsCanRaise) {}

std::optional<DesktopNotifications::Handle> AlertNotifier::post(Alert alert) {
    if (!wanted_ || !wanted_()) {
        unseen("desktop notifications of alerts are off");
        return std::nullopt;
    }
    DesktopNotifications::Notice notice;
    const QString text = alert.text.trimmed();
    // Trimming first means the first line is empty only if the whole text is. "Milk\nand bread"
    // gives the summary "Milk" and the body "and bread" with the date on the line below.
    notice.summary = text.isEmpty() ? qtr("Reminder") : text.section(QLatin1Char('\n'), 0, 0).left(120);
    const QString rest = text.section(QLatin1Char('\n'), 1).trimmed();
    notice.body = rest.isEmpty() ? alert.dateText : rest + QLatin1Char('\n') + alert.dateText;
    notice.critical = true;
    // "default" is what a click on the bubble itself invokes (a phone relay offers it as a tap).
    // TRANSLATORS: an action of an alert's desktop notification: shows the alert window.
    const QString showText = qtrc("notification action", "Show");
    notice.actions.emplace_back(QStringLiteral("default"), showText);
    notice.actions.emplace_back(QStringLiteral("show"), showText);
    if (alert.offerRemindAgain)
        notice.actions.emplace_back(QStringLiteral("remind-again"),
                                    qtrc("notification action", "Remind Again"));
    // The handler owns the callbacks and does not use this object. Unknown keys and empty
    // callbacks are ignored.
    notice.onAction = [show = std::move(alert.show),
                       remindAgain = std::move(alert.remindAgain)](const QString& key, const QString& token) {
        if ((key == QLatin1String("show") || key == QLatin1String("default")) && show)
            show(token);
        else if (key == QLatin1String("remind-again") && remindAgain)
            remindAgain();
    };
    // This one does capture this object, which must still exist when the outcome is reported; an
    // empty string means success.
    notice.onPosted = [this](const QString& failure) {
        if (!failure.isEmpty())
            unseen("no desktop notification could be posted (" + failure.toStdString() + ")");
    };
    return notifications_.post(std::move(notice));
}

void AlertNotifier::withdraw(DesktopNotifications::Handle handle) {
    notifications_.withdraw(handle);
}

// Stays silent where windows can raise themselves, since the alert window is then seen anyway.
void AlertNotifier::unseen(const std::string& why) {
    if (windowsCanRaise_ || loggedUnseen_)
        return;
    loggedUnseen_ = true;
    log_.line("Alerts may go unseen: in a Wayland session an alert window cannot bring itself to the front, "
              "and " +
              why);
}

} // namespace platform
