/*
 * Talks to DBusMenuExporter as a tray host would, over a private bus with one connection for the
 * menu and one for the host. Menus go in through setMenu or updateInPlace; the signals that result
 * are handed to a callback and kept in a list, while method calls and their replies really cross
 * the bus. Clicks are delivered only after the reply, so the call helper runs the event loop once
 * more before a test looks at the handlers' records. Row numbers are read from the exporter's
 * model after a menu is set, since they are not chosen by the tests.
 */
#include "platform/qt/tray/DBusMenuExporter.h"

#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <gtest/gtest.h>

namespace {

using platform::DBusMenuExporter;
using platform::DBusMenuItemPropertiesList;
using platform::DBusMenuLayoutItem;

// Ids depend only on the position and titles also on the seconds. So countdowns(3, 10) gives 10,
// 11 and 12 seconds, countdowns(3, 9) is the same rows with new labels, and a larger count adds
// rows at the end.
menu::Item countdowns(int reminders, int seconds) {
    menu::Item root;
    for (int i = 0; i < reminders; ++i) {
        menu::Item item;
        item.id = "entry/U" + std::to_string(i);
        item.title = std::to_string(seconds + i) + " seconds";
        item.action = menu::Action::showReminder;
        item.tag = i;
        item.reminderUUID = "U" + std::to_string(i);
        root.submenu.push_back(item);
    }
    return root;
}

// The exporter on a private bus, called by a host's connection; the signals it sends are kept instead.
class DBusMenuExporterTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so no test runs without a bus or a
    // registered menu.
    void SetUp() override {
        ASSERT_TRUE(bus.started()) << "dbus-daemon did not start";
        menuSide = bus.connect(QStringLiteral("menu-test-dorvane"));
        host = bus.connect(QStringLiteral("menu-test-host"));
        // The interface lives on adaptors of the bus object, so it is these that must be exported.
        ASSERT_TRUE(menuSide.registerObject(DBusMenuExporter::kPath, exporter.busObject(),
                                            QDBusConnection::ExportAdaptors));
        exporter.setChoiceHandler([this](const services::StatusItem::Choice& c) { chosen.push_back(c); });
        // The first handler counts signs that the menu is in use, the second counts closings of
        // the whole menu.
        exporter.setOpenHandlers([this] { ++activity; }, [this] { ++closed; });
    }

    // Addressed to the connection's unique name, so the menu side needs no well-known name on the
    // bus.
    QDBusMessage message(const QString& interface, const QString& member, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(menuSide.baseService(), DBusMenuExporter::kPath,
                                                        interface, member);
        m.setArguments(args);
        return m;
    }

    // Makes a call as the host and returns the reply or the error. Without the extra round of
    // events a click would still be waiting when the test checks chosen.
    QDBusMessage call(const QString& member, const QVariantList& args) {
        QDBusMessage reply =
            testing_support::PrivateBus::call(host, message(DBusMenuExporter::kInterface, member, args));
        QCoreApplication::processEvents(); // the clicks queued after the reply
        return reply;
    }

    // The arguments must have D-Bus signature isvu: row, event name, a variant for data and an
    // unsigned time. That is why the zero is wrapped in a variant and the last one is written 0u.
    QDBusMessage event(int id, const char* eventId) {
        return call(QStringLiteral("Event"),
                    {id, QString::fromLatin1(eventId), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    // Declared first and so destroyed last, after the connections and the exporter that use it.
    testing_support::PrivateBus bus;
    // QDBusConnection has no default constructor; both are placeholders until SetUp assigns the
    // real ones.
    QDBusConnection menuSide{QString()};
    QDBusConnection host{QString()};
    // Must come before the exporter, whose callback writes into it.
    std::vector<QDBusMessage> sent;
    // Takes the place of sending on the bus and reports success, so tests can count signals
    // without waiting for them.
    DBusMenuExporter exporter{[this](const QDBusMessage& m) {
        sent.push_back(m);
        return true;
    }};
    std::vector<services::StatusItem::Choice> chosen;
    int activity = 0;
    int closed = 0;
};

TEST_F(DBusMenuExporterTest, ATickSendsOneSignalForEveryChangedLabelAndNoneWhenNothingChanged) {
    exporter.setMenu(countdowns(100, 10));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].member(), "LayoutUpdated");
    // The second argument is the row whose children changed; 0 is the root, so the host reads the
    // whole menu again.
    EXPECT_EQ(sent[0].arguments().value(1).toInt(), 0);

    sent.clear();
    // All hundred labels move down by one second, from 10 to 109 to 9 to 108. They must travel as
    // one signal with a hundred entries, not as a hundred signals.
    exporter.setMenu(countdowns(100, 9));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type(), QDBusMessage::SignalMessage);
    EXPECT_EQ(sent[0].path(), "/MenuBar");
    EXPECT_EQ(sent[0].member(), "ItemsPropertiesUpdated");
    EXPECT_EQ(sent[0].arguments().value(0).value<DBusMenuItemPropertiesList>().size(), 100);

