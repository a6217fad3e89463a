#include "platform/qt/system/PowerQt.h"

#include <QDBusError>
#include <exception>

namespace platform {

PowerQt::PowerQt(QDBusConnection bus, services::Log& log, QObject* parent) : QObject(parent), log_(log) {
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
    try {
        handler();
    } catch (const std::exception& e) {
        log_.line(std::string("Exception on ") + (sleeping ? "sleep: " : "wake: ") + e.what());
    }
}

} // namespace platform
