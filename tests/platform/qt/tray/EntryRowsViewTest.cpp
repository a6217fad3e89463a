#include "platform/qt/tray/EntryRowsView.h"

#include "QtTestApplication.h"
#include "platform/qt/tray/TrayMenu.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <set>

namespace {

using menu::Action;
using menu::Item;
using platform::EntryRowsView;
using platform::TrayMenu;

Item command(std::string id, std::string title, Action action) {
    Item item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.action = action;
    return item;
}

struct Entry {
    std::string key;
    std::string date;
    std::string countdown;
    std::string text;
};

// One entry's rows as the tick builds them: its date, countdown and title (with its commands in a
// submenu), and a separator unless it is the last.
void appendEntry(std::vector<Item>& rows, const Entry& e, std::size_t index, bool last) {
    const std::string prefix = "entry/" + e.key + "/";
    rows.push_back(command(prefix + "date", e.date, Action::none));
    rows.push_back(command(prefix + "countdown", e.countdown, Action::none));
    Item title = command(prefix + "title", e.text, Action::showReminder);
    title.tag = static_cast<std::int64_t>(index);
    title.reminderUUID = e.key;
    title.indentation = 1;
    title.toolTip = "Created: Mon 3/3/2025 09:05 PM";
    for (auto [name, label, action] : {std::tuple{"edit", "Edit...", Action::showReminder},
                                       std::tuple{"delete", "Delete", Action::deleteMenuItem}}) {
        Item sub = command(prefix + name, label, action);
        sub.tag = title.tag;
        sub.reminderUUID = e.key;
        title.submenu.push_back(sub);
    }
    rows.push_back(title);
    if (!last)
        rows.push_back(Item::separator(prefix + "sep"));
}

// The menu's commands: Quit Dorvane, a separator, New Reminder..., the heading.
Item commands() {
    Item root;
    root.submenu.push_back(command("quit", "Quit Dorvane", Action::quit));
    root.submenu.push_back(Item::separator("sep/1"));
    root.submenu.push_back(command("new", "New Reminder...", Action::newReminder));
    root.submenu.push_back(command("heading", "Reminder Queue", Action::none));
    return root;
}

// The shape the tick builds: the menu's commands, then each entry's rows.
Item tree(const std::vector<Entry>& entries) {
    Item root = commands();
    for (std::size_t i = 0; i < entries.size(); ++i)
        appendEntry(root.submenu, entries[i], i, i + 1 == entries.size());
    return root;
}

const std::vector<Entry> kTwo = {
    {"A", "Fri 1/1/2027 03:25 AM", "59 minutes, 43 seconds", "Call Ann"},
    {"B", "Sat 1/2/2027 09:22 PM", "1 days, 18 hours, 0 minutes, 2 seconds", "Tea & cake"},
};

class EntryRowsViewTest : public ::testing::Test {
protected:
    EntryRowsViewTest() {
        menu.setListedEntries(true);
        menu.setChoiceHandler([this](const services::StatusItem::Choice& c) { chosen.push_back(c); });
    }
    EntryRowsView& list() { return *menu.entryList(); }
    QMenu& root() { return *menu.menu(); }
    void key(QWidget& target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
    }
    // The commands of tree(): Quit Dorvane, a separator, New Reminder..., the heading.
    QAction* command(int index) { return root().actions()[index]; }
    // That many entries, in a menu too short for them, opened.
    void openLong(int count) {
        std::vector<Entry> many;
        for (int i = 0; i < count; ++i)
            many.push_back({"K" + std::to_string(i), "Fri 1/1/2027 03:25 AM", "1 minutes",
                            "Entry " + std::to_string(i)});
        menu.apply(tree(many));
        menu.fitInto(400);
        root().popup(QPoint(0, 0));
    }

