#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QVariantMap>
#include <functional>

namespace app {
class ScriptingController;
}

namespace platform {

// The reminders interface on the session bus, over ScriptingController. Qt checks each call's
// signature against these slots; the controller checks the values. Callers of another user are refused.
class ScriptingAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.dorvane.Dorvane.Reminders")
public:
    // Lives as long as parent; connection is where parent is (or will be) registered.
    ScriptingAdaptor(QObject* parent, app::ScriptingController& controller, QDBusConnection connection);
    ~ScriptingAdaptor() override;

    // Registers the object and takes the bus name. False (with errorString) when either fails, as when
    // another Dorvane of the same user already holds the name.
    bool publish();
    QString errorString() const { return error_; }
    // What ShowMenu does (pops the tray menu up at the pointer), run after the reply.
    void setMenuHandler(std::function<void()> handler) { showMenu_ = std::move(handler); }

public Q_SLOTS:
    QString AddReminder(const QString& text, const QDBusVariant& due, const QVariantMap& options,
                        const QDBusMessage& message);
    QList<QVariantMap> ListReminders(const QDBusMessage& message);
    void RemoveReminder(const QString& uuid, const QDBusMessage& message);
    void ShowMenu(const QDBusMessage& message);

Q_SIGNALS:
    void ReminderFired(const QString& uuid, const QString& text);

private:
    QString addReminder(const QString& text, const QDBusVariant& due, const QVariantMap& options,
                        const QDBusMessage& message);
    QList<QVariantMap> listReminders(const QDBusMessage& message);
    void removeReminder(const QString& uuid, const QDBusMessage& message);
    // Runs a call's work guarded; a failure is the caller's error reply.
    template <typename Work> auto answer(const QDBusMessage& message, Work work);
    bool accept(const QDBusMessage& message, const char* signature);
    bool callerAllowed(const QDBusMessage& message);
    void refuse(const QDBusMessage& message, const QString& name, const QString& text);

    app::ScriptingController& controller_;
    QDBusConnection connection_;
    QString error_;
    std::function<void()> showMenu_;
};

} // namespace platform
