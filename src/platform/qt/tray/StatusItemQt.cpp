#include "platform/qt/tray/StatusItemQt.h"

#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/tray/NoTrayWindow.h"
#include "platform/qt/tray/StatusNotifierItem.h"
#include "platform/qt/tray/TrayMenuPlacement.h"
#include "platform/services/Log.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

StatusItemQt::MonotonicSeconds StatusItemQt::steadySeconds() {
    return [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

StatusItemQt::StatusItemQt(services::Clock& clock, services::Scheduler& scheduler, services::Log& log,
                           TrayProbe probe, MonotonicSeconds monotonic)
    : clock_(clock), scheduler_(scheduler), log_(log), probe_(std::move(probe)),
      monotonic_(std::move(monotonic)), icons_(log), menu_(true), startedAt_(clock.now()) {
    menu_.setChoiceHandler([this](const Choice& choice) {
        if (handler_)
            handler_(choice);
    });
    menu_.setOpenHandlers([this] { noteMenuActivity(); }, [this] { noteMenuClosed(); });
    menu_.setAboutToShowHandler([this] { menuAboutToShow(); });
    menu_.setListedEntries(true); // until a tray that exports the menu's actions comes
    refreshIcon();
    if (probe_.onChange)
        probe_.onChange([this] { lookForHost(); });
    lookForHost();
    if (path_ == TrayPath::wait || path_ == TrayPath::window)
        hostTimer_ = scheduler_.scheduleRepeating(1.0, [this] { lookForHost(); });
}

StatusItemQt::~StatusItemQt() {
    if (probe_.onChange)
        probe_.onChange(nullptr);
    if (hostTimer_)
        scheduler_.cancel(*hostTimer_);
    if (hostReturnTimer_)
        scheduler_.cancel(*hostReturnTimer_);
    if (releaseTimer_)
        scheduler_.cancel(*releaseTimer_);
    delete window_.data();
}

NoTrayWindow* StatusItemQt::window() const {
    return window_.data();
}

void StatusItemQt::lookForHost() {
    if (path_ == TrayPath::statusNotifier) {
        watchHost();
        return;
    }
    if (path_ == TrayPath::xembed)
        return;
    TrayState state;
    state.sniHostRegistered = probe_.sniHostRegistered && probe_.sniHostRegistered();
    state.xembedAvailable = probe_.xembedAvailable && probe_.xembedAvailable();
    state.sniUndecided = probe_.sniUndecided && probe_.sniUndecided();
    const double waited = clock_.now().secondsSince2001 - startedAt_.secondsSince2001;
    state.waitedLongEnough = waited >= kHostWaitSeconds;
    state.noWatcher = probe_.noWatcher && probe_.noWatcher() && waited >= kNoWatcherWaitSeconds;
    TrayPath chosen = chooseTrayPath(state);
    if (chosen == TrayPath::wait || chosen == path_)
        return;
    // A menu open from the window runs in its own loop under the window's button: moved at the next
    // look, once it closed.
    if (path_ == TrayPath::window && isMenuOpen())
        return;
    if (chosen == TrayPath::window)
        showWindow(state.waitedLongEnough ? "no StatusNotifierItem host and no XEmbed tray on " +
                                                QGuiApplication::platformName().toStdString() + " after 30 s"
                                          : std::string("no StatusNotifierWatcher on the session bus"));
    settle(chosen);
}

// The item stays registered on its own with any watcher that comes (StatusNotifierItem does that); here
// only the time the desktop may take to bring one back is measured.
void StatusItemQt::watchHost() {
    if (!sni_)
        return;
    if (probe_.sniHostRegistered && probe_.sniHostRegistered()) {
        if (hostReturnTimer_) {
            scheduler_.cancel(*hostReturnTimer_);
            hostReturnTimer_.reset();
            log_.line("StatusItem: a StatusNotifierItem host is back, the icon stays in the tray");
        }
        return;
    }
    if (hostReturnTimer_)
        return;
    log_.line("StatusItem: the StatusNotifierItem host went away, waiting for it to come back");
    if (!qtMenuShown())
        menuClosed(); // a host that went drew its menu with it
    hostReturnTimer_ = scheduler_.scheduleOnce(kHostReturnSeconds, [this] {
        hostReturnTimer_.reset();
        hostGone();
    });
}

// No host came back: the window, or an XEmbed tray, takes the icon's place until one does.
void StatusItemQt::hostGone() {
    if (!sni_ || (probe_.sniHostRegistered && probe_.sniHostRegistered()))
        return;
    // The menu popped up by the host's Activate has no icon left beside it; the window's button
    // offers it again.
    if (QMenu* menu = menu_.menu(); menu->isVisible())
        menu->hide();
    menuOpen_ = false;
    sni_->withdraw();
    // A command chosen on the host may be what runs now, a window's loop above the item's own frame.
    scheduler_.deleteLater(
        [gone = std::shared_ptr<StatusNotifierItem>(std::move(sni_))]() mutable { gone.reset(); });
    outdated_ = true; // the rows were the exported ones
    TrayState state;
    state.xembedAvailable = probe_.xembedAvailable && probe_.xembedAvailable();
    state.waitedLongEnough = true;
    const TrayPath chosen = chooseTrayPath(state);
    if (chosen == TrayPath::window) {
        showWindow("the StatusNotifierItem host went away and none came back within " +
                   std::to_string(static_cast<int>(kHostReturnSeconds)) + " s");
        if (!hostTimer_)
            hostTimer_ = scheduler_.scheduleRepeating(1.0, [this] { lookForHost(); });
    } else {
        log_.line("StatusItem: the StatusNotifierItem host went away, the icon moves to the XEmbed tray");
    }
    settle(chosen);
}

// The window, when that is the path, is already up.
void StatusItemQt::settle(TrayPath path) {
    const bool fromWindow = path_ == TrayPath::window;
    path_ = path;
    if (path == TrayPath::window)
        return;
    if (hostTimer_) {
        scheduler_.cancel(*hostTimer_);
        hostTimer_.reset();
    }
    // The StatusNotifierItem host is followed on: it may go again.
    if (probe_.onChange && path != TrayPath::statusNotifier)
        probe_.onChange(nullptr);
    if (fromWindow)
        leaveWindow();
    showTrayIcon(path);
}

void StatusItemQt::showTrayIcon(TrayPath path) {
    if (path == TrayPath::statusNotifier && showStatusNotifier())
        return;
    // Over StatusNotifierItem the desktop draws the menu from its exported form, which has no styles.
    menu_.setPlainTitles(path == TrayPath::statusNotifier);
    // Qt's D-Bus tray icon exports the menu's actions, which a list drawn by us is not.
    if (menu_.listedEntries() != (path == TrayPath::xembed)) {
        menu_.setListedEntries(path == TrayPath::xembed);
        outdated_ = true;
    }
    tray_ = std::make_unique<QSystemTrayIcon>(icon_);
    tray_->setToolTip(trayToolTipText());
    // On an XEmbed tray Qt would open a context menu at the pointer, its first row under it: we open
    // the menu ourselves, beside the icon. Qt's D-Bus tray icon needs the menu to export it.
    if (path != TrayPath::xembed)
        tray_->setContextMenu(menu_.menu());
    else
        letMenuScroll(*menu_.menu());
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, &context_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         guarded("a click on the tray icon", [this, reason] { trayActivated(reason); });
                     });
    tray_->show();
    prepareMenuWindow();
}