    // That many entries given as a menu that makes their rows as they come into sight, opened; an entry
    // in `broken` is made as its title and separator only (as a damaged one), though told four rows.
    void openSparse(int count, std::set<std::size_t> broken = {}) {
        entries.clear();
        for (int i = 0; i < count; ++i)
            entries.push_back({"K" + std::to_string(i), "Fri 1/1/2027 03:25 AM", "1 minutes",
                               "Entry " + std::to_string(i)});
        services::StatusItem::SparseMenu sparse;
        sparse.root = commands();
        for (int i = 0; i < count; ++i)
            sparse.shapes.push_back({static_cast<std::uint8_t>(i + 1 < count ? 4 : 3),
                                     static_cast<std::uint8_t>(i + 1 < count ? 0b1000 : 0)});
        sparse.rows = [this, broken](std::size_t first, std::size_t last) {
            std::vector<Item> rows;
            for (std::size_t i = first; i < last && i < entries.size(); ++i) {
                made.insert(i);
                const std::size_t from = rows.size();
                appendEntry(rows, entries[i], i, i + 1 == entries.size());
                if (broken.contains(i))
                    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from),
                               rows.begin() + static_cast<std::ptrdiff_t>(from) + 2);
            }
            return rows;
        };
        menu.applySparse(sparse);
        menu.fitInto(400);
        root().popup(QPoint(0, 0));
        (void)root().grab();
    }
    std::size_t pendingRows() {
        std::size_t pending = 0;
        for (std::size_t i = 0; i < list().rowCount(); ++i)
            pending += list().row(i).pending ? 1 : 0;
        return pending;
    }

    struct Application {
        Application() { testing_support::qtApplication(); }
    } application;
    TrayMenu menu{false};
    std::vector<Entry> entries;
    std::set<std::size_t> made; // the entries whose rows were asked for
    std::vector<services::StatusItem::Choice> chosen;
};

TEST_F(EntryRowsViewTest, TheEntriesAreOneRowOfTheMenuAndTheListHasTheirLook) {
    menu.apply(tree(kTwo));
    ASSERT_TRUE(menu.entryList());
    EXPECT_EQ(root().actions().size(), 5); // four commands and the list
    EXPECT_EQ(root().actions().back(), list().action());
    ASSERT_EQ(list().rowCount(), 7u);
    const std::vector<std::tuple<std::size_t, QString, bool, bool, bool>> rows = {
        // index, text, separator, enabled, submenu
        {0, "Fri 1/1/2027 03:25 AM", false, false, false},
        {1, "59 minutes, 43 seconds", false, false, false},
        {2, "    Call Ann", false, true, true},
        {3, "", true, false, false},
        {6, "    Tea && cake", false, true, true}, // no mnemonic, as on the menu's own rows
    };
    for (const auto& [index, text, separator, enabled, submenu] : rows) {
        const platform::ListedRow& row = list().row(index);
        EXPECT_EQ(row.text, text) << index;
        EXPECT_EQ(row.separator, separator) << index;
        EXPECT_EQ(row.enabled, enabled) << index;
        EXPECT_EQ(row.hasSubmenu, submenu) << index;
    }
    EXPECT_EQ(list().row(2).toolTip, "Created: Mon 3/3/2025 09:05 PM");
    // Read out with the entry's row: its due date and countdown, which are rows of their own.
    EXPECT_EQ(list().row(2).description, "Fri 1/1/2027 03:25 AM; 59 minutes, 43 seconds");
    EXPECT_EQ(list().row(6).description, "Sat 1/2/2027 09:22 PM; 1 days, 18 hours, 0 minutes, 2 seconds");
    EXPECT_TRUE(list().row(1).description.isEmpty());

    // Without the list (a menu the desktop exports) every row is an action again.
    menu.setListedEntries(false);
    menu.apply(tree(kTwo));
    EXPECT_FALSE(menu.entryList());
    EXPECT_EQ(root().actions().size(), 11);
}

TEST_F(EntryRowsViewTest, ATickChangesTheCountdownAndTheDescriptionInPlace) {
    menu.apply(tree(kTwo));
    EntryRowsView* shown = menu.entryList();
    list().setCurrentRow(2);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list().action())->child(2);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), "Call Ann");
    EXPECT_EQ(read->text(QAccessible::Description), "Fri 1/1/2027 03:25 AM; 59 minutes, 43 seconds");

    std::vector<Entry> later = kTwo;
    later[0].countdown = "59 minutes, 42 seconds";
    EXPECT_TRUE(menu.updateInPlace(tree(later)));
    EXPECT_EQ(menu.entryList(), shown);
    EXPECT_EQ(menu.lastStats().textChanges, 1u);
    EXPECT_EQ(list().row(1).text, "59 minutes, 42 seconds");
    EXPECT_EQ(list().row(2).description, "Fri 1/1/2027 03:25 AM; 59 minutes, 42 seconds");
    EXPECT_EQ(list().currentRow(), 2u);
    EXPECT_EQ(read->text(QAccessible::Description), "Fri 1/1/2027 03:25 AM; 59 minutes, 42 seconds");
    EXPECT_EQ(read->parent()->child(1)->text(QAccessible::Name), "59 minutes, 42 seconds");

    // An entry more cannot come in under the pointer: it waits for the next opening.
    later.push_back({"C", "Sun 1/3/2027 12:27 AM", "2 days", "Water the plants"});
    EXPECT_FALSE(menu.updateInPlace(tree(later)));
    EXPECT_EQ(list().rowCount(), 7u);
    menu.apply(tree(later));
    EXPECT_EQ(list().rowCount(), 11u);
}

