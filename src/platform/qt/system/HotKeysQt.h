#pragma once

#include "platform/qt/system/HotKeysBackend.h"
#include "platform/services/HotKeys.h"
#include "platform/services/Log.h"

#include <QObject>
#include <QString>
#include <memory>
#include <set>

namespace platform {

// The four global hot keys: the GlobalShortcuts desktop portal in a Wayland session, an X11 key grab on
// X11. Elsewhere (offscreen, no desktop) nothing can be registered, which is logged once. Nothing is asked
// of the desktop before the first hot key is.
class HotKeysQt : public services::HotKeys {
public:
    // platformName: the Qt platform to serve, by default the running application's; waylandSession:
    // whether the desktop session is Wayland's, whatever Qt runs through.
    explicit HotKeysQt(services::Log& log, QString platformName = currentPlatformName(),
                       bool waylandSession = isWaylandSession());
    // With a backend of the caller's making, handed the events it reports.
    using BackendFactory = std::function<std::unique_ptr<HotKeysBackend>(HotKeysBackend::Events)>;
    HotKeysQt(services::Log& log, const BackendFactory& makeBackend);
    ~HotKeysQt() override;
    HotKeysQt(const HotKeysQt&) = delete;
    HotKeysQt& operator=(const HotKeysQt&) = delete;

    bool registerHotKey(int id) override;
    void unregisterHotKey(int id) override;
    bool isRegistered(int id) const override;
    void setHandler(std::function<void(int id)> handler) override;

    static QString currentPlatformName();
    // WAYLAND_DISPLAY or XDG_SESSION_TYPE says so.
    static bool isWaylandSession();

private:
    std::unique_ptr<HotKeysBackend> makeBackend();
    HotKeysBackend::Events events();
    void pressed(int id);

    services::Log& log_;
    QObject context_; // owns the queued deliveries, so none outlives this object
    QString platformName_;
    bool waylandSession_ = false;
    std::unique_ptr<HotKeysBackend> backend_; // made with the first hot key asked for
    std::set<int> registered_;
    std::function<void(int id)> handler_;
    bool loggedUnavailable_ = false;
};

} // namespace platform
