#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

namespace app {
class ScriptingController;
}

namespace platform {

// The reminders interface on the session bus, over ScriptingController. Every call is read here rather
// than matched to a slot by Qt, so a call of the wrong signature or argument types is InvalidArgs like
// any bad value, and one carrying more than kMaxCallBytes of text is refused before anything of it is
// copied. Nothing waits on the main thread: whose a caller is comes from the bus asynchronously, once per
// connection, and its calls wait for that answer in their order. Callers of another user are refused.
// Calls are then carried out in their order in slices of a few milliseconds, so that a burst of them
// leaves the event loop free between slices for the tray, the clock and the windows.
class ScriptingAdaptor : public QDBusVirtualObject {
    Q_OBJECT
public:
    // The most text (UTF-8 bytes of every string and key together) one call may carry.
    static constexpr qsizetype kMaxCallBytes = 1024 * 1024;

    // Lives as long as parent; connection is where it will be registered.
    ScriptingAdaptor(QObject* parent, app::ScriptingController& controller, QDBusConnection connection);
    ~ScriptingAdaptor() override;

    // Registers the object and takes the bus name. False (with errorString) when either fails, as when
    // another Dorvane of the same user already holds the name.
    bool publish();
    QString errorString() const { return error_; }
    // What ShowMenu does (pops the tray menu up at the pointer), run after the reply.
    void setMenuHandler(std::function<void()> handler) { showMenu_ = std::move(handler); }

    // QDBusVirtualObject
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Caller {
        bool allowed = false;
    };
    void askWhose(const QString& sender);
    void whoseKnown(const QString& sender, std::optional<uint> uid);
    void serve(const QDBusMessage& message);
    void workSlice();
    void carryOut(const QDBusMessage& message);
    void dispatch(const QDBusMessage& message);
    void addReminder(const QDBusMessage& message);
    void editReminder(const QDBusMessage& message);
    void listReminders(const QDBusMessage& message);
    void removeReminder(const QDBusMessage& message);
    void showMenu(const QDBusMessage& message);
    void reply(const QDBusMessage& message, const QVariantList& arguments = {});
    void refuse(const QDBusMessage& message, const QString& name, const QString& text);

    app::ScriptingController& controller_;
    QDBusConnection connection_;
    QString error_;
    std::function<void()> showMenu_;
    // By unique connection name, which the bus never gives twice.
    QHash<QString, Caller> callers_;
    // Calls of a connection whose user is being asked, in their order.
    QHash<QString, QList<QDBusMessage>> waiting_;
    // Allowed calls not yet carried out, in their order.
    std::deque<QDBusMessage> work_;
    QTimer slice_;
};

} // namespace platform
