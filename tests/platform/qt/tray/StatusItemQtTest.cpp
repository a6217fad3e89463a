#include "platform/qt/tray/StatusItemQt.h"

#include "AccessibilityChecks.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "ShownRows.h"
#include "platform/qt/tray/NoTrayWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using testing_support::shownRows;

using platform::chooseTrayPath;
using platform::StatusItemQt;
using platform::TrayPath;
using platform::TrayState;

// A registered StatusNotifier host wins over everything else, XEmbed comes next, and the window is
// taken only when neither is there and the wait is over.
TEST(TrayPathTest, TheIconWaitsForAHostAndAWindowStandsInWhenNoneCame) {
    struct Case {
        TrayState state;
        TrayPath path;
    } cases[] = {
        {{false, false, false}, TrayPath::wait},
        {{false, false, true}, TrayPath::window},
        {{true, false, false}, TrayPath::statusNotifier},
        {{true, true, true}, TrayPath::statusNotifier},
        {{false, true, false}, TrayPath::xembed},
        {{false, true, true}, TrayPath::xembed},
        // A panel offering both: its StatusNotifierItem host is awaited until the watcher answered.
        {{false, true, false, false, true}, TrayPath::wait},
        {{true, true, false, false, true}, TrayPath::statusNotifier},
    };
    // The message prints only three of the flags, so the plain XEmbed row and the first row with
    // five flags print alike; the expected path, xembed or wait, tells them apart.
    for (const Case& c : cases)
        EXPECT_EQ(chooseTrayPath(c.state), c.path)
            << c.state.sniHostRegistered << c.state.xembedAvailable << c.state.waitedLongEnough;
}

// The item's surroundings, all under the test's control. The item keeps lambdas that read these
// members, so it must not outlive the fixture; each test holds it in a local, which is destroyed
// first.
class StatusItemQtTest : public ::testing::Test {
protected:
    // Qt allows no widget before the application object exists, so this has to run before a test
    // body makes an item.
    void SetUp() override { testing_support::qtApplication(); }

    // The probe reads the flags anew whenever it is asked, so a test changes the surroundings by
    // assigning a flag and the item notices at its next look. The last probe function stores the
    // item's callback for hostAppears().
    std::unique_ptr<StatusItemQt> make() {
        platform::TrayProbe probe{[this] { return sniHost; }, [this] { return xembed; },
                                  [this] { return noWatcher; },
                                  [this](std::function<void()> onChange) { changed = std::move(onChange); }};
        return std::make_unique<StatusItemQt>(clock, scheduler, log, probe, [this] { return steady; });
    }

    // What the bus would say: a watcher with a host came.
    void hostAppears() {
        // Both flags change before the callback runs, so an item that probes from inside it sees
        // the new state.
        sniHost = true;
        noWatcher = false;
        // A failed ASSERT leaves only this helper, not the calling test. It is needed because
        // calling an empty std::function throws.
        ASSERT_TRUE(changed);
        changed();
    }

    // A tree with a single entry row. The row stands at index 0 but has tag 4, so a choice that
    // reports 4 must have taken it from the tag and not from the position.
    static menu::Item oneRow(std::string title) {
        menu::Item root;
        menu::Item row;
        row.id = "entry/U1";
        row.title = std::move(title);
        row.action = menu::Action::showReminder;
        row.tag = 4;
        row.reminderUUID = "U1";
        root.submenu.push_back(row);
        return root;
    }

    testing_support::ManualClock clock{plist::Date{1000}};
    // Only the tests change this value. Advancing the scheduler or the wall clock leaves it alone,
    // so the expiry of an open menu has to be driven by adding to it.
    double steady = 500; // the monotonic clock's seconds
    // Built on the clock, so it must stay declared after it: members are initialised in
    // declaration order.
    testing_support::ManualScheduler scheduler{clock};
    testing_support::RecordingLog log;
    bool sniHost = false;
    bool xembed = false;
    bool noWatcher = false;
    std::function<void()> changed;
};

