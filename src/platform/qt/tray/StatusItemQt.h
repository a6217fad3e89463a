#pragma once

#include "platform/qt/system/TrayIcons.h"
#include "platform/qt/tray/TrayHost.h"
#include "platform/qt/tray/TrayMenu.h"
#include "platform/services/Clock.h"
#include "platform/services/Scheduler.h"
#include "platform/services/StatusItem.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace services {
class Log;
}

namespace platform {

class NoTrayWindow;
class StatusNotifierItem;

// Not a Q_OBJECT (moc cannot read the C++20 core headers); Qt signals go to lambdas with context_ as
// their receiver. The status item as a tray icon. The icon is made only once the desktop can show it (a
// StatusNotifierItem host or an XEmbed tray); until then the menu is kept up to date all the same, and
// when the bus says no watcher runs, or none came within the wait, a window offers it instead, until a
// tray appears.
class StatusItemQt : public services::StatusItem {
public:
    static constexpr double kHostWaitSeconds = 30;
    // With no watcher on the bus a tray is not on its way, but an XEmbed tray starting with the session
    // may still be: the window waits this long for one.
    static constexpr double kNoWatcherWaitSeconds = 1;
    // A panel that restarts brings its watcher back within a second or two: only a host gone longer
    // than this moves the icon out of the tray.
    static constexpr double kHostReturnSeconds = 5;
    // Some desktops never report that the menu closed: after this long without a sign of it, it is
    // taken for closed.
    static constexpr double kMenuOpenExpirySeconds = 60;
    // Entries kept current beyond those in sight, either side: a scroll finds them up to date.
    static constexpr std::size_t kEntriesBeyondSight = 20;
    // GTK's dbusmenu hosts never say that the menu closed: it counts as open (rows held in place) only
    // this long after the host last asked for rows or reported an event. After that, and until the
    // expiry above, every tick's tree is applied whole, so an Escape never leaves a stale menu and a
    // menu still open keeps its labels live through the one batched update.
    static constexpr double kHostQuietSeconds = 3;
    // Seconds on a clock that never steps back (the wall clock may): menu time-outs are measured on it.
    using MonotonicSeconds = std::function<double()>;
    static MonotonicSeconds steadySeconds();
    // The rows' Qt objects (or exported rows) are freed this long after the menu closed, unless it
    // opened again; a quick second look finds them ready.
    static constexpr double kMenuReleaseSeconds = 30;

    StatusItemQt(services::Clock& clock, services::Scheduler& scheduler, services::Log& log,
                 TrayProbe probe = desktopTrayProbe(), MonotonicSeconds monotonic = steadySeconds());
    ~StatusItemQt() override;

    void setIcon(const std::string& name) override;
    void setTitle(const std::string& title) override;
    void setToolTipText(const std::string& text) override;
    void setNeedsAttention(bool needed) override;
    void setMenu(const menu::Item& root) override;
    bool isMenuOpen() const override;
    void setChoiceHandler(std::function<void(const Choice&)> handler) override;
    MenuDemand menuDemand() const override;
    std::optional<std::pair<std::size_t, std::size_t>> entriesInSight() const override;
    void menuOutdated() override;
    void setMenuSource(std::function<std::optional<menu::Item>()> source) override;
    void setSparseMenuSource(std::function<std::optional<SparseMenu>()> source) override;
    void setRowsReleasedHandler(std::function<void()> handler) override;

    // The one place where the menu is about to show, whichever way it opens (the tray's context menu,
    // a click on the icon, the window's button, a StatusNotifierItem host): brings the rows up to date
    // from the source when they are not, and counts the menu as open. The root QMenu's aboutToShow calls
    // it; a path that shows the menu by other means calls it first.
    void menuAboutToShow();
    // The Dorvane window, when it stands in for the tray, back on screen from minimised.
    void showWindowAgain();
    // Pops the menu up at a screen position (none: at the pointer) with the keyboard in it: a
    // StatusNotifierItem host's Activate or ContextMenu, or "dorvane --show-menu".
    void popUpMenu(std::optional<QPoint> at = std::nullopt);

    // What the item shows and did, for tests and benchmarks.
    TrayPath path() const { return path_; }
    const TrayMenuStats& lastMenuStats() const { return menu_.lastStats(); }
    TrayMenu& trayMenu() { return menu_; }
    const QIcon& icon() const { return icon_; }
    const std::string& iconName() const { return iconName_; }
    QString toolTip() const { return trayToolTip(title_); }
    const std::string& toolTipText() const { return toolTipText_; }
    bool needsAttention() const { return needsAttention_; }
    StatusNotifierItem* statusNotifier() const { return sni_.get(); }
    std::size_t iconReplacements() const { return iconReplacements_; }
    NoTrayWindow* window() const;

private:
    void lookForHost();
    void settle(TrayPath path);
    void showTrayIcon(TrayPath path);
    bool showStatusNotifier();
    void watchHost();
    void hostGone();
    void showWindow(const std::string& why);
    void leaveWindow();
    void showNextReminders(const menu::Item& root);
    void prepareMenuWindow();
    void refreshIcon();
    void noteMenuActivity();
    void menuClosed();
    void refreshMenuIfOutdated();
    void applyWhole(const menu::Item& root);
    bool holdsRows() const;
    void scheduleRelease();
    void releaseRows();
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void popUpBesideIcon();
    void noteMenuClosed();
    void chosenOnHost(const Choice& choice);
    void noteHostSign();
    bool qtMenuShown() const;
    QString trayToolTipText() const;

    QObject context_;
    services::Clock& clock_;
    services::Scheduler& scheduler_;
    services::Log& log_;
    TrayProbe probe_;
    MonotonicSeconds monotonic_;
    TrayIcons icons_;
    TrayMenu menu_;
    plist::Date startedAt_;
    std::optional<services::Scheduler::TimerId> hostTimer_;
    // Runs while the StatusNotifierItem host is gone, until it comes back.
    std::optional<services::Scheduler::TimerId> hostReturnTimer_;
    TrayPath path_ = TrayPath::wait;

    std::string iconName_ = "clock";
    std::string title_;
    std::string toolTipText_;
    bool needsAttention_ = false;
    std::optional<std::pair<std::string, std::string>> shown_; // icon name and count of icon_
    QIcon icon_;
    std::size_t iconReplacements_ = 0;

    bool menuOpen_ = false;
    // Started when a press on the icon closed the menu: that press, if Qt hands it on to the icon
    // too, must not open the menu again.
    QElapsedTimer closedByIconPress_;
    // Monotonic seconds: the last sign that the menu shows (held in place), and the last call of the host
    // at all (kept current, see kHostQuietSeconds).
    double lastMenuSign_ = 0;
    double lastHostSign_ = -std::numeric_limits<double>::infinity();
    std::function<void(const Choice&)> handler_;
    std::function<std::optional<menu::Item>()> source_;
    std::function<std::optional<SparseMenu>()> sparseSource_;
    std::function<void()> rowsReleased_;
    // The rows shown are not those of now (a tick passed without a tree, or none was ever given).
    bool outdated_ = true;
    std::optional<services::Scheduler::TimerId> releaseTimer_;
    std::unique_ptr<StatusNotifierItem> sni_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // Deleted later, never under its own frame: a tray may appear while its menu or a window opened
    // from it runs its own loop.
    QPointer<NoTrayWindow> window_;
};

} // namespace platform
