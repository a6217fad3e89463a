/*
 * Keeps the set of registered hot keys and passes their presses to one handler, while a backend,
 * normally chosen on the first valid registerHotKey, does the actual holding. A grab may fail now
 * and succeed later, so a caller that gets false can ask again. registered_ changes on
 * registration, on unregistration and on the backend's lost event, and a press is checked against
 * it when it is delivered, not when it happens. The table of letters, names and descriptions that
 * the backends share is here too.
 */
#include "platform/qt/system/HotKeysQt.h"

#include "i18n/Translate.h"
#include "platform/qt/system/DesktopSession.h"
#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/system/HotKeysPortal.h"
#include "platform/qt/system/HotKeysX11.h"

#include <QGuiApplication>
#include <string>

namespace platform {

// Ids start at 1 and the table at 0, so 3 gives the 'h' entry, while 0 and 5 give nullptr. The
// table is static, so the pointer stays valid.
const HotKeyInfo* hotKeyInfo(int id) {
    static const HotKeyInfo infos[] = {
        // TRANSLATORS: a global shortcut's description, as the desktop's shortcut settings list it.
        {'m', "new-reminder", i18n::noop("New Reminder")},
        {'s', "show-all-current-alerts", i18n::noop("Show All Current Alerts")},
        {'h', "hide-all-current-alerts", i18n::noop("Hide All Current Alerts")},
        {'p', "print-all-current-alerts", i18n::noop("Print All Current Alerts")},
    };
    return id >= 1 && id <= 4 ? &infos[id - 1] : nullptr;
}

namespace {

class NoHotKeys : public HotKeysBackend {
public:
    explicit NoHotKeys(const char* reason) : reason_(reason) {}
    bool grab(int) override { return false; }
    void release(int) override {}
    const char* unavailableReason() const override { return reason_; }

private:
    const char* reason_;
};

} // namespace

HotKeysQt::HotKeysQt(services::Log& log, QString platformName, bool waylandSession)
    : log_(log), platformName_(std::move(platformName)), waylandSession_(waylandSession) {}

// The factory runs before registered_ is constructed, so it must not fire lost while it makes the
// backend.
HotKeysQt::HotKeysQt(services::Log& log, const BackendFactory& makeBackend)
    : log_(log), backend_(makeBackend(events())) {}

HotKeysQt::~HotKeysQt() {
    // backend_ needs no null check here: an id enters registered_ only after a backend has granted
    // it.
    for (int id : registered_)
        backend_->release(id);
}

bool HotKeysQt::isWaylandSession() {
    return platform::isWaylandSession();
}

QString HotKeysQt::currentPlatformName() {
    return qGuiApp ? QGuiApplication::platformName() : QString();
}

HotKeysBackend::Events HotKeysQt::events() {
    HotKeysBackend::Events events;
    events.pressed = [this](int id) { pressed(id); };
    // The backend has already dropped the id by the time it reports this, so the id is erased here
    // without a release.
    events.lost = [this](int id) { registered_.erase(id); };
    return events;
}

std::unique_ptr<HotKeysBackend> HotKeysQt::makeBackend() {
    const HotKeysBackend::Events events = this->events();
    // Through XWayland an X grab reports success but fires only while one of our X windows has the
    // focus: a Wayland session is served by the portal alone, whatever Qt runs through.
    if (waylandSession_ || platformName_.startsWith(QLatin1String("wayland")))
        return std::make_unique<HotKeysPortal>(events);
    if (platformName_ == QLatin1String("xcb")) {
        if (auto x11 = HotKeysX11::create(events))
            return x11;
        return std::make_unique<NoHotKeys>("no X11 connection");
    }
    return std::make_unique<NoHotKeys>("no X11 display and no Wayland desktop");
}

bool HotKeysQt::registerHotKey(int id) {
    if (!hotKeyInfo(id))
        return false;
    if (registered_.count(id))
        return true;
    if (!backend_)
        backend_ = makeBackend();
    // Asked again on each attempt, because a backend may find out late: the portal does so when
    // its version answer arrives.
    if (const char* reason = backend_->unavailableReason()) {
        if (!loggedUnavailable_)
            log_.line(std::string("Global hot keys are unavailable: ") + reason);
        loggedUnavailable_ = true;
        return false;
    }
    if (!backend_->grab(id))
        return false;
    registered_.insert(id);
    return true;
}

void HotKeysQt::unregisterHotKey(int id) {
    if (registered_.erase(id))
        backend_->release(id);
}

bool HotKeysQt::isRegistered(int id) const {
    return registered_.count(id) != 0;
}

void HotKeysQt::setHandler(std::function<void(int id)> handler) {
    handler_ = std::move(handler);
}

// Delivered from the event loop rather than from inside the native event or D-Bus dispatch, because the
// handler may run a modal window.
void HotKeysQt::pressed(int id) {
    QMetaObject::invokeMethod(
        &context_,
        [this, id] {
            guarded("a hot key", [this, id] {
                // The id may have been unregistered or lost between the press and this queued
                // call.
                if (registered_.count(id) && handler_)
                    handler_(id);
            });
        },
        Qt::QueuedConnection);
}

} // namespace platform
