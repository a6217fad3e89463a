// Runs under dbus-run-session: the tray item as a StatusNotifierItem on that private session bus, called
// from a connection of its own as a host (or any other client of the user's bus) calls it.
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "PrivateBus.h"
#include "RecordingLog.h"
#include "ShownRows.h"
#include "platform/qt/tray/NoTrayWindow.h"
#include "platform/qt/tray/StatusItemQt.h"
#include "platform/qt/tray/StatusNotifierItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

using platform::DBusMenuExporter;
using platform::StatusItemQt;
using platform::StatusNotifierItem;
using Demand = services::StatusItem::MenuDemand;

// The order of the rows matters: tests find "Sort Queue" as the root's first child, "By Name" as
// its only child, and the countdown as the root's second child.
menu::Item queueMenu(const std::string& countdown) {
    menu::Item root;
    menu::Item sort;
    sort.id = "sort";
    sort.title = "Sort Queue";
    menu::Item byName;
    byName.id = "sort/5";
    byName.title = "By Name";
    byName.action = menu::Action::sortByName;
    byName.checkable = true;
    sort.submenu.push_back(byName);
    root.submenu.push_back(sort);
    menu::Item row;
    row.id = "entry/U1/countdown";
    row.title = countdown;
    row.reminderUUID = "U1";
    root.submenu.push_back(row);
    return root;
}