TEST_F(EntryRowsViewTest, TheKeysWalkFromTheMenuIntoTheListItsSubmenusAndBack) {
    menu.apply(tree(kTwo));
    root().popup(QPoint(0, 0));
    ASSERT_TRUE(root().isVisible());
    QAction* last = command(2);
    ASSERT_EQ(last->text(), "New Reminder...");
    root().setActiveAction(last);

    // Down from the last command lands on the first entry, stepping over its date and countdown.
    key(root(), Qt::Key_Down);
    EXPECT_EQ(root().activeAction(), list().action());
    EXPECT_EQ(list().currentRow(), 2u);
    key(root(), Qt::Key_Down);
    EXPECT_EQ(list().currentRow(), 6u);
    key(root(), Qt::Key_Up);
    EXPECT_EQ(list().currentRow(), 2u);
    key(root(), Qt::Key_Up);
    EXPECT_EQ(root().activeAction(), last);
    EXPECT_FALSE(list().currentRow());

    // End goes to the last entry, as to a menu's last row.
    key(root(), Qt::Key_End);
    EXPECT_EQ(list().currentRow(), 6u);
    key(root(), Qt::Key_Up);
    key(root(), Qt::Key_End);
    EXPECT_EQ(list().currentRow(), 6u);

    // Up from the first command goes around to the last entry.
    root().setActiveAction(command(0));
    key(root(), Qt::Key_Up);
    EXPECT_EQ(list().currentRow(), 6u);

    // Right opens the entry's own submenu with its first row active; Left closes it again.
    key(root(), Qt::Key_Right);
    QMenu* submenu = list().openSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_TRUE(submenu->isVisible());
    ASSERT_EQ(submenu->actions().size(), 2);
    EXPECT_EQ(submenu->activeAction(), submenu->actions()[0]);
    key(*submenu, Qt::Key_Left);
    EXPECT_FALSE(submenu->isVisible());
    EXPECT_EQ(list().currentRow(), 6u);

    // Chosen from the submenu: the whole menu closes and the command names its entry.
    key(root(), Qt::Key_Return);
    submenu = list().openSubmenu();
    ASSERT_TRUE(submenu);
    submenu->actions()[1]->trigger();
    EXPECT_FALSE(root().isVisible());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, Action::deleteMenuItem);
    EXPECT_EQ(chosen[0].tag, 1);
    EXPECT_EQ(chosen[0].reminderUUID, "B");
}

TEST_F(EntryRowsViewTest, ThePointerHighlightsARowShowsItsToolTipAndOpensItsSubmenu) {
    menu.apply(tree(kTwo));
    root().popup(QPoint(10, 10));
    ASSERT_TRUE(testing_support::runUntil([&] { return root().isVisible(); }));
    auto mouse = [&](QEvent::Type type, std::size_t row) {
        const QPointF at = list().rowRect(row).center();
        QMouseEvent event(type, at, list().mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&list(), &event);
    };

    // Over a disabled row (the countdown) nothing is highlighted.
    mouse(QEvent::MouseMove, 1);
    EXPECT_FALSE(list().currentRow());
    mouse(QEvent::MouseMove, 2);
    EXPECT_EQ(list().currentRow(), 2u);
    EXPECT_EQ(root().activeAction(), list().action());
    EXPECT_TRUE(testing_support::runUntil(
        [] { return QToolTip::isVisible() && QToolTip::text() == "Created: Mon 3/3/2025 09:05 PM"; }));
    // The submenu follows the row after the style's delay, and another row's after that one's.
    EXPECT_TRUE(testing_support::runUntil([&] { return list().openSubmenuRow() == 2u; }));
    EXPECT_TRUE(list().openSubmenu()->isVisible());
    mouse(QEvent::MouseMove, 6);
    EXPECT_TRUE(testing_support::runUntil([&] { return list().openSubmenuRow() == 6u; }));

    // A row of the menu's own takes the highlight from the list.
    root().setActiveAction(command(0));
    EXPECT_FALSE(list().currentRow());

    // A press opens the row's submenu at once.
    list().openSubmenu()->hide();
    mouse(QEvent::MouseButtonPress, 2);
    EXPECT_EQ(list().openSubmenuRow(), 2u);
    root().hide();
    EXPECT_FALSE(list().openSubmenu());
}