    sent.clear();
    exporter.setMenu(countdowns(100, 9));
    EXPECT_TRUE(sent.empty());

    // A row more and labels changed: one of each.
    exporter.setMenu(countdowns(101, 8));
    // The old hundred rows get new labels and row 101 is new. The labels are sent first, then the
    // layout with the model's current revision.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].member(), "ItemsPropertiesUpdated");
    EXPECT_EQ(sent[1].member(), "LayoutUpdated");
    EXPECT_EQ(sent[1].arguments().value(0).toUInt(), exporter.model().revision());
}

TEST_F(DBusMenuExporterTest, GetLayoutAnswersTheRevisionAndRows) {
    exporter.setMenu(countdowns(3, 10));
    // Starts at the root, with -1 for every level below it and an empty list for all properties.
    QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList{}});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(reply.arguments().value(0).toUInt(), exporter.model().revision());
    auto layout = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1));
    ASSERT_EQ(layout.children.size(), 3);
    // The third row counts from 10 + 2.
    EXPECT_EQ(layout.children[2].properties.value("label").toString(), "12 seconds");

    EXPECT_EQ(call(QStringLiteral("GetLayout"), {4242, -1, QStringList{}}).type(),
              QDBusMessage::ErrorMessage);
    EXPECT_EQ(call(QStringLiteral("NoSuchMethod"), {}).type(), QDBusMessage::ErrorMessage);
}

