#pragma once

#include "QtTestApplication.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStringList>
#include <memory>

namespace testing_support {

// A session bus of the test's own (a dbus-daemon it starts and stops), with named connections on it.
class PrivateBus {
public:
    PrivateBus() {
        qtApplication();
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (daemon_.waitForStarted(10000) && runUntil([&] { return daemon_.canReadLine(); }))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return !address_.isEmpty(); }

    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

    // A call answered while this thread's event loop runs (the callee may live in this process): the
    // reply, or an error message when none came within the time.
    static QDBusMessage call(QDBusConnection& from, const QDBusMessage& message, int timeoutMs = 10000) {
        QDBusPendingCall pending = from.asyncCall(message, timeoutMs);
        runUntil([&] { return pending.isFinished(); }, timeoutMs + 1000);
        return pending.reply();
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace testing_support