TEST_F(EntryRowsViewTest, AListTallerThanItsRoomScrollsToTheRowTheKeysReach) {
    openLong(2000);
    EXPECT_LE(root().height(), 400);
    EXPECT_LT(list().height(), 400);
    const std::size_t lastRow = list().rowCount() - 1;
    list().setCurrentRow(lastRow);
    EXPECT_TRUE(list().rect().contains(list().rowRect(lastRow)));
    EXPECT_FALSE(list().rect().intersects(list().rowRect(2)));
    root().hide();
}

// Ten thousand entries: the first showing makes the rows in sight and a margin, the list counts all of
// them for its scroll range, and scrolling or the keys make the rows they bring into sight.
TEST_F(EntryRowsViewTest, AFirstShowingMakesOnlyTheRowsInSightAndScrollingMakesTheNext) {
    openSparse(10000);
    const std::size_t rows = list().rowCount();
    ASSERT_EQ(rows, 4u * 10000 - 1);
    EXPECT_LT(made.size(), 100u);
    EXPECT_GT(pendingRows(), rows - 400);
    EXPECT_EQ(list().row(1).text, "1 minutes");
    EXPECT_FALSE(list().row(2).pending);
    EXPECT_TRUE(list().row(rows - 1).pending);
    EXPECT_TRUE(list().row(rows - 1).enabled) << "an entry's row counts as one before it is made";

    // Scrolled to the end: the rows coming into sight are made before they are drawn.
    list().scrollTo(rows - 1);
    (void)root().grab();
    EXPECT_EQ(list().row(rows - 1).text, "    Entry 9999");
    EXPECT_EQ(list().row(rows - 2).text, "1 minutes");
    EXPECT_TRUE(list().row(rows / 2).pending) << "the middle was never in sight";
    EXPECT_LT(made.size(), 200u);

    // The keys walk up into rows made as they are reached; a row made chooses its own entry.
    list().setCurrentRow(rows - 1);
    for (int step = 0; step < 40; ++step)
        key(root(), Qt::Key_Up);
    const std::size_t reached = rows - 1 - 40 * 4;
    ASSERT_EQ(list().currentRow(), reached);
    EXPECT_EQ(list().row(reached).text, "    Entry 9959");
    EXPECT_TRUE(list().rect().contains(list().rowRect(reached)));
    list().activate(reached, true); // its submenu: Edit... and Delete
    ASSERT_TRUE(list().openSubmenu());
    EXPECT_EQ(list().openSubmenu()->actions().size(), 2);
    root().hide();
}

// An entry whose rows turn out fewer than its shape told (it could not be read) takes only those: the
// entries after it keep their own rows and commands, and what shows stays where it was.
TEST_F(EntryRowsViewTest, AnEntryMadeWithFewerRowsThanToldMovesTheRowsAfterIt) {
    openSparse(3, {1});
    ASSERT_EQ(list().rowCount(), 4u + 2 + 3);
    EXPECT_EQ(list().row(4).text, "    Entry 1");
    EXPECT_EQ(list().row(8).text, "    Entry 2");
    list().activate(8, true);
    ASSERT_TRUE(list().openSubmenu());
    list().openSubmenu()->actions()[0]->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].tag, 2);
    EXPECT_EQ(chosen[0].reminderUUID, "K2");
    root().hide();

    // Far down a long list, an entry above what shows made with fewer rows leaves the rows in sight put.
    made.clear();
    openSparse(2000, {100});
    list().scrollTo(4 * 1000);
    (void)root().grab();
    const std::size_t top = *list().rowAt(QPoint(5, 1));
    const QString shown = list().row(top).text;
    EXPECT_FALSE(made.contains(100));
    const std::size_t rows = list().rowCount();
    list().makeRows(4 * 100, 4 * 100 + 1);
    ASSERT_TRUE(made.contains(100));
    EXPECT_EQ(list().rowCount(), rows - 2);
    EXPECT_EQ(*list().rowAt(QPoint(5, 1)), top - 2);
    EXPECT_EQ(list().row(top - 2).text, shown);
    root().hide();
}

