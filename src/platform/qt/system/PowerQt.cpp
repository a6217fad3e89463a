/*
 * Passes the system's sleep and wake signals to two handlers and arms a kernel timer that can wake
 * the machine. The constructor opens the timer first and then subscribes on the bus, so either
 * half can fail and leave the other working. The timer's descriptor stays open for the object's
 * life, and setWakeAlarm re-arms that same one; when it could not be opened, the reason is kept as
 * text for the user and setWakeAlarm does nothing.
 */
#include "platform/qt/system/PowerQt.h"

#include "i18n/Translate.h"

#include <QDBusError>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

namespace {

// Added to a plist::Date, which counts from 2001, to get the Unix time the kernel clock counts in.
constexpr double kUnixEpochSince2001 = 978307200.0;

} // namespace

int PowerQt::openWakeAlarm(std::string& problem) {
    const int fd = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0)
        return fd;
    if (errno == EPERM)
        problem = i18n::tr(
            "Dorvane is not allowed to wake the computer: its program lacks the capability "
            "CAP_WAKE_ALARM, which its package sets when it is installed (setcap cap_wake_alarm+ep).");
    else if (errno == EINVAL)
        problem = i18n::tr("This computer has no clock that can wake it from sleep.");
    else
        // TRANSLATORS: %1 is the system's own description of the error.
        problem = i18n::fill(i18n::tr("The computer's wake-up clock cannot be used: %1."),
                             {std::strerror(errno)}); // NOLINT(concurrency-mt-unsafe)
    return -1;
}

PowerQt::~PowerQt() {
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// Absolute, so that the time spent asleep counts; a zero expiry disarms it.
void PowerQt::setWakeAlarm(std::optional<plist::Date> when) {
    if (wakeFd_ < 0)
        return;
    // Zero-filled: without a date this disarms the timer, and with one the empty interval makes it
    // fire only once.
    itimerspec expiry{};
    if (when) {
        // At least 1, because zero would disarm the timer; a past date therefore expires at once.
        // For example, 10.25 gives 978307210 s and 250000000 ns.
        const double unix = std::max(1.0, when->secondsSince2001 + kUnixEpochSince2001);
        expiry.it_value.tv_sec = static_cast<time_t>(std::floor(unix));
        expiry.it_value.tv_nsec = static_cast<long>((unix - std::floor(unix)) * 1e9);
    }
    if (::timerfd_settime(wakeFd_, TFD_TIMER_ABSTIME, &expiry, nullptr) != 0)
        log_.line(std::string("Cannot set the wake-up clock: ") +
                  std::strerror(errno)); // NOLINT(concurrency-mt-unsafe)
}

PowerQt::PowerQt(QDBusConnection bus, services::Log& log, QObject* parent) : QObject(parent), log_(log) {
    std::string problem;
    wakeFd_ = openWakeAlarm(problem);
    if (wakeFd_ < 0)
        wakeProblem_ = problem;
    if (!bus.isConnected()) {
        log_.line("No system bus: sleep and wake will not be noticed (" +
                  bus.lastError().message().toStdString() + ")");
        return;
    }
    listening_ =
        bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                    QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (!listening_)
        log_.line("Cannot listen for sleep and wake: " + bus.lastError().message().toStdString());
}

void PowerQt::setHandlers(std::function<void()> willSleep, std::function<void()> didWake) {
    willSleep_ = std::move(willSleep);
    didWake_ = std::move(didWake);
}

void PowerQt::prepareForSleep(bool sleeping) {
    // A copy: the handler may replace the handlers.
    const auto handler = sleeping ? willSleep_ : didWake_;
    if (!handler)
        return;
    // Called from Qt's signal delivery, which an exception must not pass through.
    try {
        handler();
    } catch (const std::exception& e) {
        log_.line(std::string("Exception on ") + (sleeping ? "sleep: " : "wake: ") + e.what());
    }
}

} // namespace platform
