#include "platform/qt/tray/StatusItemQt.h"

#include "ManualClock.h"
#include "ManualScheduler.h"
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "platform/qt/tray/NoTrayWindow.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using platform::chooseTrayPath;
using platform::StatusItemQt;
using platform::TrayPath;
using platform::TrayState;

TEST(TrayPathTest, TheIconWaitsForAHostAndAWindowStandsInWhenNoneCame) {
    struct Case {
        TrayState state;
        TrayPath path;
    } cases[] = {
        {{false, false, false}, TrayPath::wait},          {{false, false, true}, TrayPath::window},
        {{true, false, false}, TrayPath::statusNotifier}, {{true, true, true}, TrayPath::statusNotifier},
        {{false, true, false}, TrayPath::xembed},         {{false, true, true}, TrayPath::xembed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseTrayPath(c.state), c.path)
            << c.state.sniHostRegistered << c.state.xembedAvailable << c.state.waitedLongEnough;
}

class StatusItemQtTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::qtApplication(); }

    std::unique_ptr<StatusItemQt> make() {
        platform::TrayProbe probe{[this] { return sniHost; }, [this] { return xembed; }};
        return std::make_unique<StatusItemQt>(clock, scheduler, log, probe, [this] { return steady; });
    }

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
    double steady = 500; // the monotonic clock's seconds
    testing_support::ManualScheduler scheduler{clock};
    testing_support::RecordingLog log;
    bool sniHost = false;
    bool xembed = false;
};

TEST_F(StatusItemQtTest, WithoutAnyTrayAWindowOffersTheMenuAfterTheWaitAndSaysWhyOnce) {
    auto item = make();
    item->setMenu(oneRow("Call Ann"));
    scheduler.advance(29);
    EXPECT_EQ(item->path(), TrayPath::wait);
    EXPECT_FALSE(item->window());

    scheduler.advance(1);
    ASSERT_EQ(item->path(), TrayPath::window);
    ASSERT_TRUE(item->window());
    EXPECT_EQ(item->window()->menuButton()->menu(), item->trayMenu().menu());
    EXPECT_EQ(item->trayMenu().menu()->actions()[0]->text(), "Call Ann");
    scheduler.advance(60);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.anyContains("no system tray"));
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(StatusItemQtTest, AHostArrivingDuringTheWaitGetsTheIcon) {
    auto item = make();
    scheduler.advance(5);
    EXPECT_EQ(item->path(), TrayPath::wait);
    sniHost = true;
    scheduler.advance(1);
    EXPECT_EQ(item->path(), TrayPath::statusNotifier);
    EXPECT_FALSE(item->window());
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(StatusItemQtTest, AnXEmbedTrayIsUsedAtOnce) {
    xembed = true;
    auto item = make();
    EXPECT_EQ(item->path(), TrayPath::xembed);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

QImage at32(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(StatusItemQtTest, TheIconIsReplacedOnlyWhenItsNameOrCountChanges) {
    for (const char* name : {":/clock", ":/clock2", ":/clock3", ":/clock4"})
        EXPECT_TRUE(QFile::exists(name)) << name;
    auto item = make();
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
    item->setIcon("clock");
    item->setIcon("menu_item_icon_nowhere.tif");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(StatusItemQtTest, AnOpenMenuCountsAsClosedSixtySecondsAfterItsLastSign) {
    auto item = make();
    item->setMenu(oneRow("Call Ann"));
    QMenu* menu = item->trayMenu().menu();
    EXPECT_FALSE(item->isMenuOpen());
    emit menu->aboutToShow();
    EXPECT_TRUE(item->isMenuOpen());
    steady += 59;
    EXPECT_TRUE(item->isMenuOpen());
    emit menu->hovered(menu->actions()[0]);
    // The wall clock stepping back an hour (or on) changes nothing: the time-out is monotonic.
    clock.advance(-3600);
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
    QAction* row = menu->actions()[0];
    EXPECT_EQ(row->text(), "Call Ann");
    EXPECT_EQ(item->menuDemand(), services::StatusItem::MenuDemand::live);

    // Open: a tick's tree changes the row in place.
    item->setMenu(oneRow("Call Ann now"));
    EXPECT_EQ(menu->actions(), QList<QAction*>{row});
    EXPECT_EQ(row->text(), "Call Ann now");

    // Asked again while open (a host opening a submenu), with a row more waiting: nothing moves.
    menu::Item two = oneRow("Call Ann now");
    two.submenu.insert(two.submenu.begin(), oneRow("Call Bob").submenu[0]);
    two.submenu[0].id = "entry/U2";
    item->setMenu(two);
    emit menu->aboutToShow();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(menu->actions(), QList<QAction*>{row});
    item->setMenu(oneRow("Call Ann now"));

    // Closed and opened again before any tick: the rows are current, nothing is built.
    emit menu->aboutToHide();
    emit menu->aboutToShow();
    EXPECT_EQ(built, 1);
    emit menu->aboutToHide();
    EXPECT_EQ(item->menuDemand(), services::StatusItem::MenuDemand::none);
    item->menuOutdated();
    scheduler.advance(StatusItemQt::kMenuReleaseSeconds - 1);
    EXPECT_EQ(menu->actions().size(), 1);
    scheduler.advance(1);
    EXPECT_TRUE(menu->actions().isEmpty());

    title = "Call Bob";
    emit menu->aboutToShow();
    EXPECT_EQ(built, 2);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Call Bob");
}

TEST_F(StatusItemQtTest, AMenuThatNeverSaidItClosedIsFreedAllTheSame) {
    xembed = true;
    auto item = make();
    item->setMenuSource([&]() -> std::optional<menu::Item> { return oneRow("Call Ann"); });
    QMenu* menu = item->trayMenu().menu();
    emit menu->aboutToShow();
    clock.advance(-3600);
    steady += StatusItemQt::kMenuOpenExpirySeconds;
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
    item->menuOutdated();
    fails = true;
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Call Ann");
}

TEST_F(StatusItemQtTest, ChoosingAnEntryReachesTheHandlerWithTagAndReminder) {
    auto item = make();
    std::vector<services::StatusItem::Choice> chosen;
    item->setChoiceHandler([&](const services::StatusItem::Choice& c) { chosen.push_back(c); });
    item->setMenu(oneRow("Call Ann"));
    item->trayMenu().menu()->actions()[0]->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, menu::Action::showReminder);
    EXPECT_EQ(chosen[0].tag, 4);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");
}

} // namespace