class EntryRowsAccessibilityTest : public EntryRowsViewTest {
protected:
    QAccessibleInterface* readList() { return QAccessible::queryAccessibleInterface(list().action()); }
    QString focusedName() {
        QAccessibleInterface* focused = readList()->focusChild();
        return focused ? focused->text(QAccessible::Name) : QString();
    }
};

TEST_F(EntryRowsAccessibilityTest, TheMenuLeadsToTheListAndEachRowIsAMenuItem) {
    menu.apply(tree(kTwo));
    QAccessibleInterface* rootMenu = QAccessible::queryAccessibleInterface(&root());
    ASSERT_TRUE(rootMenu);
    ASSERT_EQ(rootMenu->childCount(), 5);
    QAccessibleInterface* listed = rootMenu->child(4);
    ASSERT_EQ(listed, readList());
    EXPECT_EQ(listed->role(), QAccessible::List);
    EXPECT_EQ(listed->text(QAccessible::Name), "Reminder queue, 2 reminders");
    EXPECT_EQ(listed->parent(), rootMenu);
    ASSERT_EQ(listed->childCount(), 7);

    struct Expected {
        int index;
        QAccessible::Role role;
        QString name;
        QString description;
        bool disabled;
        bool hasPopup;
    };
    const std::vector<Expected> rows = {
        {0, QAccessible::MenuItem, "Fri 1/1/2027 03:25 AM", "", true, false},
        {1, QAccessible::MenuItem, "59 minutes, 43 seconds", "", true, false},
        {2, QAccessible::MenuItem, "Call Ann", "Fri 1/1/2027 03:25 AM; 59 minutes, 43 seconds", false, true},
        {3, QAccessible::Separator, "", "", true, false},
        {6, QAccessible::MenuItem, "Tea & cake",
         "Sat 1/2/2027 09:22 PM; 1 days, 18 hours, 0 minutes, 2 seconds", false, true},
    };
    for (const Expected& e : rows) {
        QAccessibleInterface* row = listed->child(e.index);
        ASSERT_TRUE(row) << e.index;
        EXPECT_EQ(row->role(), e.role) << e.index;
        EXPECT_EQ(row->text(QAccessible::Name), e.name) << e.index;
        EXPECT_EQ(row->text(QAccessible::Description), e.description) << e.index;
        EXPECT_EQ(row->state().disabled, e.disabled) << e.index;
        EXPECT_EQ(row->state().hasPopup, e.hasPopup) << e.index;
        EXPECT_EQ(row->parent(), listed) << e.index;
        EXPECT_EQ(listed->indexOfChild(row), e.index);
        EXPECT_EQ(listed->child(e.index), row) << "the same row each time it is asked for";
    }
    EXPECT_EQ(listed->child(2)->text(QAccessible::Help), "Created: Mon 3/3/2025 09:05 PM");
    EXPECT_FALSE(listed->child(7));
    EXPECT_FALSE(listed->child(-1));

    // Rows replaced: the old rows are gone, the new ones read the new entries.
    std::vector<Entry> other = {kTwo[1]};
    menu.apply(tree(other));
    ASSERT_EQ(readList()->childCount(), 3);
    EXPECT_EQ(readList()->child(2)->text(QAccessible::Name), "Tea & cake");
    EXPECT_EQ(readList()->text(QAccessible::Name), "Reminder queue, 1 reminder");

    // What the entry says of itself, to the minute, stands in for the rows beside it; a countdown row
    // is read to the minute while it shows seconds.
    Item spoken = tree(other);
    spoken.submenu[5].accessibleName = "in 2 days";
    spoken.submenu[6].accessibleDescription = "Due Sat 1/2/2027 09:22 PM, in 2 days";
    menu.apply(spoken);
    EXPECT_EQ(readList()->child(1)->text(QAccessible::Name), "in 2 days");
    EXPECT_EQ(readList()->child(2)->text(QAccessible::Description), "Due Sat 1/2/2027 09:22 PM, in 2 days");
}

