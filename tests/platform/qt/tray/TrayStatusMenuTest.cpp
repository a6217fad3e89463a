#include "app/TrayStatusMenu.h"

#include "AppHarness.h"
#include "QtTestApplication.h"
#include "ShownRows.h"
#include "app/AppController.h"
#include "platform/qt/tray/EntryRowsView.h"
#include "platform/qt/tray/StatusItemQt.h"
#include "platform/services/HotKeys.h"
#include "store/ReminderQueue.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

class NoHotKeys : public services::HotKeys {
public:
    bool registerHotKey(int) override { return false; }
    void unregisterHotKey(int) override {}
    bool isRegistered(int) const override { return false; }
    void setHandler(std::function<void(int)>) override {}
};

// The application as main() wires it on an XEmbed tray, in virtual time: what a closed menu costs and
// what the user sees when it opens.
class TrayStatusMenuTest : public ::testing::Test {
protected:
    struct Application {
        Application() { testing_support::qtApplication(); }
    } application;
    testing_support::AppHarness h{plist::Date{700000000.0}, {"Europe/Berlin", "en_US"}};
    NoHotKeys hotKeys;
    platform::StatusItemQt statusItem{h.clock, h.scheduler, h.log,
                                      platform::TrayProbe{[] { return false; }, [] { return true; }}};
    app::TrayStatusMenu trayMenu{
        {statusItem, hotKeys, h.prefs, h.clock, h.log, h.nullAlerts, h.nullMail, h.locality}};
    std::unique_ptr<app::AppController> controller;

    void SetUp() override {
        h.prefs.set("reminderQueue", plist::Array{plist::Date{700000100.0}, plist::Date{700090000.0}});
        h.prefs.set("reminderDescriptions", plist::Array{"Call Ann", "Water the plants"});
        h.prefs.set("useCountdown", true);
        controller = std::make_unique<app::AppController>(h.appServices({.menu = &trayMenu}));
        trayMenu.setController(*controller);
        controller->init();
    }

    QMenu* menu() { return statusItem.trayMenu().menu(); }
    // 3,000 more entries a minute apart, saved: a queue far longer than a menu shows.
    void appendLongQueue() {
        for (int i = 0; i < 3000; ++i) {
            store::ReminderEntry entry = store::newReminderEntry(h.clock.now());
            entry.description = "Entry " + std::to_string(i);
            entry.dueDate = plist::Date{700200000.0 + 60.0 * i};
            controller->queue().append(entry);
        }
        controller->saveDefaults();
        h.scheduler.advance(0);
    }
    bool row(const QString& text) { return testing_support::shownRows(statusItem.trayMenu()).contains(text); }
};

TEST_F(TrayStatusMenuTest, AClosedMenuHasNoRowsAndOpensWithTheQueueAsItIsNow) {
    h.scheduler.advance(5);
    EXPECT_TRUE(menu()->actions().isEmpty());

    emit menu()->aboutToShow();
    EXPECT_TRUE(row("Quit Dorvane"));
    EXPECT_TRUE(row("    Call Ann"));
    EXPECT_TRUE(row("1 minutes, 35 seconds"));

    // Open, the countdown moves in its own row at every tick.
    const auto countdown = testing_support::shownRows(statusItem.trayMenu()).indexOf("1 minutes, 35 seconds");
    h.scheduler.advance(1);
    EXPECT_EQ(testing_support::shownRows(statusItem.trayMenu()).value(countdown), "1 minutes, 34 seconds");

    emit menu()->aboutToHide();
    h.scheduler.advance(platform::StatusItemQt::kMenuReleaseSeconds + 1);
    EXPECT_TRUE(menu()->actions().isEmpty());

    // The entry fired meanwhile; opened again, the menu shows it so.
    h.scheduler.advance(150);
    emit menu()->aboutToShow();
    EXPECT_TRUE(row("Expired: 1 m ago"));
    EXPECT_TRUE(row("    Water the plants"));
    EXPECT_TRUE(h.log.lines.empty()) << h.log.lines.front();
}

// A long queue in an open menu: each tick builds and updates only the entries in sight (and a margin),
// while the rows far out of sight keep what the showing gave them until the next one.
TEST_F(TrayStatusMenuTest, AnOpenMenuKeepsOnlyTheEntriesInSightCurrent) {
    appendLongQueue();
    menu()->popup(QPoint(0, 0));
    ASSERT_TRUE(menu()->isVisible());
    platform::EntryRowsView* list = statusItem.trayMenu().entryList();
    ASSERT_TRUE(list);
    const std::size_t rows = list->rowCount();
    ASSERT_GT(rows, 9000u);
    const auto sight = statusItem.entriesInSight();
    ASSERT_TRUE(sight);
    EXPECT_EQ(sight->first, 0u);
    EXPECT_LT(sight->second, 100u);
    const QString firstCountdown = list->row(1).text, lastCountdown = list->row(rows - 2).text;

    h.scheduler.advance(1);
    EXPECT_NE(list->row(1).text, firstCountdown) << "in sight: current";
    EXPECT_EQ(list->row(rows - 2).text, lastCountdown) << "far out of sight: left as it was";
    EXPECT_LT(statusItem.trayMenu().lastStats().textChanges, 200u);

    // Scrolled to the end, the entries there are the ones kept current.
    list->setCurrentRow(rows - 1);
    h.scheduler.advance(1);
    EXPECT_NE(list->row(rows - 2).text, lastCountdown);
    menu()->hide();
}