TEST_F(DBusMenuExporterTest, AClickReachesTheHandlerWithTheRowsCommandAfterTheReply) {
    exporter.setMenu(countdowns(3, 10));
    // Index 1 is the second row, so the choice must carry tag 1 and U1.
    const int second = exporter.model().children(0)[1];
    EXPECT_EQ(event(second, "clicked").type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, menu::Action::showReminder);
    EXPECT_EQ(chosen[0].tag, 1);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");

    // A row gone since the host last looked is refused, never taken for another.
    exporter.setMenu(countdowns(1, 10));
    // The number still belongs to the removed row, so the click is an error and the handler is not
    // called a second time.
    EXPECT_EQ(event(second, "clicked").type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(DBusMenuExporterTest, OpeningAndClosingTheMenuAreReported) {
    exporter.setMenu(countdowns(1, 10));
    const int row = exporter.model().children(0)[0];
    // Event 0 means the menu as a whole. Opening, AboutToShow and hovering each add one to
    // activity, which therefore climbs from 1 to 3.
    event(0, "opened");
    EXPECT_EQ(activity, 1);
    QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
    // False because nothing changed since the menu was set, so the host may show what it has.
    EXPECT_FALSE(reply.arguments().value(0).toBool());
    EXPECT_EQ(activity, 2);
    event(row, "hovered");
    EXPECT_EQ(activity, 3);
    event(row, "closed"); // a submenu closing leaves the menu open
    EXPECT_EQ(closed, 0);
    event(0, "closed");
    EXPECT_EQ(closed, 1);
}

// A host that calls AboutToShow: the rows are brought up to date when it asks, the answer says whether
// they changed, and an open menu's labels change in place without a new layout.
TEST_F(DBusMenuExporterTest, AboutToShowBringsTheRowsUpToDateAndSaysWhetherTheyChanged) {
    // Captured by reference, so changing it later changes the menu that the handler builds at the
    // next request.
    int seconds = 10;
    int asked = 0;
    // The first handler sets a new menu while the host's call is still being answered, which lets
    // the answer say whether that changed anything. The second must have run once by the time the
    // host has asked for the layout.
    exporter.setRequestHandlers([&] { exporter.setMenu(countdowns(2, seconds)); }, [&] { ++asked; });
    // False until a host has made the call; the first AboutToShow turns it on.
    EXPECT_FALSE(exporter.hostAnnouncesShowing());
    QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
    // No menu was set before, so going from no rows to two counts as a change.
    EXPECT_TRUE(reply.arguments().value(0).toBool());
    EXPECT_TRUE(exporter.hostAnnouncesShowing());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].member(), "LayoutUpdated");
    EXPECT_EQ(qdbus_cast<DBusMenuLayoutItem>(
                  call(QStringLiteral("GetLayout"), {0, -1, QStringList{}}).arguments().value(1))
                  .children.size(),
              2);
    EXPECT_EQ(asked, 1);
    // The seconds are the same, the handler builds an equal menu, and the answer is no.
    EXPECT_FALSE(call(QStringLiteral("AboutToShow"), {0}).arguments().value(0).toBool());

    sent.clear();
    const unsigned revision = exporter.model().revision();
    // The labels go from 10 and 11 to 9 and 10, so two entries are sent. Revision and row count
    // stay, because a new layout could disturb a menu that is on screen.
    exporter.updateInPlace(countdowns(3, 9)); // a row more is left for the next showing
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].member(), "ItemsPropertiesUpdated");
    EXPECT_EQ(sent[0].arguments().value(0).value<DBusMenuItemPropertiesList>().size(), 2);
    EXPECT_EQ(exporter.model().revision(), revision);
    EXPECT_EQ(exporter.model().children(0).size(), 2u);

    seconds = 8;
    // The handler builds the same two rows with lower labels, and that is enough for the root to
    // be listed as changed. The unknown row is listed in the second part of the reply without
    // failing the call.
    reply = call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 4242})});
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(0)), QList<int>{0});
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(1)), QList<int>{4242});
}

