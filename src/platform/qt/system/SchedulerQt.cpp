#include "platform/qt/system/SchedulerQt.h"

#include "platform/qt/system/EntryGuard.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>
#include <stdexcept>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Milliseconds for QTimer, which takes an int. Repeating timers get at least 1 ms so they cannot spin.
int toMilliseconds(double seconds, bool repeating) {
    if (std::isnan(seconds) || seconds < 0)
        seconds = 0;
    const double ms = std::min(std::round(seconds * 1000.0), double(std::numeric_limits<int>::max()));
    return std::max(static_cast<int>(ms), repeating ? 1 : 0);
}

constexpr double kUnixEpochSince2001 = 978307200.0;

// The absolute expiry of a wall-clock timer: never zero (which would disarm it), rounded up so that the
// clock read when it fires is not before the instant asked for.
timespec expiryOf(plist::Date when) {
    double unix = when.secondsSince2001 + kUnixEpochSince2001;
    if (std::isnan(unix) || unix < 1e-9)
        unix = 1e-9;
    unix = std::min(unix, 4e18 / 1e9);
    double whole = std::floor(unix);
    auto nanos = static_cast<long>(std::ceil((unix - whole) * 1e9)) + 1000;
    if (nanos >= 1000000000L) {
        whole += 1;
        nanos -= 1000000000L;
    }
    return timespec{static_cast<time_t>(whole), nanos};
}

} // namespace

SchedulerQt::SchedulerQt(services::Log& log, QObject* parent) : QObject(parent), log_(log) {}

SchedulerQt::~SchedulerQt() {
    for (auto& [id, timer] : timers_) {
        delete timer.source;
        if (timer.fd >= 0)
            ::close(timer.fd);
    }
}

bool SchedulerQt::onOwnThread() const {
    return QThread::currentThread() == thread();
}

services::Scheduler::TimerId SchedulerQt::scheduleOnce(double seconds, std::function<void()> action) {
    return add(seconds, false, std::move(action));
}

services::Scheduler::TimerId SchedulerQt::scheduleRepeating(double seconds, std::function<void()> action) {
    return add(seconds, true, std::move(action));
}

services::Scheduler::TimerId SchedulerQt::add(double seconds, bool repeating, std::function<void()> action) {
    const TimerId id = nextId_++;
    auto* timer = new QTimer(this);
    // The clock tick must not drift by the coarse timers' 5 % slack.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(toMilliseconds(seconds, repeating));
    connect(timer, &QTimer::timeout, this, [this, id] { fired(id); });
    timers_.emplace(id, Timer{timer, std::move(action), repeating});
    timer->start();
    return id;
}

services::Scheduler::TimerId SchedulerQt::scheduleAt(plist::Date when, std::function<void()> action) {
    const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec expiry{};
    expiry.it_value = expiryOf(when);
    if (fd < 0 || ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr) != 0) {
        if (fd >= 0)
            ::close(fd);
        const plist::Date now{static_cast<double>(std::time(nullptr)) - kUnixEpochSince2001};
        return add(std::max(0.0, when.secondsSince2001 - now.secondsSince2001), false, std::move(action));
    }
    const TimerId id = nextId_++;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, id] { wallClockReadable(id); });
    timers_.emplace(id, Timer{notifier, std::move(action), false, 0, fd});
    return id;
}

// Readable when the instant came, or with ECANCELED when the clock was set: either way, once.
void SchedulerQt::wallClockReadable(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    std::uint64_t expirations = 0;
    if (::read(found->second.fd, &expirations, sizeof expirations) < 0 && errno != ECANCELED)
        return; // nothing yet (EAGAIN)
    static_cast<QSocketNotifier*>(found->second.source)->setEnabled(false);
    fired(id);
}

void SchedulerQt::cancel(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    Timer& timer = found->second;
    if (timer.fd >= 0) {
        static_cast<QSocketNotifier*>(timer.source)->setEnabled(false);
        ::close(timer.fd);
    } else {
        static_cast<QTimer*>(timer.source)->stop();
    }
    timer.source->deleteLater(); // it may be the timer whose timeout is running now
    timers_.erase(found);
}

void SchedulerQt::fired(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    if (paused()) {
        if (found->second.cameDue == 0) // a repeating timer due again while waiting still runs once
            found->second.cameDue = ++dueCounter_;
        return;
    }
    run(id);
}

void SchedulerQt::run(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    // A copy: the action may cancel its own timer, which destroys the stored one.
    const std::function<void()> action = found->second.action;
    found->second.cameDue = 0;
    if (!found->second.repeating)
        cancel(id);
    guarded(action, "a timer");
}

void SchedulerQt::runWaiting() {
    std::vector<std::pair<std::uint64_t, TimerId>> waiting;
    for (const auto& [id, timer] : timers_)
        if (timer.cameDue != 0)
            waiting.emplace_back(timer.cameDue, id);
    std::sort(waiting.begin(), waiting.end());
    for (const auto& [order, id] : waiting) {
        if (paused()) // an action asked a new question: the rest wait for its end
            return;
        const auto found = timers_.find(id);
        if (found != timers_.end() && found->second.cameDue == order)
            run(id);
    }
}

void SchedulerQt::setPaused(bool paused) {
    if (paused) {
        ++pauseDepth_;
        return;
    }
    if (pauseDepth_ == 0)
        return;
    if (--pauseDepth_ == 0) // later, from the event loop, so the code that ended the pause goes on first
        QMetaObject::invokeMethod(
            this, [this] { runWaiting(); }, Qt::QueuedConnection);
}

void SchedulerQt::runOnMain(const std::function<void()>& work) {
    if (onOwnThread())
        return work();
    std::exception_ptr failure;
    bool ran = false;
    QMetaObject::invokeMethod(
        this,
        [&work, &failure, &ran] {
            ran = true;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    // The scheduler went away with the work still queued (the application is quitting).
    if (!ran)
        throw std::runtime_error("The main thread ended before it ran the work");
}

void SchedulerQt::post(std::function<void()> work) {
    QMetaObject::invokeMethod(
        this, [this, work = std::move(work)] { guarded(work, "work handed to the main thread"); },
        Qt::QueuedConnection);
}

namespace {

// Carries an action to QObject::deleteLater, whose rule for nested loops is the one wanted.
class DeferredAction : public QObject {
public:
    DeferredAction(std::function<void()> action, std::function<void(const std::function<void()>&)> guard)
        : action_(std::move(action)), guard_(std::move(guard)) {}
    ~DeferredAction() override { guard_(action_); }

private:
    std::function<void()> action_;
    std::function<void(const std::function<void()>&)> guard_;
};

} // namespace

void SchedulerQt::deleteLater(std::function<void()> destroy) {
    auto* carrier = new DeferredAction(std::move(destroy), [this](const std::function<void()>& action) {
        guarded(action, "a deferred deletion");
    });
    carrier->moveToThread(thread());
    carrier->deleteLater();
}

void SchedulerQt::guarded(const std::function<void()>& work, const char* what) {
    platform::guarded(log_, what, work);
}

} // namespace platform
