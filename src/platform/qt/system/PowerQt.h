#pragma once

#include "platform/services/Log.h"
#include "platform/services/Power.h"

#include <QDBusConnection>
#include <QObject>

namespace platform {

// Sleep and wake from logind's PrepareForSleep signal, accepted only from the owner of logind's bus
// name. Without a bus (or logind) it logs one line and simply never reports.
// The wake-up clock is a CLOCK_REALTIME_ALARM timerfd, which needs CAP_WAKE_ALARM (the package gives
// the program that capability) and a real-time clock that can wake the machine.
class PowerQt : public QObject, public services::Power {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* path = "/org/freedesktop/login1";
    static constexpr const char* interface = "org.freedesktop.login1.Manager";

    // bus: the system bus in the application; a private bus in tests.
    PowerQt(QDBusConnection bus, services::Log& log, QObject* parent = nullptr);
    ~PowerQt() override;

    void setHandlers(std::function<void()> willSleep, std::function<void()> didWake) override;

    bool listening() const { return listening_; }

    std::optional<std::string> wakeAlarmUnavailable() const override { return wakeProblem_; }
    void setWakeAlarm(std::optional<plist::Date> when) override;

    // Opens the wake-up clock's timer: its descriptor, or -1 and why not, for the user.
    static int openWakeAlarm(std::string& problem);

private slots:
    void prepareForSleep(bool sleeping);

private:
    services::Log& log_;
    std::function<void()> willSleep_;
    std::function<void()> didWake_;
    bool listening_ = false;
    int wakeFd_ = -1;
    std::optional<std::string> wakeProblem_;
};

} // namespace platform
