#pragma once

#include "platform/qt/system/HotKeysBackend.h"
#include "platform/services/HotKeys.h"
#include "platform/services/Log.h"

#include <QObject>
#include <QString>
#include <memory>
#include <set>

namespace platform {

// The four global hot keys: an X11 key grab on the xcb platform, the GlobalShortcuts desktop portal on
// Wayland. Elsewhere (offscreen, no desktop) nothing can be registered, which is logged once.
class HotKeysQt : public services::HotKeys {
public:
    // platformName: the Qt platform to serve; by default the running application's.
    explicit HotKeysQt(services::Log& log, QString platformName = currentPlatformName());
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

private:
    std::unique_ptr<HotKeysBackend> makeBackend(const QString& platformName);
    HotKeysBackend::Events events();
    void pressed(int id);

    services::Log& log_;
    QObject context_; // owns the queued deliveries, so none outlives this object
    std::unique_ptr<HotKeysBackend> backend_;
    std::set<int> registered_;
    std::function<void(int id)> handler_;
    bool loggedUnavailable_ = false;
};

} // namespace platform