TEST_F(StatusItemQtTest, WithoutAnyTrayAWindowOffersTheMenuAfterTheWaitAndSaysWhyOnce) {
    auto item = make();
    item->setMenu(oneRow("Call Ann"));
    // The wait lasts thirty seconds: at 29 the item still waits, and the one second added below
    // brings the window.
    scheduler.advance(29);
    EXPECT_EQ(item->path(), TrayPath::wait);
    EXPECT_FALSE(item->window());

    scheduler.advance(1);
    ASSERT_EQ(item->path(), TrayPath::window);
    ASSERT_TRUE(item->window());
    EXPECT_EQ(item->window()->menuButton()->menu(), item->trayMenu().menu());
    EXPECT_EQ(shownRows(item->trayMenu()), QStringList{"Call Ann"});
    // A further minute of looking in vain must not add a second log line.
    scheduler.advance(60);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.anyContains("no system tray"));
    EXPECT_EQ(scheduler.pendingTimers(), 1u) << "the window keeps looking for a tray";
}

// GNOME without a tray extension: the bus says at once that no watcher runs, so the window comes within
// a second instead of after the whole wait; a watcher with a host arriving later takes the icon.
TEST_F(StatusItemQtTest, WithNoWatcherTheWindowComesAtOnceAndGivesWayToATrayThatAppears) {
    noWatcher = true;
    auto item = make();
    EXPECT_EQ(item->path(), TrayPath::wait) << "an XEmbed tray starting with the session may still come";
    scheduler.advance(1);
    ASSERT_EQ(item->path(), TrayPath::window);
    // A QPointer turns null when its object is destroyed, which lets the test tell a window that
    // is merely hidden from one that is deleted.
    QPointer<platform::NoTrayWindow> window = item->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(log.anyContains("no StatusNotifierWatcher on the session bus"));

    // The menu open from the window's button runs in its own loop: the move waits until it closed.
    emit item->trayMenu().menu()->aboutToShow();
    hostAppears();
    EXPECT_EQ(item->path(), TrayPath::window);
    // The path is read a second after the menu closed, which gives the postponed move its turn on
    // the scheduler.
    emit item->trayMenu().menu()->aboutToHide();
    scheduler.advance(1);
    EXPECT_EQ(item->path(), TrayPath::statusNotifier);
    EXPECT_FALSE(item->window());
    ASSERT_TRUE(window) << "deleted later, never under its own frame";
    EXPECT_FALSE(window->isVisible());
    // No event loop runs here, so the pending deleteLater is carried out by hand; only then does
    // the pointer become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    // With a tray found the looking ends, so no timer may remain.
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    EXPECT_TRUE(log.anyContains("a system tray appeared"));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(StatusItemQtTest, AnXEmbedTrayStartingAfterTheWindowTakesTheIconToo) {
    noWatcher = true;
    auto item = make();
    scheduler.advance(2);
    ASSERT_EQ(item->path(), TrayPath::window);
    // No callback announces this tray. Only the flag changes, and the look that goes on while the
    // window stands finds it within a second.
    xembed = true;
    scheduler.advance(1);
    EXPECT_EQ(item->path(), TrayPath::xembed);
    EXPECT_FALSE(item->window());
}

// Builds an entry's three rows under a group that only carries them: the caller splices the
// group's submenu into the root and drops the group. An empty countdown gives a due date row
// instead, so U1 with "" yields entry/U1/date, entry/U1/title and entry/U1/sep.
menu::Item entryGroup(const std::string& uuid, const std::string& title, const std::string& countdown,
                      std::int64_t tag) {
    menu::Item when;
    when.id = "entry/" + uuid + "/" + (countdown.empty() ? "date" : "countdown");
    when.title = countdown.empty() ? "Fri 1/1/2027 09:00 AM" : countdown;
    when.reminderUUID = uuid;
    menu::Item row;
    row.id = "entry/" + uuid + "/title";
    row.title = title;
    row.action = menu::Action::showReminder;
    row.tag = tag;
    row.reminderUUID = uuid;
    menu::Item group;
    group.submenu = {when, row, menu::Item::separator("entry/" + uuid + "/sep")};
    return group;
}

// Sends the key straight to the widget, so keyboard focus is not needed. sendEvent returns after
// delivery, and the effect can be checked on the next line.
void press(QWidget* widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// The window lists the next reminders with their countdowns, kept current by the ticks, and opens one
// from the keyboard alone.
TEST_F(StatusItemQtTest, TheWindowListsTheNextRemindersAndOpensOneByKeyboard) {
    noWatcher = true;
    auto item = make();
    std::vector<services::StatusItem::Choice> chosen;
    item->setChoiceHandler([&](const services::StatusItem::Choice& c) { chosen.push_back(c); });
    menu::Item root;
    menu::Item quit;
    quit.id = "quit";
    quit.title = "Quit Dorvane";
    quit.action = menu::Action::quit;
    root.submenu.push_back(quit);
    // Quit takes index 0 and each group adds three rows, so reminder i has its time at 1 + 3i and
    // its title at 2 + 3i. For U0 these are 1 and 2, for U1 they are 4 and 5; the edits further
    // down depend on this.
    for (int i = 0; i < 7; ++i) {
        menu::Item group = entryGroup("U" + std::to_string(i), "Reminder " + std::to_string(i),
                                      i == 1 ? "" : std::to_string(i) + " minutes", i);
        root.submenu.insert(root.submenu.end(), group.submenu.begin(), group.submenu.end());
    }
    // The lambda holds root by reference, so a later build would see the edits made below; setMenu
    // hands them over at once.
    item->setMenuSource([&] { return std::optional<menu::Item>(root); });
    scheduler.advance(1);
    platform::NoTrayWindow* window = item->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(item->menuDemand(), services::StatusItem::MenuDemand::full) << "the list is seen";
    ASSERT_EQ(window->reminders().size(), std::size_t(platform::NoTrayWindow::kShownReminders));
    EXPECT_EQ(window->reminders()[0].title, "Reminder 0");
    EXPECT_EQ(window->reminders()[0].when, "0 minutes");
    EXPECT_EQ(window->reminders()[1].when, "Fri 1/1/2027 09:00 AM") << "no countdown: the due date";
    EXPECT_EQ(window->reminderList()->item(0)->text(), "Reminder 0\n0 minutes");
    EXPECT_GE(window->width(), 360);
    EXPECT_GE(window->height(), 300);
    accessibility_checks::expectEveryControlNamed(*window, "the window without a tray");

    // The pointer is kept to show that a tick changes the text of the same list item. A rebuilt
    // list would have a different one.
    QListWidgetItem* first = window->reminderList()->item(0);
    root.submenu[1].title = "3 seconds"; // a tick later
    item->setMenu(root);
    EXPECT_EQ(window->reminders()[0].when, "3 seconds");
    EXPECT_EQ(window->reminderList()->item(0), first) << "changed in place";
    EXPECT_EQ(first->text(), "Reminder 0\n3 seconds");

    QListWidget* list = window->reminderList();
    // One Down goes from the first reminder to the second, so Return must choose U1 with tag 1,
    // its loop index.
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, menu::Action::showReminder);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");
    EXPECT_EQ(chosen[0].tag, 1);

    // Refilled with the selection on the same reminder, wherever it moved.
    std::swap(root.submenu[1], root.submenu[4]);
    // The two swaps exchange the time and title rows of U0 and U1, which moves U1 from the second
    // place to the first. The selection has to follow the reminder and not stay on its old row
    // number.
    std::swap(root.submenu[2], root.submenu[5]);
    item->setMenu(root);
    EXPECT_EQ(window->reminders()[list->currentRow()].reminderUUID, "U1");

    EXPECT_EQ(window->menuButton()->menu(), item->trayMenu().menu());
    EXPECT_EQ(window->menuButton()->text(), "&Menu");

    // Closing it minimises it; starting Dorvane again brings it back.
    window->close();
    EXPECT_TRUE(window->isMinimized());
    item->showWindowAgain();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(StatusItemQtTest, AHostArrivingDuringTheWaitGetsTheIcon) {
    auto item = make();
    scheduler.advance(5);
    EXPECT_EQ(item->path(), TrayPath::wait);
    // Only the flag is set and no callback is made, so it is the repeated look during the wait
    // that must find the host.
    sniHost = true;
    scheduler.advance(1);
    EXPECT_EQ(item->path(), TrayPath::statusNotifier);
    EXPECT_FALSE(item->window());
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    // A tray that comes within the wait is the ordinary case and leaves no line in the log.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(StatusItemQtTest, AnXEmbedTrayIsUsedAtOnce) {
    xembed = true;
    auto item = make();
    // Checked before any time passes: the choice was made during construction, and no timer was
    // left behind.
    EXPECT_EQ(item->path(), TrayPath::xembed);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// Renders at a fixed size and in one pixel format, because images of different formats compare as
// unequal and the pixel checks below need known coordinates.
QImage at32(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(StatusItemQtTest, TheIconIsReplacedOnlyWhenItsNameOrCountChanges) {
    for (const char* name : {":/clock", ":/clock2", ":/clock3", ":/clock4"})
        EXPECT_TRUE(QFile::exists(name)) << name;
    auto item = make();
    // Taken as a baseline after construction. Setting "clock" and an empty title then replaces
    // nothing, so these are what a new item already shows.
    std::size_t first = item->iconReplacements();
    QImage plain = at32(item->icon());
    item->setIcon("clock");
    item->setTitle("");
    EXPECT_EQ(item->iconReplacements(), first);

    item->setTitle("2");
    EXPECT_EQ(item->iconReplacements(), first + 1);
    EXPECT_EQ(item->toolTip(), "Dorvane (2)");
    QImage badged = at32(item->icon());
    EXPECT_NE(badged, plain);
    // The badge sits at the lower right and leaves the upper left alone.
    EXPECT_NE(badged.pixel(28, 28), plain.pixel(28, 28));
    EXPECT_EQ(badged.pixel(6, 6), plain.pixel(6, 6));

    item->setTitle("2");
    item->setIcon("clock");
    EXPECT_EQ(item->iconReplacements(), first + 1);
    item->setIcon("clock3");
    EXPECT_EQ(item->iconReplacements(), first + 2);
    item->setTitle("");
    EXPECT_EQ(item->toolTip(), "Dorvane");
}

TEST_F(StatusItemQtTest, NoIconIsTransparentAndAnUnknownOneIsTheClockLoggedOnce) {
    auto item = make();
    QImage clock = at32(item->icon());
    item->setIcon("");
    QImage none = at32(item->icon());
    EXPECT_EQ(qAlpha(none.pixel(16, 16)), 0);
    item->setIcon("menu_item_icon_nowhere.tif");
    EXPECT_EQ(at32(item->icon()), clock);
    // Going back to a known icon makes the next unknown name a real change and not a repeat, and
    // still only one line is logged.
    item->setIcon("clock");
    item->setIcon("menu_item_icon_nowhere.tif");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(StatusItemQtTest, AnOpenMenuCountsAsClosedSixtySecondsAfterItsLastSign) {
    auto item = make();
    item->setMenu(oneRow("Call Ann"));
    QMenu* menu = item->trayMenu().menu();
    EXPECT_FALSE(item->isMenuOpen());
    // The signal alone marks the menu as open; nothing is shown on screen.
    emit menu->aboutToShow();
    EXPECT_TRUE(item->isMenuOpen());
    steady += 59;
    EXPECT_TRUE(item->isMenuOpen());
    emit menu->hovered(menu->actions()[0]);
    // The wall clock stepping back an hour (or on) changes nothing: the time-out is monotonic.
    clock.advance(-3600);
    // The hover at 559 started the sixty seconds afresh, so at 618 the menu is still open although
    // 118 seconds have passed since it was shown. One more second makes it 60 since the hover, and
    // it counts as closed.
    steady += 59;
    EXPECT_TRUE(item->isMenuOpen());
    clock.advance(7200);
    steady += 1;
    EXPECT_FALSE(item->isMenuOpen());

    emit menu->aboutToShow();
    EXPECT_TRUE(item->isMenuOpen());
    emit menu->aboutToHide();
    EXPECT_FALSE(item->isMenuOpen());
}

// The menu as nobody sees it: closed, its rows are built only when it is about to show, kept live in place
// while open, and freed a while after it closed.
TEST_F(StatusItemQtTest, AClosedMenuIsBuiltWhenAboutToShowLiveWhileOpenAndFreedAfterClosing) {
    // The icon is placed at once, so no wait timer runs and no window shows the menu's rows;
    // demand depends on the menu alone.
    xembed = true;
    auto item = make();
    int built = 0;
    std::string title = "Call Ann";
    item->setMenuSource([&]() -> std::optional<menu::Item> {
        ++built;
        return oneRow(title);
    });
    QMenu* menu = item->trayMenu().menu();
    EXPECT_EQ(item->menuDemand(), services::StatusItem::MenuDemand::none);
    item->menuOutdated(); // ticks with the menu closed
    item->menuOutdated();
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(menu->actions().isEmpty());

    emit menu->aboutToShow();
    EXPECT_EQ(built, 1);
    ASSERT_EQ(menu->actions().size(), 1);
    // Kept to compare by identity: an update in place leaves this same action in the menu.
    QAction* row = menu->actions()[0];
    EXPECT_EQ(shownRows(item->trayMenu()), QStringList{"Call Ann"});
    EXPECT_EQ(item->menuDemand(), services::StatusItem::MenuDemand::live);

    // Open: a tick's tree changes the row in place.
    item->setMenu(oneRow("Call Ann now"));
    EXPECT_EQ(menu->actions(), QList<QAction*>{row});
    EXPECT_EQ(shownRows(item->trayMenu()), QStringList{"Call Ann now"});

    // Asked again while open (a host opening a submenu), with a row more waiting: nothing moves.
    menu::Item two = oneRow("Call Ann now");
    two.submenu.insert(two.submenu.begin(), oneRow("Call Bob").submenu[0]);
    // oneRow gives every row the same id, so the added one needs its own to count as another
    // entry.
    two.submenu[0].id = "entry/U2";
    item->setMenu(two);
    emit menu->aboutToShow();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(menu->actions(), QList<QAction*>{row});
    EXPECT_EQ(shownRows(item->trayMenu()), QStringList{"Call Ann now"});
    // Takes back the waiting extra row, so that the rows shown match the latest tree when the menu
    // is reopened below.
    item->setMenu(oneRow("Call Ann now"));

    // Closed and opened again before any tick: the rows are current, nothing is built.
    emit menu->aboutToHide();
    emit menu->aboutToShow();
    EXPECT_EQ(built, 1);
    emit menu->aboutToHide();
    EXPECT_EQ(item->menuDemand(), services::StatusItem::MenuDemand::none);
    int released = 0;
    item->setRowsReleasedHandler([&] { ++released; });
    item->menuOutdated();
    // Stops one second short of the release: the rows must still be there, and the next second
    // must free them and call the handler once.
    scheduler.advance(StatusItemQt::kMenuReleaseSeconds - 1);
    EXPECT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(released, 0) << "what builds the rows fast is kept while they are";
    scheduler.advance(1);
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_EQ(released, 1);

    title = "Call Bob";
    // The rows were freed, so this opening has to ask the source again and picks up the new title.
    emit menu->aboutToShow();
    EXPECT_EQ(built, 2);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(shownRows(item->trayMenu()), QStringList{"Call Bob"});
}

TEST_F(StatusItemQtTest, AMenuThatNeverSaidItClosedIsFreedAllTheSame) {
    xembed = true;
    auto item = make();
    item->setMenuSource([&]() -> std::optional<menu::Item> { return oneRow("Call Ann"); });
    QMenu* menu = item->trayMenu().menu();
    emit menu->aboutToShow();
    clock.advance(-3600);
    steady += StatusItemQt::kMenuOpenExpirySeconds;
    // aboutToHide was never emitted. The expiry has been reached on the monotonic clock, and this
    // tick lets the item notice it and start the countdown to the release; the wall clock set back
    // an hour must not matter.
    item->menuOutdated();
    scheduler.advance(StatusItemQt::kMenuReleaseSeconds);
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(StatusItemQtTest, AMenuThatCannotBeBuiltKeepsWhatItHad) {
    xembed = true;
    auto item = make();
    bool fails = false;
    item->setMenuSource([&]() -> std::optional<menu::Item> {
        if (fails)
            return std::nullopt;
        return oneRow("Call Ann");
    });
    QMenu* menu = item->trayMenu().menu();
    emit menu->aboutToShow();
    emit menu->aboutToHide();
    // Marks the rows as stale. Without it the next opening would find them current and never ask
    // the source, and the failure would go untested.
    item->menuOutdated();
    fails = true;
    // The source now returns nullopt, and the menu must open with its old rows and not empty.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(shownRows(item->trayMenu()), QStringList{"Call Ann"});
}

TEST_F(StatusItemQtTest, ChoosingAnEntryReachesTheHandlerWithTagAndReminder) {
    auto item = make();
    std::vector<services::StatusItem::Choice> chosen;
    item->setChoiceHandler([&](const services::StatusItem::Choice& c) { chosen.push_back(c); });
    item->setMenu(oneRow("Call Ann"));
    // The row lives in the entries' list and not in an action of its own, so the list must exist
    // before it can be activated.
    ASSERT_TRUE(item->trayMenu().entryList());
    item->trayMenu().entryList()->activate(0, false); // as a click on the row
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, menu::Action::showReminder);
    EXPECT_EQ(chosen[0].tag, 4);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");
}

} // namespace