// The events themselves reach a reader only through a live bridge: tests/gui follows them over AT-SPI.
TEST_F(EntryRowsAccessibilityTest, TheFocusFollowsTheKeysRowByRow) {
    menu.apply(tree(kTwo));
    root().popup(QPoint(0, 0));
    ASSERT_TRUE(root().isVisible());
    root().setActiveAction(command(2));
    EXPECT_FALSE(readList()->state().focused);

    const std::vector<std::pair<int, QString>> walk = {
        {Qt::Key_Down, "Call Ann"}, {Qt::Key_Down, "Tea & cake"}, {Qt::Key_Up, "Call Ann"}};
    for (const auto& [pressed, name] : walk) {
        key(root(), pressed);
        EXPECT_EQ(focusedName(), name);
    }
    QAccessibleInterface* focused = readList()->focusChild();
    EXPECT_EQ(readList()->indexOfChild(focused), 2);
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
    EXPECT_FALSE(readList()->state().focused) << "the list is never focused itself, only its rows";
    EXPECT_FALSE(readList()->state().focusable);
    EXPECT_FALSE(readList()->child(6)->state().focused);

    // Out of the list onto the menu's own row: no row of the list keeps the focus.
    key(root(), Qt::Key_Up);
    EXPECT_FALSE(readList()->focusChild());
    EXPECT_FALSE(readList()->child(2)->state().focused);
    EXPECT_FALSE(readList()->state().focused);
    root().hide();
}

TEST_F(EntryRowsAccessibilityTest, AnEntrysActionShowsItsMenuOrChoosesItAndTheRowsBesideItHaveNone) {
    menu.apply(tree(kTwo));
    root().popup(QPoint(0, 0));
    ASSERT_TRUE(root().isVisible());
    QAccessibleActionInterface* date = readList()->child(0)->actionInterface();
    ASSERT_TRUE(date);
    EXPECT_TRUE(date->actionNames().isEmpty());

    QAccessibleActionInterface* entry = readList()->child(6)->actionInterface();
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->actionNames(), QStringList{QAccessibleActionInterface::showMenuAction()});
    entry->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(list().currentRow(), 6u);
    ASSERT_EQ(list().openSubmenuRow(), 6u);
    EXPECT_TRUE(list().openSubmenu()->isVisible());
    entry->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_FALSE(list().openSubmenu());
    entry->doAction(QAccessibleActionInterface::pressAction()); // not this row's: nothing happens
    EXPECT_FALSE(list().openSubmenu());
    EXPECT_TRUE(chosen.empty());
    root().hide();

    // An entry without commands of its own is pressed: the menu closes and the entry is chosen.
    Item plain = tree(kTwo);
    plain.submenu[6].submenu.clear(); // the first entry's title
    menu.apply(plain);
    root().popup(QPoint(0, 0));
    QAccessibleActionInterface* pressed = readList()->child(2)->actionInterface();
    ASSERT_EQ(pressed->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_FALSE(readList()->child(2)->state().hasPopup);
    pressed->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(root().isVisible());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, Action::showReminder);
    EXPECT_EQ(chosen[0].reminderUUID, "A");
}

TEST_F(EntryRowsAccessibilityTest, InALongListARowOutOfSightSaysSo) {
    openLong(10000);
    const int last = readList()->childCount() - 1;
    ASSERT_EQ(last + 1, static_cast<int>(list().rowCount()));
    QAccessibleInterface* row = readList()->child(last);
    EXPECT_EQ(row->text(QAccessible::Name), "Entry 9999");
    // Scrolled out of sight the row says so; once the keys reach it, it is in sight and focused.
    EXPECT_TRUE(row->state().offscreen);
    list().setCurrentRow(static_cast<std::size_t>(last));
    EXPECT_FALSE(row->state().offscreen);
    EXPECT_TRUE(row->state().focused);
    EXPECT_TRUE(readList()->child(2)->state().offscreen);
    root().hide();
}

// The list names the whole queue's count and has a row for every row, without making them all; a
// reader that reads a row out of sight has it made.
TEST_F(EntryRowsAccessibilityTest, TheListCountsAndReadsRowsNotYetMade) {
    openSparse(10000);
    EXPECT_EQ(readList()->text(QAccessible::Name), "Reminder queue, 10000 reminders");
    ASSERT_EQ(readList()->childCount(), static_cast<int>(list().rowCount()));
    EXPECT_LT(made.size(), 100u);
    EXPECT_FALSE(made.contains(5000));

    QAccessibleInterface* row = readList()->child(4 * 5000 + 2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QAccessible::Name), "Entry 5000");
    EXPECT_EQ(row->text(QAccessible::Description), "Fri 1/1/2027 03:25 AM; 1 minutes");
    EXPECT_EQ(row->role(), QAccessible::MenuItem);
    EXPECT_TRUE(row->state().offscreen);
    EXPECT_TRUE(made.contains(5000));
    EXPECT_EQ(readList()->child(4 * 5000 + 3)->role(), QAccessible::Separator);
    EXPECT_LT(made.size(), 200u);
    root().hide();
}

} // namespace
