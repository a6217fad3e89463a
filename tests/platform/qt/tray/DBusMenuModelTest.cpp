/*
 * Checks the model that turns menu trees into numbered D-Bus rows, without any bus. Each apply
 * compares a new tree with the rows already held and returns what a host must be told: changed
 * properties, lost properties, or the parent under which the structure changed. Rows are matched
 * so that one that stays keeps its number, and the revision moves only with the structure. The
 * tests apply two trees in turn and compare the returned update with what the model then answers.
 */
#include "platform/qt/tray/DBusMenuModel.h"

#include <gtest/gtest.h>

namespace {

using platform::DBusMenuModel;
using platform::DBusMenuUpdate;

// The default action makes a row that can be chosen; Action::none gives one that is shown
// disabled.
menu::Item row(std::string id, std::string title, menu::Action action = menu::Action::showReminder) {
    menu::Item item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.action = action;
    return item;
}

// A menu like the tick's: a countdown row per reminder, a separator and a submenu of sort orders.
menu::Item tree(int reminders, int seconds) {
    // With n reminders the first 2n rows are pairs of title and countdown, then come the separator
    // at 2n, the sort submenu at 2n + 1 and quit at 2n + 2. The fixed indexes in the tests follow
    // from this: for tree(2, 10) they are 4, 5 and 6.
    menu::Item root;
    for (int i = 0; i < reminders; ++i) {
        menu::Item entry = row("entry/U" + std::to_string(i), "Reminder " + std::to_string(i));
        entry.reminderUUID = "U" + std::to_string(i);
        root.submenu.push_back(entry);
        root.submenu.push_back(row("entry/U" + std::to_string(i) + "/countdown",
                                   std::to_string(seconds + i) + " seconds", menu::Action::none));
    }
    root.submenu.push_back(menu::Item::separator("sep"));
    menu::Item sort = row("sort", "Sort", menu::Action::none);
    sort.submenu = {row("sort/date", "By Date", menu::Action::sortByDate),
                    row("sort/name", "By Name", menu::Action::sortByName)};
    root.submenu.push_back(sort);
    root.submenu.push_back(row("quit", "Quit Dorvane", menu::Action::quit));
    return root;
}

// The empty list of names asks for all properties; a row without a label gives an empty string.
QString labelOf(const DBusMenuModel& model, int id) {
    return model.properties(id, {}).value(QStringLiteral("label")).toString();
}

TEST(DBusMenuModelTest, MovingCountdownsMakeOneBatchAndAnEqualTreeNothing) {
    DBusMenuModel model;
    model.apply(tree(100, 10));
    const std::vector<int> before = model.children(0);
    const unsigned revision = model.revision();

    DBusMenuUpdate update = model.apply(tree(100, 9));
    // A hundred and not two hundred, since only the countdown row of each pair has a new title.
    EXPECT_EQ(update.updated.size(), 100);
    EXPECT_TRUE(update.removed.isEmpty());
    // No layout parent and an unchanged revision mean that the host can keep its rows and only
    // redraw labels.
    EXPECT_FALSE(update.layoutParent);
    EXPECT_EQ(model.revision(), revision);
    EXPECT_EQ(model.children(0), before);
    for (const auto& changed : update.updated) {
        EXPECT_EQ(changed.properties.keys(), QStringList{QStringLiteral("label")});
        EXPECT_TRUE(changed.properties.value(QStringLiteral("label")).toString().endsWith(" seconds"));
    }
    // Index 1 is the countdown of the first reminder, now 9 + 0 seconds.
    EXPECT_EQ(labelOf(model, before[1]), "9 seconds");

    EXPECT_TRUE(model.apply(tree(100, 9)).empty());
}

TEST(DBusMenuModelTest, StructureChangesNameTheNearestCommonRowAndNeverReuseANumber) {
    DBusMenuModel model;
    model.apply(tree(2, 10));
    // Sort is held by number through the whole table: none of the changes removes that row, so its
    // number must still be right in each case.
    const int sort = model.children(0)[5];
    const int quit = model.children(0)[6];

    // Each change edits a fresh copy of the tree, and underSort says which row the update must
    // name as the parent.
    struct Case {
        const char* what;
        std::function<void(menu::Item&)> change;
        bool underSort; // else the root
    } cases[] = {
        {"a sort order added", [](menu::Item& t) { t.submenu[5].submenu.push_back(row("sort/x", "By X")); },
         true},
        {"sort orders swapped",
         [](menu::Item& t) { std::swap(t.submenu[5].submenu[0], t.submenu[5].submenu[1]); }, true},
        {"a reminder removed",
         [](menu::Item& t) { t.submenu.erase(t.submenu.begin(), t.submenu.begin() + 2); }, false},
        {"changes at two levels",
         [](menu::Item& t) {
             // One row goes from the submenu and one from the root. The only row that covers both
             // places is the root, so the update names 0.
             t.submenu[5].submenu.pop_back();
             t.submenu.pop_back();
         },
         false},
    };
    for (const Case& c : cases) {
        // Restores the full tree after the previous case. The revision is read only afterwards,
        // because restoring is itself a structure change.
        model.apply(tree(2, 10));
        const unsigned revision = model.revision();
        menu::Item changed = tree(2, 10);
        c.change(changed);
        DBusMenuUpdate update = model.apply(changed);
        // Asserted first, since the next line reads the optional's value.
        ASSERT_TRUE(update.layoutParent) << c.what;
        EXPECT_EQ(*update.layoutParent, c.underSort ? sort : 0) << c.what;
        // One step for each apply, even when rows changed at two levels.
        EXPECT_EQ(model.revision(), revision + 1) << c.what;
        EXPECT_TRUE(update.updated.isEmpty()) << c.what;
    }
    // Rows that stayed kept their numbers; a row that went and came back is a new row.
    model.apply(tree(2, 10));
    EXPECT_EQ(model.children(0)[5], sort);
    EXPECT_NE(model.children(0)[6], quit);
    EXPECT_EQ(labelOf(model, model.children(0)[6]), "Quit Dorvane");
}

TEST(DBusMenuModelTest, RowsCarryDBusMenuPropertiesAndLosingOneIsReported) {
    DBusMenuModel model;
    menu::Item root;
    // The underscore is there because dbusmenu reads a single one as an access key mark, so a
    // literal one must be doubled. The indentation of 1 becomes four spaces in front of the label.
    menu::Item checked = row("sort/date", "Sort_by date", menu::Action::sortByDate);
    checked.checkable = true;
    checked.checked = true;
    checked.indentation = 1;
    checked.accessibleDescription = "Due Fri 1/1/2027 09:30 AM, in 5 minutes, 0 seconds";
    menu::Item unchecked = row("sort/name", "By Name", menu::Action::sortByName);
    unchecked.checkable = true;
    // The shortcut is split at the plus signs and Ctrl is spelled Control, the name that dbusmenu
    // uses.
    unchecked.shortcut = "Ctrl+Super+M";
    root.submenu = {checked, menu::Item::separator("sep"), row("none", "No reminders", menu::Action::none),
                    unchecked};
    model.apply(root);
    const std::vector<int> ids = model.children(0);

    QVariantMap first = model.properties(ids[0], {});
    EXPECT_EQ(first.value("label").toString(), "    Sort__by date");
    EXPECT_EQ(first.value("toggle-type").toString(), "checkmark");
    EXPECT_EQ(first.value("toggle-state").toInt(), 1);
    EXPECT_EQ(first.value("accessible-desc").toString(),
              "Due Fri 1/1/2027 09:30 AM, in 5 minutes, 0 seconds");
    EXPECT_TRUE(first.value("enabled").toBool());
    // An empty box is drawn for a checkable row that is not checked.
    QVariantMap last = model.properties(ids[3], {});
    EXPECT_EQ(last.value("toggle-type").toString(), "checkmark");
    EXPECT_EQ(last.value("toggle-state").toInt(), 0);
    EXPECT_EQ(last.value("shortcut").value<QList<QStringList>>(),
              (QList<QStringList>{{"Control", "Super", "M"}}));
    EXPECT_FALSE(last.contains("accessible-desc"));
    EXPECT_EQ(last.value("label").toString(), "By Name");
    // A separator carries its type and nothing else, not even a label.
    EXPECT_EQ(model.properties(ids[1], {}), (QVariantMap{{"type", "separator"}}));
    EXPECT_FALSE(model.properties(ids[2], {}).value("enabled").toBool());
    EXPECT_EQ(model.properties(0, {}).value("children-display").toString(), "submenu");
    // Only a row with a command gives a choice; the separator and the row with Action::none give
    // none.
    EXPECT_TRUE(model.choice(ids[0]));
    EXPECT_EQ(model.choice(ids[0])->action, menu::Action::sortByDate);
    EXPECT_FALSE(model.choice(ids[1]));
    EXPECT_FALSE(model.choice(ids[2]));

    // The row stays checkable, so the toggle state only changes from 1 to 0 and is sent as an
    // update. The description is gone altogether and must be named as removed, or the host would
    // keep the old one.
    root.submenu[0].checked = false;
    root.submenu[0].accessibleDescription.clear();
    DBusMenuUpdate update = model.apply(root);
    ASSERT_EQ(update.removed.size(), 1);
    EXPECT_EQ(update.removed[0].id, ids[0]);
    EXPECT_EQ(update.removed[0].names, QStringList{"accessible-desc"});
    ASSERT_EQ(update.updated.size(), 1);
    EXPECT_EQ(update.updated[0].properties, (QVariantMap{{"toggle-state", 0}}));

    // A row turning into a separator is a new row, so the host rebuilds it.
    root.submenu[2] = menu::Item::separator("none");
    // The id is still none, so an equal id alone does not keep the number when the kind of row
    // changes.
    update = model.apply(root);
    EXPECT_EQ(update.layoutParent, 0);
    EXPECT_NE(model.children(0)[2], ids[2]);
}

TEST(DBusMenuModelTest, LayoutsFollowTheDepthAndPropertyNamesAsked) {
    DBusMenuModel model;
    model.apply(tree(1, 10));
    // With one reminder the rows are title, countdown, separator, sort and quit, so sort is at
    // index 3 of 5.
    const int sort = model.children(0)[3];

    auto whole = model.layout(0, -1, {});
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->children.size(), 5);
    EXPECT_EQ(whole->children[3].id, sort);
    EXPECT_EQ(whole->children[3].children.size(), 2);
    EXPECT_EQ(whole->children[3].properties.value("children-display").toString(), "submenu");

    // Depth 1 gives the root's rows without their children. Asking for label alone also leaves out
    // children-display, even on a row that has a submenu.
    auto shallow = model.layout(0, 1, {QStringLiteral("label")});
    ASSERT_TRUE(shallow);
    EXPECT_TRUE(shallow->children[3].children.isEmpty());
    EXPECT_EQ(shallow->children[3].properties, (QVariantMap{{"label", "Sort"}}));
    // Depth 0 is the row by itself; a number that no row has gives no layout at all.
    EXPECT_TRUE(model.layout(sort, 0, {})->children.isEmpty());
    EXPECT_FALSE(model.layout(9999, -1, {}));
}

} // namespace
