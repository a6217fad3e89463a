#include "platform/qt/tray/DBusMenuExporter.h"

#include "QtTestApplication.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <gtest/gtest.h>

namespace {

using platform::DBusMenuExporter;
using platform::DBusMenuItemPropertiesList;
using platform::DBusMenuLayoutItem;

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

// The exporter called directly; the signals it sends are kept instead of sent.
class DBusMenuExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApplication();
        exporter.setChoiceHandler([this](const services::StatusItem::Choice& c) { chosen.push_back(c); });
        exporter.setOpenHandlers([this] { ++activity; }, [this] { ++closed; });
    }

    QDBusMessage call(const QString& member, const QVariantList& args) {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral(":1.0"), DBusMenuExporter::kPath,
                                                              DBusMenuExporter::kInterface, member);
        message.setArguments(args);
        QDBusMessage reply = exporter.answer(message);
        QCoreApplication::processEvents();
        return reply;
    }

    QDBusMessage event(int id, const char* eventId) {
        return call(QStringLiteral("Event"),
                    {id, QString::fromLatin1(eventId), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    std::vector<QDBusMessage> sent;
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
    EXPECT_EQ(sent[0].arguments().value(1).toInt(), 0);

    sent.clear();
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
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].member(), "ItemsPropertiesUpdated");
    EXPECT_EQ(sent[1].member(), "LayoutUpdated");
    EXPECT_EQ(sent[1].arguments().value(0).toUInt(), exporter.model().revision());
}

TEST_F(DBusMenuExporterTest, GetLayoutAnswersTheRevisionAndRows) {
    exporter.setMenu(countdowns(3, 10));
    QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList{}});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(reply.arguments().value(0).toUInt(), exporter.model().revision());
    auto layout = reply.arguments().value(1).value<DBusMenuLayoutItem>();
    ASSERT_EQ(layout.children.size(), 3);
    EXPECT_EQ(layout.children[2].properties.value("label").toString(), "12 seconds");

    EXPECT_EQ(call(QStringLiteral("GetLayout"), {4242, -1, QStringList{}}).type(),
              QDBusMessage::ErrorMessage);
    EXPECT_EQ(call(QStringLiteral("NoSuchMethod"), {}).type(), QDBusMessage::ErrorMessage);
}

TEST_F(DBusMenuExporterTest, AClickReachesTheHandlerWithTheRowsCommandAfterTheReply) {
    exporter.setMenu(countdowns(3, 10));
    const int second = exporter.model().children(0)[1];
    EXPECT_EQ(event(second, "clicked").type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, menu::Action::showReminder);
    EXPECT_EQ(chosen[0].tag, 1);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");

    // A row gone since the host last looked is refused, never taken for another.
    exporter.setMenu(countdowns(1, 10));
    EXPECT_EQ(event(second, "clicked").type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(DBusMenuExporterTest, OpeningAndClosingTheMenuAreReported) {
    exporter.setMenu(countdowns(1, 10));
    const int row = exporter.model().children(0)[0];
    event(0, "opened");
    EXPECT_EQ(activity, 1);
    QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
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
    int seconds = 10;
    int asked = 0;
    exporter.setRequestHandlers([&] { exporter.setMenu(countdowns(2, seconds)); }, [&] { ++asked; });
    EXPECT_FALSE(exporter.hostAnnouncesShowing());
    QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
    EXPECT_TRUE(reply.arguments().value(0).toBool());
    EXPECT_TRUE(exporter.hostAnnouncesShowing());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].member(), "LayoutUpdated");
    EXPECT_EQ(call(QStringLiteral("GetLayout"), {0, -1, QStringList{}})
                  .arguments()
                  .value(1)
                  .value<DBusMenuLayoutItem>()
                  .children.size(),
              2);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(call(QStringLiteral("AboutToShow"), {0}).arguments().value(0).toBool());

    sent.clear();
    const unsigned revision = exporter.model().revision();
    exporter.updateInPlace(countdowns(3, 9)); // a row more is left for the next showing
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].member(), "ItemsPropertiesUpdated");
    EXPECT_EQ(sent[0].arguments().value(0).value<DBusMenuItemPropertiesList>().size(), 2);
    EXPECT_EQ(exporter.model().revision(), revision);
    EXPECT_EQ(exporter.model().children(0).size(), 2u);

    seconds = 8;
    reply = call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 4242})});
    EXPECT_EQ(reply.arguments().value(0).value<QList<int>>(), QList<int>{0});
    EXPECT_EQ(reply.arguments().value(1).value<QList<int>>(), QList<int>{4242});
}

TEST_F(DBusMenuExporterTest, ReleasedRowsAreRefusedAndComeBackUnderNewNumbers) {
    exporter.setMenu(countdowns(2, 10));
    const std::vector<int> before = exporter.model().children(0);
    exporter.release();
    EXPECT_TRUE(exporter.model().empty());
    EXPECT_EQ(event(before[0], "clicked").type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(chosen.empty());
    const unsigned revision = exporter.model().revision();
    exporter.setMenu(countdowns(2, 10));
    const std::vector<int> after = exporter.model().children(0);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_GT(after[0], before[1]);
    EXPECT_GT(exporter.model().revision(), revision);
    event(after[1], "clicked");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].reminderUUID, "U1");
}

TEST_F(DBusMenuExporterTest, PropertiesAreThoseOfDBusMenuVersionThree) {
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral(":1.0"), DBusMenuExporter::kPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("GetAll"));
    message << DBusMenuExporter::kInterface;
    QVariantMap all = exporter.answer(message).arguments().value(0).toMap();
    EXPECT_EQ(all.value("Version").toUInt(), 3u);
    EXPECT_EQ(all.value("Status").toString(), "normal");
    EXPECT_EQ(all.value("TextDirection").toString(), "ltr");
}

} // namespace