// Our own exporter rather than Qt's: Qt sends one D-Bus signal per changed row, ours one per tick.
bool StatusItemQt::showStatusNotifier() {
    auto sni = std::make_unique<StatusNotifierItem>(QDBusConnection::sessionBus());
    sni->menu().setChoiceHandler([this](const Choice& choice) { chosenOnHost(choice); });
    sni->menu().setOpenHandlers([this] { noteMenuActivity(); }, [this] { menuClosed(); });
    sni->menu().setRequestHandlers([this] { menuAboutToShow(); },
                                   [this] {
                                       refreshMenuIfOutdated();
                                       noteHostSign();
                                   });
    sni->setMenuRequestHandler([this](int x, int y) {
        popUpMenu(x == 0 && y == 0 ? std::nullopt : std::optional<QPoint>(QPoint(x, y)));
    });
    sni->setIcon(icon_);
    sni->setAttentionIcon(icons_.makeAttention(iconName_, title_));
    sni->setNeedsAttention(needsAttention_);
    sni->setToolTip(QStringLiteral("Dorvane"), QString::fromStdString(toolTipText_));
    if (!sni->start()) {
        // Without a session bus no host could have been seen there: only a refusal is news.
        if (QDBusConnection::sessionBus().isConnected())
            log_.line(
                "StatusItem: cannot export the StatusNotifierItem on the session bus, using Qt's tray icon");
        return false;
    }
    sni_ = std::move(sni);
    menu_.release(); // the host draws the exported rows; the QMenu's would never show
    outdated_ = true;
    return true;
}