// Time and the desktop are both under the test's hand. The waits for a lost host run on scheduler,
// the age of a host's last call is measured on steady, and the desktop is two flags read through
// the probe. Moving one of the two times leaves the other where it was.
class StatusNotifierSession : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, which copes with
    // an item that was never made.
    void SetUp() override {
        testing_support::qtApplication();
        ASSERT_TRUE(host.isConnected()) << "no session bus; run under dbus-run-session";
        // The lambdas read the fixture's flags each time they are asked, so a test changes the
        // desktop by setting a flag. The last one keeps the item's callback, which hostIs then
        // calls.
        platform::TrayProbe probe{
            [this] { return hostThere; },
            [this] { return xembedThere; },
            {},
            [this](std::function<void()> onChange) { desktopChanged = std::move(onChange); }};
        item = std::make_unique<StatusItemQt>(clock, scheduler, log, probe, [this] { return steady; });
        ASSERT_NE(item->statusNotifier(), nullptr) << "the item was not exported on the session bus";
        // Kept as a copy because tests still ask the bus about this name after the item has been
        // withdrawn and statusNotifier() is null.
        service = item->statusNotifier()->serviceName();
        // A new tree is built from countdown on each request, so a changed countdown shows only
        // once the item asks its source again or is given a menu.
        item->setMenuSource([this]() -> std::optional<menu::Item> { return queueMenu(countdown); });
        // The choice is recorded and countdown changed before duringChoice runs, so a nested loop
        // started there already sees both.
        item->setChoiceHandler([this](const services::StatusItem::Choice& c) {
            chosen.push_back(c);
            countdown = "sorted"; // what the command changes shows in the rows at once
            if (duringChoice)
                duringChoice();
        });
    }
    // The item goes first, while the flags and handlers its lambdas reach through this still
    // exist. Dropping the connection's name makes the next test's connectToBus open a new
    // connection instead of getting this one back.
    void TearDown() override {
        item.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
    }

    // The item that answers lives in this same process, so events the call left queued are run
    // once before the caller looks at the result.
    QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
        m.setArguments(args);
        QDBusMessage reply = testing_support::PrivateBus::call(host, m);
        QCoreApplication::processEvents();
        return reply;
    }
    QDBusMessage callItem(const QString& member, const QVariantList& args) {
        return call(StatusNotifierItem::kPath, StatusNotifierItem::kInterface, member, args);
    }
    QDBusMessage callMenu(const QString& member, const QVariantList& args) {
        return call(DBusMenuExporter::kPath, DBusMenuExporter::kInterface, member, args);
    }
    // An error reply or an empty one carries no QDBusVariant and ends as an invalid QVariant, so
    // the caller's comparison fails instead of the test crashing.
    QVariant property(const QString& name) {
        QDBusMessage reply =
            call(StatusNotifierItem::kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {StatusNotifierItem::kInterface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // The row is the id the exported menu gave it, as model.children() returns it, not a position.
    // Asking over the bus checks what a host would be told, not just what the model holds.
    QString exportedLabel(int row) {
        QDBusMessage reply = callMenu(QStringLiteral("GetProperty"), {row, QStringLiteral("label")});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    // The desktop's StatusNotifierItem host comes or goes, as the bus would say.
    void hostIs(bool there) {
        // The flag changes before the callback runs, so an item that asks the probe from inside it
        // gets the new answer.
        hostThere = there;
        if (desktopChanged)
            desktopChanged();
    }
    // The bus itself is asked who owns the name, so this is independent of what the item believes
    // about its own state.
    bool itemOnBus() { return host.interface()->isServiceRegistered(service); }

    // True from the start, so that SetUp gets an item exported on the bus and not one of the other
    // tray paths.
    bool hostThere = true;
    bool xembedThere = false;
    std::function<void()> desktopChanged;
    std::function<void()> duringChoice;
    testing_support::ManualClock clock{plist::Date{1000}};
    // Built on clock, so it has to stay declared after it.
    testing_support::ManualScheduler scheduler{clock};
    testing_support::RecordingLog log;
    // Seconds on a clock that moves only when a test adds to it.
    double steady = 500;
    std::string countdown = "10 seconds";
    std::vector<services::StatusItem::Choice> chosen;
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
    std::unique_ptr<StatusItemQt> item;
    QString service;
};

// The table covers too few arguments, too many, wrong types and swapped order. Doubles for
// ContextMenu must be refused too, not rounded to a position.
TEST_F(StatusNotifierSession, EveryItemMethodRefusesWrongSignaturesAndTheItemLives) {
    struct Case {
        const char* member;
        QVariantList args;
    } wrong[] = {
        {"Activate", {}},
        {"Activate", {QStringLiteral("1"), QStringLiteral("2")}},
        {"Activate", {1, 2, 3}},
        {"ContextMenu", {1}},
        {"ContextMenu", {1.5, 2.5}},
        {"SecondaryActivate", {QStringLiteral("x")}},
        {"Scroll", {1, 2}},
        {"Scroll", {QStringLiteral("vertical"), 1}},
        {"ProvideXdgActivationToken", {1}},
        {"NoSuchMethod", {}},
    };
    for (const Case& c : wrong)
        EXPECT_EQ(callItem(QString::fromLatin1(c.member), c.args).type(), QDBusMessage::ErrorMessage)
            << c.member << " " << c.args.size();
    EXPECT_EQ(call(StatusNotifierItem::kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Get"), {StatusNotifierItem::kInterface, QStringLiteral("NoSuchProperty")})
                  .type(),
              QDBusMessage::ErrorMessage);
    // Status can be read but not written by a client, so even a Set with a well-formed value has
    // to come back as an error.
    EXPECT_EQ(call(StatusNotifierItem::kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Set"),
                   {StatusNotifierItem::kInterface, QStringLiteral("Status"),
                    QVariant::fromValue(QDBusVariant(QStringLiteral("Passive")))})
                  .type(),
              QDBusMessage::ErrorMessage);
    // None of the refused Activate and ContextMenu calls may have opened the menu before failing.
    EXPECT_FALSE(item->trayMenu().menu()->isVisible());

    // The same arguments that were refused in swapped order are accepted in the right one, which
    // shows the item still serves calls after all the errors.
    EXPECT_EQ(callItem(QStringLiteral("Scroll"), {1, QStringLiteral("vertical")}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(property(QStringLiteral("Status")).toString(), "Active");
    EXPECT_EQ(property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(), DBusMenuExporter::kPath);

    // Qt writes the introspection from the adaptor, custom types included.
    const QString xml = call(StatusNotifierItem::kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                             QStringLiteral("Introspect"), {})
                            .arguments()
                            .value(0)
                            .toString();
    // The signatures show that the custom types are registered: a(iiay) is an array of structs
    // with two integers and a byte array. The property strings stop before the tag's end, so they
    // match whether or not annotations follow inside the element.
    for (const char* part : {"<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"",
                             "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"",
                             "<method name=\"ContextMenu\">", "<signal name=\"NewStatus\">"})
        EXPECT_TRUE(xml.contains(QLatin1String(part))) << part << "\n" << xml.toStdString();
}

TEST_F(StatusNotifierSession, OpenAlertsAskForAttentionWithAnIconOfTheirOwn) {
    EXPECT_EQ(property(QStringLiteral("Status")).toString(), "Active");
    // Custom D-Bus types arrive still marshalled inside the variant, so qdbus_cast is needed to
    // unpack them.
    const auto icon = qdbus_cast<platform::SniPixmapList>(property(QStringLiteral("IconPixmap")));
    const auto attention =
        qdbus_cast<platform::SniPixmapList>(property(QStringLiteral("AttentionIconPixmap")));
    // These two must stop the test on failure, because the next line indexes the first element of
    // both lists.
    ASSERT_FALSE(icon.isEmpty());
    ASSERT_EQ(attention.size(), icon.size());
    EXPECT_NE(attention[0].argb, icon[0].argb);

    item->setNeedsAttention(true);
    EXPECT_EQ(property(QStringLiteral("Status")).toString(), "NeedsAttention");
    // Setting it twice and clearing it once must end in Active: attention is a state, not a count.
    item->setNeedsAttention(true);
    item->setNeedsAttention(false);
    EXPECT_EQ(property(QStringLiteral("Status")).toString(), "Active");
}

TEST_F(StatusNotifierSession, TheToolTipIsDorvaneWithTheNextReminders) {
    // The line break has to pass through unchanged: both reminders belong in the description, and
    // the title stays fixed.
    item->setToolTipText("Call Ann: 5 minutes, 3 seconds\nTea: 1 hours, 0 minutes, 3 seconds");
    const auto tip = qdbus_cast<platform::SniToolTip>(property(QStringLiteral("ToolTip")));
    EXPECT_EQ(tip.title, "Dorvane");
    EXPECT_EQ(tip.description, "Call Ann: 5 minutes, 3 seconds\nTea: 1 hours, 0 minutes, 3 seconds");
}

// The keyboard's way in: a host's Activate or ContextMenu pops the menu up, with the current rows, at
// the place given or at the pointer.
TEST_F(StatusNotifierSession, ActivateAndContextMenuOpenTheMenu) {
    QMenu* menu = item->trayMenu().menu();
    EXPECT_EQ(callItem(QStringLiteral("Activate"), {0, 0}).type(), QDBusMessage::ReplyMessage);
    // The reply can arrive before the popup is on screen, so its visibility is waited for.
    ASSERT_TRUE(testing_support::runUntil([&] { return menu->isVisible(); }));
    // This test never calls setMenu, so these rows can only have come from the menu source.
    EXPECT_EQ(testing_support::shownRows(item->trayMenu()), (QStringList{"Sort Queue", "10 seconds"}));
    EXPECT_EQ(item->menuDemand(), Demand::live);
    menu->hide();
    EXPECT_FALSE(item->isMenuOpen());

    EXPECT_EQ(callItem(QStringLiteral("ContextMenu"), {200, 150}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(testing_support::runUntil([&] { return menu->isVisible(); }));
    // The distance leaves room for the platform to shift the popup, yet still tells the given
    // place from the origin: a menu at (0, 0) would be 200 + 150 = 350 away and fail.
    EXPECT_LE((menu->geometry().topLeft() - QPoint(200, 150)).manhattanLength(), 200);
    menu->hide();
}

// GTK's hosts call AboutToShow(Group) when they open the menu and say nothing when it closes.
TEST_F(StatusNotifierSession, AMenuNobodySaidClosedIsHeldOnlyBrieflyAndKeptCurrentAfterwards) {
    item->setMenu(queueMenu("10 seconds"));
    EXPECT_EQ(item->menuDemand(), Demand::full); // the host has not said it announces
    // Id 0 is the root of the menu, here sent as a group of one.
    EXPECT_EQ(callMenu(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0})}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(item->isMenuOpen());
    EXPECT_EQ(item->menuDemand(), Demand::live);

    // The limit itself already counts as quiet: steady has moved exactly this far since the call
    // above. Demand then drops from live to full, not to none, so the rows are still kept up to
    // date.
    steady += StatusItemQt::kHostQuietSeconds;
    EXPECT_FALSE(item->isMenuOpen());
    EXPECT_EQ(item->menuDemand(), Demand::full);
    // A host that only asks for rows is kept current, never held in place.
    steady += StatusItemQt::kMenuOpenExpirySeconds - 1;
    // Asks for the whole tree (parent 0, depth -1, no property filter). It renews the host's
    // interest without marking the menu open.
    callMenu(QStringLiteral("GetLayout"), {0, -1, QStringList{}});
    EXPECT_FALSE(item->isMenuOpen());
    // One second short of the expiry, counted from GetLayout, demand is still full. The extra
    // second below reaches the limit exactly and ends it.
    steady += StatusItemQt::kMenuOpenExpirySeconds - 1;
    EXPECT_EQ(item->menuDemand(), Demand::full);
    steady += 1;
    EXPECT_EQ(item->menuDemand(), Demand::none);

    // A host that says so is believed at once: nothing is sent to a closed menu.
    callMenu(QStringLiteral("AboutToShow"), {0});
    EXPECT_EQ(item->menuDemand(), Demand::live);
    // The arguments are the id, the event, its data and a timestamp. The timestamp is written 0u
    // because the protocol's type for it is unsigned.
    callMenu(QStringLiteral("Event"),
             {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // Steady has not moved since AboutToShow, so it is the closed event alone that ends the
    // demand, not an expiry.
    EXPECT_EQ(item->menuDemand(), Demand::none);
    // A wall clock stepped back changes none of it.
    clock.advance(-86400);
    EXPECT_EQ(item->menuDemand(), Demand::none);
}

TEST_F(StatusNotifierSession, AClickShowsTheCommandsEffectInTheExportedRowsAtOnce) {
    callMenu(QStringLiteral("AboutToShow"), {0});
    // Ids are looked up through the model by position, because the bus calls need the numbers the
    // exporter assigned.
    const platform::DBusMenuModel& model = item->statusNotifier()->menu().model();
    const int sort = model.children(0).at(0);
    const int byName = model.children(sort).at(0);
    const int countdownRow = model.children(0).at(1);
    EXPECT_EQ(exportedLabel(countdownRow), "10 seconds");
    callMenu(QStringLiteral("Event"),
             {byName, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // The choice may be handed on after the Event call has been answered, so it is waited for.
    ASSERT_TRUE(testing_support::runUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen[0].action, menu::Action::sortByName);
    // The click alone ends the open state; no closed event was sent.
    EXPECT_FALSE(item->isMenuOpen());
    // The handler changed only countdown and nobody called setMenu, so the item must have asked
    // its source again after the command.
    EXPECT_EQ(exportedLabel(countdownRow), "sorted");
    // The tick that carries out the command reaches the host too.
    EXPECT_EQ(item->menuDemand(), Demand::full);
}

// A panel restarting brings its host back within the wait: the icon never leaves the tray (the item
// registers again by itself when the new watcher comes).
TEST_F(StatusNotifierSession, AHostBackWithinTheWaitKeepsTheIconInTheTray) {
    hostIs(false);
    // One second before the wait runs out, nothing may have changed yet.
    scheduler.advance(StatusItemQt::kHostReturnSeconds - 1);
    EXPECT_EQ(item->path(), platform::TrayPath::statusNotifier);
    EXPECT_TRUE(itemOnBus());
    hostIs(true);
    // Goes well past the moment the first wait would have ended, so a switch still pending after
    // the host's return would show here.
    scheduler.advance(StatusItemQt::kHostReturnSeconds * 2);
    EXPECT_EQ(item->path(), platform::TrayPath::statusNotifier);
    EXPECT_EQ(item->window(), nullptr);
    ASSERT_NE(item->statusNotifier(), nullptr);
    EXPECT_EQ(item->statusNotifier()->serviceName(), service);
    EXPECT_TRUE(log.anyContains("host is back"));
}

TEST_F(StatusNotifierSession, AHostGoneForGoodGivesWayToTheWindowUntilOneComesBack) {
    // Leaves the menu marked open, so that the switch has an open state to clear.
    callMenu(QStringLiteral("AboutToShow"), {0}); // the host had its menu open as it went
    hostIs(false);
    scheduler.advance(StatusItemQt::kHostReturnSeconds);
    EXPECT_EQ(item->path(), platform::TrayPath::window);
    ASSERT_NE(item->window(), nullptr);
    EXPECT_TRUE(item->window()->isVisible());
    EXPECT_EQ(item->statusNotifier(), nullptr);
    EXPECT_FALSE(itemOnBus()) << "a watcher coming now would show a second icon beside the window";
    EXPECT_FALSE(item->isMenuOpen());
    EXPECT_EQ(item->menuDemand(), Demand::full) << "the window's list of reminders is on screen";
    EXPECT_EQ(testing_support::shownRows(item->trayMenu()), (QStringList{"Sort Queue", "10 seconds"}));
    EXPECT_TRUE(log.anyContains("showing the Dorvane window"));
    // Runs whatever the switch posted while the host is still away, so that none of it is left to
    // run after the return below.
    scheduler.runPosted();

    // Coming back needs no wait: the path is checked without moving the scheduler.
    hostIs(true);
    EXPECT_EQ(item->path(), platform::TrayPath::statusNotifier);
    EXPECT_EQ(item->window(), nullptr);
    ASSERT_NE(item->statusNotifier(), nullptr);
    EXPECT_TRUE(itemOnBus());
    item->setMenu(queueMenu("9 seconds"));
    const platform::DBusMenuModel& model = item->statusNotifier()->menu().model();
    // The call goes to the service name kept in SetUp, so it also requires the newly exported item
    // to answer under the old name.
    EXPECT_EQ(exportedLabel(model.children(0).at(1)), "9 seconds");

    // And it may go again.
    hostIs(false);
    scheduler.advance(StatusItemQt::kHostReturnSeconds);
    EXPECT_EQ(item->path(), platform::TrayPath::window);
}

TEST_F(StatusNotifierSession, AnXEmbedTrayTakesTheIconWhenTheHostWentForGood) {
    // Set before the host goes, so the probe already reports this tray whenever the item looks for
    // another path. It is then preferred to the window.
    xembedThere = true;
    hostIs(false);
    scheduler.advance(StatusItemQt::kHostReturnSeconds);
    EXPECT_EQ(item->path(), platform::TrayPath::xembed);
    EXPECT_EQ(item->window(), nullptr);
    EXPECT_FALSE(itemOnBus());
}

TEST_F(StatusNotifierSession, TheMenuPoppedUpForTheHostClosesWhenTheHostWentForGood) {
    // This popup is the item's own widget, unlike a menu the host draws itself. The pointer is
    // used again after the switch, so the tray menu has to survive the change of path.
    QMenu* menu = item->trayMenu().menu();
    callItem(QStringLiteral("Activate"), {0, 0});
    ASSERT_TRUE(testing_support::runUntil([&] { return menu->isVisible(); }));
    hostIs(false);
    scheduler.advance(StatusItemQt::kHostReturnSeconds);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(item->path(), platform::TrayPath::window);
    EXPECT_FALSE(item->isMenuOpen());
}

// A command chosen on the host may open a window whose loop runs while the host goes: the item the
// command came through outlives that loop.
TEST_F(StatusNotifierSession, AHostGoneWhileItsCommandRunsLeavesTheItemUntilTheCommandReturns) {
    callMenu(QStringLiteral("AboutToShow"), {0});
    const platform::DBusMenuModel& model = item->statusNotifier()->menu().model();
    const int sort = model.children(0).at(0);
    const int byName = model.children(sort).at(0);
    // Starts false, so the test also fails if the command's callback never runs.
    bool withdrawnInsideTheLoop = false;
    duringChoice = [&] {
        hostIs(false);
        scheduler.advance(StatusItemQt::kHostReturnSeconds);
        // Posted work runs here while the click is still being handled further up the stack.
        // Destroying the item at this point would pull it from under the call that came through
        // it.
        scheduler.runPostedInNestedLoop();
        // The item must already be withdrawn for everyone outside, with no statusNotifier() and no
        // name on the bus, although the object behind the call is still needed.
        withdrawnInsideTheLoop = item->statusNotifier() == nullptr && !itemOnBus();
    };
    callMenu(QStringLiteral("Event"),
             {byName, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    ASSERT_TRUE(testing_support::runUntil([&] { return !chosen.empty(); }));
    EXPECT_TRUE(withdrawnInsideTheLoop);
    EXPECT_EQ(item->path(), platform::TrayPath::window);
    // With the command returned, work still posted runs now, while the fixture is whole.
    scheduler.runPosted();
}

} // namespace
