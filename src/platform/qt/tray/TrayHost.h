#pragma once

#include <functional>

namespace platform {

// Where the tray icon goes. wait: nothing to show it yet, look again shortly.
enum class TrayPath { wait, statusNotifier, xembed, window };

struct TrayState {
    bool sniHostRegistered = false; // a StatusNotifierItem host is registered with the watcher
    bool xembedAvailable = false;   // an XEmbed system tray owns its selection (X11)
    bool waitedLongEnough = false;
    // The session bus answered that no StatusNotifierWatcher runs (GNOME without a tray extension):
    // no icon is coming soon, so the window need not wait.
    bool noWatcher = false;
    // The bus has not yet said whether a StatusNotifierItem host is registered.
    bool sniUndecided = false;
};

// Qt picks its tray backend once, when the first tray icon is made; so the icon is made only once a
// host is there, and a window stands in meanwhile, or for good when none came.
TrayPath chooseTrayPath(const TrayState& state);

// What the desktop offers right now; replaced in tests. Every answer is read from what is already
// known: nothing here waits for the bus.
struct TrayProbe {
    TrayProbe(std::function<bool()> sniHost, std::function<bool()> xembed,
              std::function<bool()> absentWatcher = {},
              std::function<void(std::function<void()>)> changes = {}, std::function<bool()> undecided = {})
        : sniHostRegistered(std::move(sniHost)), xembedAvailable(std::move(xembed)),
          noWatcher(std::move(absentWatcher)), onChange(std::move(changes)),
          sniUndecided(std::move(undecided)) {}

    std::function<bool()> sniHostRegistered;
    std::function<bool()> xembedAvailable;
    // Empty, or false until the bus said so: the window waits the whole wait.
    std::function<bool()> noWatcher;
    // Hands over what to call whenever the answers may have changed (a watcher came or went, a host
    // registered); empty where nothing ever says so.
    std::function<void(std::function<void()>)> onChange;
    // Empty, or true until the watcher's answers came (or timed out).
    std::function<bool()> sniUndecided;
};
TrayProbe desktopTrayProbe();

} // namespace platform
