#pragma once

#include <QObject>
#include <functional>

namespace platform {

// Where the tray icon goes. wait: nothing to show it yet, look again shortly.
enum class TrayPath { wait, statusNotifier, xembed, window };

struct TrayState {
    bool sniHostRegistered = false; // a StatusNotifierItem host is registered with the watcher
    bool xembedAvailable = false;   // an XEmbed system tray owns its selection (X11)
    bool waitedLongEnough = false;
};

// Qt picks its tray backend once, when the first tray icon is made; so the icon is made only once a
// host is there, and a window stands in when none came.
TrayPath chooseTrayPath(const TrayState& state);

// What the desktop offers right now; replaced in tests.
struct TrayProbe {
    std::function<bool()> sniHostRegistered;
    std::function<bool()> xembedAvailable;
};
TrayProbe desktopTrayProbe();

// Calls back when org.kde.StatusNotifierWatcher announces a new host, so the wait ends at once.
class SniHostWatch : public QObject {
    Q_OBJECT
public:
    explicit SniHostWatch(std::function<void()> onHostRegistered, QObject* parent = nullptr);

private slots:
    void hostRegistered();

private:
    std::function<void()> onHostRegistered_;
};

} // namespace platform