// The first showing lays the whole queue out from its entries' shapes and makes only the rows in sight
// (and a margin): the list has every row for its scroll range and its reader, and scrolling makes the
// rows it reaches from the queue as it is then.
TEST_F(TrayStatusMenuTest, TheFirstShowingMakesOnlyTheRowsInSight) {
    appendLongQueue();
    statusItem.trayMenu().fitInto(400);
    menu()->popup(QPoint(0, 0));
    (void)menu()->grab();
    platform::EntryRowsView* list = statusItem.trayMenu().entryList();
    ASSERT_TRUE(list);
    const std::size_t rows = list->rowCount();
    ASSERT_EQ(rows, 4u * 3002 - 1) << "date, countdown, title and separator each";
    std::size_t pending = 0;
    for (std::size_t i = 0; i < rows; ++i)
        pending += list->row(i).pending ? 1 : 0;
    EXPECT_GT(pending, rows - 600) << "at most the widest entries, those in sight and a margin";
    EXPECT_EQ(list->row(2).text, "    Call Ann");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list->action())->text(QAccessible::Name),
              "Reminder queue, 3002 reminders");

    h.clock.advance(60);
    list->scrollTo(rows - 1);
    (void)menu()->grab();
    EXPECT_EQ(list->row(rows - 1).text, "    Entry 2999");
    EXPECT_FALSE(list->row(rows - 2).pending);
    menu()->hide();
    EXPECT_TRUE(h.log.lines.empty()) << h.log.lines.front();
}

TEST_F(TrayStatusMenuTest, SyncStatesShowTheirOwnDrawingsAndNoneGivesTheChosenClockBack) {
    h.prefs.set("clockoption", std::int64_t{3});
    controller->changeClockIcon({{"value", std::int64_t{3}}});
    EXPECT_EQ(statusItem.iconName(), "clock3");
    for (const char* state : {"green", "yellow", "yellow_upload", "yellow_merge", "yellow_download", "red",
                              "red_upload", "red_download"}) {
        SCOPED_TRACE(state);
        trayMenu.showSyncState(state);
        h.scheduler.advance(1);
        EXPECT_EQ(statusItem.iconName(), std::string("menu_item_icon_") + state);
        EXPECT_FALSE(statusItem.icon().isNull());
    }
    trayMenu.showSyncState("something else"); // unknown: the icon stays
    EXPECT_EQ(statusItem.iconName(), "menu_item_icon_red_download");

    // A clock chosen meanwhile waits until sync is no longer in use.
    h.prefs.set("clockoption", std::int64_t{2});
    controller->changeClockIcon({{"value", std::int64_t{2}}});
    EXPECT_EQ(statusItem.iconName(), "menu_item_icon_red_download");
    trayMenu.showSyncState("none");
    EXPECT_EQ(statusItem.iconName(), "clock2");
    h.scheduler.advance(1);
    EXPECT_FALSE(h.log.anyContains("no icon named"));
}

// The tray's tool tip has the next reminders to the minute, closed menu or not: it changes when its
// minute does, not every second. No alert is open, so nothing asks for attention.
TEST_F(TrayStatusMenuTest, TheToolTipTellsTheNextRemindersToTheMinute) {
    h.scheduler.advance(5); // 95 s before the call
    const std::string first = statusItem.toolTipText();
    EXPECT_TRUE(first.starts_with("Call Ann: in 2 minutes\nWater the plants: in 1 day, 1 hour")) << first;
    h.scheduler.advance(74); // 21 s left, a second before the wall clock's next minute
    EXPECT_EQ(statusItem.toolTipText(), first);
    h.scheduler.advance(1);
    EXPECT_TRUE(statusItem.toolTipText().starts_with("Call Ann: in 1 minute\n")) << statusItem.toolTipText();
    h.scheduler.advance(20);
    EXPECT_TRUE(statusItem.toolTipText().starts_with("Call Ann: expired\n")) << statusItem.toolTipText();
    EXPECT_FALSE(statusItem.needsAttention());
    EXPECT_TRUE(menu()->actions().isEmpty());
}

} // namespace