TEST_F(DBusMenuExporterTest, ReleasedRowsAreRefusedAndComeBackUnderNewNumbers) {
    exporter.setMenu(countdowns(2, 10));
    // Copied out, because release empties the model and the old numbers are needed afterwards.
    const std::vector<int> before = exporter.model().children(0);
    exporter.release();
    EXPECT_TRUE(exporter.model().empty());
    EXPECT_EQ(event(before[0], "clicked").type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(chosen.empty());
    const unsigned revision = exporter.model().revision();
    exporter.setMenu(countdowns(2, 10));
    const std::vector<int> after = exporter.model().children(0);
    ASSERT_EQ(after.size(), 2u);
    // Numbering goes on after the highest old number, so a host holding an old number cannot hit a
    // new row by accident.
    EXPECT_GT(after[0], before[1]);
    // Setting the same menu again still raises the revision, which tells the host that its old
    // layout is stale.
    EXPECT_GT(exporter.model().revision(), revision);
    event(after[1], "clicked");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");
}

TEST_F(DBusMenuExporterTest, PropertiesAreThoseOfDBusMenuVersionThree) {
    // Built by hand since the call helper always uses the menu interface, and properties are read
    // through the standard D-Bus one.
    QDBusMessage reply = testing_support::PrivateBus::call(
        host, message(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                      {DBusMenuExporter::kInterface}));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    EXPECT_EQ(all.value("Version").toUInt(), 3u);
    EXPECT_EQ(all.value("Status").toString(), "normal");
    EXPECT_EQ(all.value("TextDirection").toString(), "ltr");
}

// Any client on the session bus may call: a call of the wrong shape, or about rows that do not exist,
// is refused with an error and Dorvane goes on answering.
TEST_F(DBusMenuExporterTest, EveryMethodRefusesWrongSignaturesAndUnknownRows) {
    exporter.setMenu(countdowns(2, 10));
    const QVariant anyVariant = QVariant::fromValue(QDBusVariant(0));
    // Used where a group call must fail because none of its rows exist.
    const QVariant noIds = QVariant::fromValue(QList<int>{4242, 4243});
    // Each entry breaks the signature in one way: wrong types, too few or too many arguments, or
    // swapped ones. The second Event case differs from a right one only in passing a bare integer
    // where a variant belongs.
    struct Case {
        const char* member;
        QVariantList args;
    } wrong[] = {
        {"GetLayout", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"GetLayout", {0, -1, QStringList{}, 7}}, // the right ones and one more
        {"GetLayout", {0}},
        {"GetGroupProperties", {0, QStringList{}}},
        {"GetProperty", {QStringLiteral("label"), 1}},
        {"Event", {1, QStringLiteral("clicked")}},
        {"Event", {1, QStringLiteral("clicked"), 0, 0u}},
        {"EventGroup", {QVariant::fromValue(QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")}})}},
        {"EventGroup", {1, QStringLiteral("clicked"), anyVariant, 0u}},
        {"AboutToShow", {QStringLiteral("0")}},
        {"AboutToShow", {0, 0}},
        {"AboutToShowGroup", {0}},
        {"NoSuchMethod", {}},
    };
    for (const Case& c : wrong)
        EXPECT_EQ(call(QString::fromLatin1(c.member), c.args).type(), QDBusMessage::ErrorMessage)
            << c.member << " " << c.args.size();

    platform::DBusMenuEventList unknownEvents{{4242, QStringLiteral("clicked"), QDBusVariant(0), 0u}};
    // These have the right shape but name rows or properties that are not there. The fourth uses a
    // real row, so only the property name is at fault. A group call fails when it knows none of
    // its rows; with at least one known it answers and lists the rest.
    Case unknown[] = {
        {"GetLayout", {4242, -1, QStringList{}}},
        {"GetGroupProperties", {noIds, QStringList{}}},
        {"GetProperty", {4242, QStringLiteral("label")}},
        {"GetProperty", {exporter.model().children(0)[0], QStringLiteral("no-such-property")}},
        {"Event", {4242, QStringLiteral("clicked"), anyVariant, 0u}},
        {"EventGroup", {QVariant::fromValue(unknownEvents)}},
        {"AboutToShow", {4242}},
        {"AboutToShowGroup", {noIds}},
    };
    for (const Case& c : unknown)
        EXPECT_EQ(call(QString::fromLatin1(c.member), c.args).type(), QDBusMessage::ErrorMessage) << c.member;
    // None of the refused clicks may have reached the choice handler.
    EXPECT_TRUE(chosen.empty());

    // Still answering, and right.
    QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList{}});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1)).children.size(), 2);
}

TEST_F(DBusMenuExporterTest, EventGroupDoesTheKnownEventsAndNamesTheOthers) {
    exporter.setMenu(countdowns(2, 10));
    const int second = exporter.model().children(0)[1];
    // One real row and one unknown, both clicked: the first must be carried out although the
    // second cannot be.
    platform::DBusMenuEventList events{{second, QStringLiteral("clicked"), QDBusVariant(0), 0u},
                                       {4242, QStringLiteral("clicked"), QDBusVariant(0), 0u}};
    QDBusMessage reply = call(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    // The reply lists only the rows that were not found.
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(0)), QList<int>{4242});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");
    EXPECT_EQ(closed, 1); // the host closed its menu with the click
}

TEST_F(DBusMenuExporterTest, TheIntrospectionIsQtsOwnForTheTypedSlots) {
    QDBusMessage reply =
        testing_support::PrivateBus::call(host, message(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                        QStringLiteral("Introspect"), {}));
    // The signatures come from the slots' registered types: a(isvu) is the list of events, and
    // (ia{sv}av) is a layout row with its number, its properties and its children as variants. If
    // a type were registered differently, hosts would see another signature here.
    const QString xml = reply.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"com.canonical.dbusmenu\">")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("type=\"a(isvu)\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("type=\"(ia{sv}av)\""))) << xml.toStdString();
}

} // namespace