// The first opening would also make the menu's window, polish it and load its font: done once, soon after
// the icon showed, so the click waits only for the rows.
void StatusItemQt::prepareMenuWindow() {
    QTimer::singleShot(1000, &context_, [this] {
        QMenu* menu = menu_.menu();
        menu->ensurePolished();
        (void)menu->winId();
        (void)menu->fontMetrics().horizontalAdvance(QStringLiteral("Quit Dorvane"));
    });
}

void StatusItemQt::showWindow(const std::string& why) {
    log_.line("StatusItem: no system tray (" + why + "), showing the Dorvane window until one appears");
    menu_.setPlainTitles(false);
    window_ = new NoTrayWindow(menu_.menu());
    window_->setTrayIcon(icon_);
    window_->setCountText(toolTip());
    window_->setOpenHandler([this](const NoTrayReminder& reminder) {
        if (handler_)
            handler_({menu::Action::showReminder, reminder.tag, reminder.reminderUUID});
    });
    outdated_ = true;
    if (source_)
        if (std::optional<menu::Item> root = source_())
            applyWhole(*root);
    window_->show();
}

void StatusItemQt::showWindowAgain() {
    NoTrayWindow* window = window_.data();
    if (window == nullptr)
        return;
    // A Wayland client cannot take its own window out of the minimised state; shown anew, it is mapped
    // again.
    if (window->isMinimized() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window->hide();
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void StatusItemQt::leaveWindow() {
    log_.line("StatusItem: a system tray appeared, the Dorvane window gives way to the tray icon");
    if (NoTrayWindow* window = window_.data()) {
        window->hide();
        window->menuButton()->setMenu(nullptr);
        window->deleteLater();
    }
    window_.clear();
}

// The window lists the first reminders of the menu, each with the countdown (or else the due date)
// that its group shows.
void StatusItemQt::showNextReminders(const menu::Item& root) {
    std::vector<NoTrayReminder> next;
    QString when;
    QString prefix;
    for (const menu::Item& row : root.submenu) {
        if (row.id.rfind("entry/", 0) != 0)
            continue;
        const QString id = QString::fromStdString(row.id);
        const QString group = id.left(id.lastIndexOf(QLatin1Char('/')) + 1);
        if (group != prefix) {
            prefix = group;
            when.clear();
        }
        if (id.endsWith(QLatin1String("/countdown")) ||
            (when.isEmpty() && id.endsWith(QLatin1String("/date"))))
            when = QString::fromStdString(row.title);
        else if (row.action == menu::Action::showReminder) {
            next.push_back({QString::fromStdString(row.title), when, row.tag, row.reminderUUID});
            if (next.size() >= static_cast<std::size_t>(NoTrayWindow::kShownReminders))
                break;
        }
    }
    window_->setReminders(next);
}

// A left click opens the same menu as a right click: the menu is the whole interface. A click on the
// icon while the menu is open closes it; the second press of a double click lands on the icon too.
void StatusItemQt::trayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (path_ != TrayPath::xembed ||
        (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context))
        return;
    const bool justClosedByThisPress =
        closedByIconPress_.isValid() && closedByIconPress_.elapsed() < QApplication::doubleClickInterval();
    closedByIconPress_.invalidate();
    QMenu* menu = menu_.menu();
    if (menu->isVisible())
        menu->hide();
    else if (!justClosedByThisPress)
        popUpBesideIcon();
}

// Beside the icon, never over it: the release of the opening press, and a second click on the icon,
// then land on the icon and cannot choose a row.
void StatusItemQt::popUpBesideIcon() {
    // The rows first, so that the size placed is the size shown.
    menuAboutToShow();
    QMenu* menu = menu_.menu();
    QRect icon = tray_->geometry();
    if (icon.isEmpty())
        icon = QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    // The entries' list takes what the other rows leave of the room on the side the menu opens.
    menu_.fitInto(
        TrayMenuPlacement::place(icon, room, QSize(menu->sizeHint().width(), QWIDGETSIZE_MAX / 2)).height());
    // A menu taller than the room beside the icon is held to it and scrolls.
    const QRect placed = TrayMenuPlacement::place(icon, room, menu->sizeHint());
    menu->setMaximumHeight(placed.height());
    menu->popup(placed.topLeft());
    // The rows may have changed as the menu showed: placed again by the size it took.
    const QRect again = TrayMenuPlacement::place(icon, room, menu->sizeHint());
    if (menu->isVisible() && menu->geometry() != again) {
        menu->setMaximumHeight(again.height());
        menu->setGeometry(again);
    }
}

void StatusItemQt::noteMenuClosed() {
    if (tray_ && QGuiApplication::mouseButtons() != Qt::NoButton &&
        tray_->geometry().contains(QCursor::pos()))
        closedByIconPress_.start();
    menuClosed();
}

void StatusItemQt::setIcon(const std::string& name) {
    iconName_ = name;
    refreshIcon();
}

void StatusItemQt::setTitle(const std::string& title) {
    if (title == title_)
        return;
    title_ = title;
    if (tray_)
        tray_->setToolTip(trayToolTipText());
    if (window_)
        window_->setCountText(toolTip());
    refreshIcon();
}

QString StatusItemQt::trayToolTipText() const {
    return toolTipText_.empty() ? toolTip() : toolTip() + u'\n' + QString::fromStdString(toolTipText_);
}

// The tool tip's text changes with the tick's countdowns: one NewToolTip at most per tick.
void StatusItemQt::setToolTipText(const std::string& text) {
    if (text == toolTipText_)
        return;
    toolTipText_ = text;
    if (tray_)
        tray_->setToolTip(trayToolTipText());
    if (sni_)
        sni_->setToolTip(QStringLiteral("Dorvane"), QString::fromStdString(toolTipText_));
}

void StatusItemQt::setNeedsAttention(bool needed) {
    needsAttention_ = needed;
    if (sni_)
        sni_->setNeedsAttention(needed);
}

void StatusItemQt::refreshIcon() {
    auto wanted = std::make_pair(iconName_, title_);
    if (shown_ == wanted)
        return;
    shown_ = wanted;
    icon_ = icons_.make(iconName_, title_);
    ++iconReplacements_;
    if (tray_)
        tray_->setIcon(icon_);
    if (sni_) {
        sni_->setIcon(icon_);
        sni_->setAttentionIcon(icons_.makeAttention(iconName_, title_));
    }
    if (window_)
        window_->setTrayIcon(icon_);
}

StatusItemQt::MenuDemand StatusItemQt::menuDemand() const {
    if (qtMenuShown())
        return MenuDemand::live; // popped up by Activate or --show-menu, beside the host's
    // The window lists the next reminders with their countdowns: seen, so kept current.
    if (window_ && window_->isVisible() && !window_->isMinimized() && !isMenuOpen())
        return MenuDemand::full;
    // Qt's own StatusNotifierItem (our export refused) and hosts that never call AboutToShow show rows
    // without saying so: they are kept current at every tick.
    if (path_ == TrayPath::statusNotifier && (!sni_ || !sni_->menu().hostAnnouncesShowing()))
        return MenuDemand::full;
    if (isMenuOpen())
        return MenuDemand::live;
    // A host that may still show the menu without a word (see kHostQuietSeconds).
    if (sni_ && monotonic_() - lastHostSign_ < kMenuOpenExpirySeconds)
        return MenuDemand::full;
    return MenuDemand::none;
}

// Only our own Qt menu draws a window of the entries; a host's exported rows are all given.
std::optional<std::pair<std::size_t, std::size_t>> StatusItemQt::entriesInSight() const {
    if (sni_ || window_ || menuDemand() != MenuDemand::live || !menu_.menu()->isVisible())
        return std::nullopt;
    return menu_.entriesInSight(kEntriesBeyondSight);
}

void StatusItemQt::setMenu(const menu::Item& root) {
    if (menuDemand() != MenuDemand::live) {
        applyWhole(root);
        return;
    }
    if (qtMenuShown()) {
        outdated_ = !menu_.updateInPlace(root);
        if (sni_)
            sni_->menu().setMenu(root); // the host's rows are not on screen
    } else if (sni_) {
        sni_->menu().updateInPlace(root);
        outdated_ = true; // rows that came or went wait for the next showing
    } else {
        outdated_ = !menu_.updateInPlace(root);
    }
    if (window_)
        showNextReminders(root);
}

void StatusItemQt::applyWhole(const menu::Item& root) {
    if (sni_)
        sni_->menu().setMenu(root);
    else
        menu_.apply(root);
    outdated_ = false;
    if (window_)
        showNextReminders(root);
}

void StatusItemQt::menuOutdated() {
    outdated_ = true;
    // Also when the desktop never said that the menu closed.
    if (!releaseTimer_ && !isMenuOpen() && holdsRows())
        scheduleRelease();
}

void StatusItemQt::setRowsReleasedHandler(std::function<void()> handler) {
    rowsReleased_ = std::move(handler);
}

void StatusItemQt::setMenuSource(std::function<std::optional<menu::Item>()> source) {
    source_ = std::move(source);
}

void StatusItemQt::setSparseMenuSource(std::function<std::optional<SparseMenu>()> source) {
    sparseSource_ = std::move(source);
}

void StatusItemQt::menuAboutToShow() {
    if (releaseTimer_) {
        scheduler_.cancel(*releaseTimer_);
        releaseTimer_.reset();
    }
    refreshMenuIfOutdated();
    noteMenuActivity();
}

// An open menu is kept current in place by the ticks; a whole new tree now could move rows under the
// pointer (a host asking for a submenu's rows, or for the layout, while the menu is open).
void StatusItemQt::refreshMenuIfOutdated() {
    if (!outdated_ || isMenuOpen())
        return;
    // Our own menu's list makes the entries' rows as they come into sight. The window shows the next
    // reminders from a whole tree, and its ticks give whole trees.
    if (sparseSource_ && !sni_ && !window_ && menu_.listedEntries()) {
        if (std::optional<SparseMenu> sparse = sparseSource_()) {
            menu_.applySparse(*sparse);
            outdated_ = false;
        }
        return;
    }
    if (!source_)
        return;
    if (std::optional<menu::Item> root = source_())
        applyWhole(*root);
}

void StatusItemQt::noteMenuActivity() {
    menuOpen_ = true;
    lastMenuSign_ = monotonic_();
    lastHostSign_ = lastMenuSign_;
}

// A host asking for rows may be drawing them, or only caching them: the rows are kept current for it,
// but not held in place.
void StatusItemQt::noteHostSign() {
    lastHostSign_ = monotonic_();
}

bool StatusItemQt::qtMenuShown() const {
    return sni_ && menu_.menu()->isVisible();
}

// The host closed its menu with the click: the command's effect (a new order, a new mark) is in the
// exported rows at once, not at the next showing.
void StatusItemQt::chosenOnHost(const Choice& choice) {
    noteHostSign(); // the tick that carries out the command (a new order) reaches the host's cache too
    if (handler_)
        handler_(choice);
    if (!sni_ || isMenuOpen() || !source_)
        return;
    if (std::optional<menu::Item> root = source_())
        applyWhole(*root);
}

void StatusItemQt::popUpMenu(std::optional<QPoint> at) {
    QMenu* menu = menu_.menu();
    if (menu->isVisible()) {
        menu->activateWindow();
        return;
    }
    // Over StatusNotifierItem the QMenu holds no rows of its own until it is popped up.
    if (sni_ && source_) {
        menu_.setPlainTitles(false);
        if (std::optional<menu::Item> root = source_())
            menu_.apply(*root);
    }
    // No row is chosen for the user: Return must not quit by accident. The arrows start at the top.
    menu->popup(at.value_or(QCursor::pos()));
    menu->activateWindow();
}

void StatusItemQt::menuClosed() {
    menuOpen_ = false;
    lastHostSign_ = -std::numeric_limits<double>::infinity(); // said so: nothing is shown
    if (menuDemand() == MenuDemand::none && holdsRows())
        scheduleRelease();
}

bool StatusItemQt::holdsRows() const {
    return sni_ ? !sni_->menu().model().empty() : !menu_.empty();
}

void StatusItemQt::scheduleRelease() {
    if (releaseTimer_)
        scheduler_.cancel(*releaseTimer_);
    releaseTimer_ = scheduler_.scheduleOnce(kMenuReleaseSeconds, [this] {
        releaseTimer_.reset();
        releaseRows();
    });
}

void StatusItemQt::releaseRows() {
    if (menuDemand() != MenuDemand::none)
        return;
    if (sni_)
        sni_->menu().release();
    menu_.release(); // over StatusNotifierItem: the rows of a menu popped up by Activate
    outdated_ = true;
    if (rowsReleased_)
        rowsReleased_();
#if defined(__GLIBC__)
    // Thousands of rows leave as many small free blocks; hand the pages back so a closed menu costs no
    // resident memory either.
    malloc_trim(0);
#endif
}

bool StatusItemQt::isMenuOpen() const {
    if (qtMenuShown())
        return true;
    return menuOpen_ && monotonic_() - lastMenuSign_ < (sni_ ? kHostQuietSeconds : kMenuOpenExpirySeconds);
}

void StatusItemQt::setChoiceHandler(std::function<void(const Choice&)> handler) {
    handler_ = guardedHandler("a menu command", std::move(handler));
}

} // namespace platform
