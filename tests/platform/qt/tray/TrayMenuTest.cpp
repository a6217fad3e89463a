/*
 * Checks how TrayMenu turns a tree of menu items into QActions and keeps them current at little
 * cost. Each test builds a tree, gives it to apply or updateInPlace, then reads the change counts
 * in lastStats and compares QAction pointers to see that rows were kept rather than remade.
 * Submenus start empty and are filled on aboutToShow, so a test that needs their rows opens them
 * first. Choices come back through a handler with the action, tag and reminder UUID.
 */
#include "platform/qt/tray/TrayMenu.h"

#include "QtTestApplication.h"

#include <QAction>
#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using menu::Action;
using menu::Item;
using platform::TrayMenu;

// The id is what lets a later tree be matched with the rows already made, so it must be unique
// within a tree. The tag of -1 marks a row that belongs to no entry.
Item command(std::string id, std::string title, Action action = Action::showReminder, std::int64_t tag = -1) {
    Item item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.action = action;
    item.tag = tag;
    return item;
}

// The submenu's ids extend the entry's own, as in entry/A/Delete, so they stay the same when the
// entry changes its place. The tag is the entry's index and does change.
Item entryRow(const std::string& uuid, std::int64_t tag, const std::string& text) {
    Item row = command("entry/" + uuid, text, Action::showReminder, tag);
    row.reminderUUID = uuid;
    row.indentation = 1;
    row.toolTip = "Created: Mon 3/3/2025 09:05 PM";
    for (auto [name, action] :
         {std::pair{"Delete", Action::deleteMenuItem}, {"Copy", Action::copyMenuItem}}) {
        Item sub = command("entry/" + uuid + "/" + name, name, action, tag);
        sub.reminderUUID = uuid;
        row.submenu.push_back(sub);
    }
    return row;
}

struct Entry {
    std::string uuid;
    std::string countdown;
    std::string text;
};

// The shape the tick builds: commands, a Sort Queue submenu with one check mark, then entry groups.
Item tree(const std::vector<Entry>& entries, int sortType = 1) {
    // Five fixed rows come first, at indexes 0 to 4. Each entry then takes a countdown, a reminder
    // row and, unless it is last, a separator. Three entries thus make 13 rows, with the first
    // reminder row at index 6.
    Item root;
    root.submenu.push_back(command("quit", "Quit Dorvane", Action::quit));
    root.submenu.push_back(Item::separator("sep/1"));
    root.submenu.push_back(command("new", "New Reminder...", Action::newReminder));
    Item sort = command("sort", "Sort Queue", Action::none);
    for (int i = 1; i <= 3; ++i) {
        Item by = command("sort/" + std::to_string(i), "By " + std::to_string(i), Action::sortByDate);
        by.checked = i == sortType;
        sort.submenu.push_back(by);
    }
    root.submenu.push_back(sort);
    root.submenu.push_back(Item::separator("sep/2"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        root.submenu.push_back(command("entry/" + e.uuid + "/countdown", e.countdown, Action::none));
        root.submenu.push_back(entryRow(e.uuid, static_cast<std::int64_t>(i), e.text));
        // The separator's id belongs to the entry above it, so a change of the last entry removes
        // one separator and adds another.
        if (i + 1 < entries.size())
            root.submenu.push_back(Item::separator("entry/" + e.uuid + "/separator"));
    }
    return root;
}

// The ampersand in the second text is there to be escaped: its row is looked up as "    Tea &&
// cake".
const std::vector<Entry> kThree = {
    {"A", "5 minutes, 3 seconds", "Call Ann"},
    {"B", "1 hours, 0 minutes, 2 seconds", "Tea & cake"},
    {"C", "Expired: now", "Water the plants"},
};

// Holds the menu under test and finds its rows by their shown text, which includes four spaces for
// each level of indentation and doubled ampersands.
class TrayMenuTest : public ::testing::Test {
protected:
    QList<QAction*> rows() const { return menu.menu()->actions(); }
    // A submenu's rows are made when it is first about to show, as Qt's popup announces it.
    static QList<QAction*> opened(QAction* row) {
        // Emitting the signal fills the submenu without putting a window on the screen.
        emit row->menu()->aboutToShow();
        return row->menu()->actions();
    }
    // Gives the first row with exactly this text, or null, so tests can use the result as a check
    // for presence.
    QAction* row(const QString& text) const {
        for (QAction* a : rows())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // Made before the menu, which needs it.
    struct Application {
        // Qt widgets can't be made before the application object. Members are built in the order
        // of their declaration, so moving this below the menu would break each test.
        Application() { testing_support::qtApplication(); }
    } application;
    TrayMenu menu{false};
};

TEST_F(TrayMenuTest, SameTreeTwiceChangesNothing) {
    menu.apply(tree(kThree));
    EXPECT_EQ(menu.lastStats().inserted, rows().size()); // no submenu was shown yet
    QList<QAction*> before = rows();
    menu.apply(tree(kThree));
    EXPECT_EQ(menu.lastStats().total(), 0u);
    // The lists hold pointers, so equality means the very same actions in the same order, not just
    // the same texts.
    EXPECT_EQ(rows(), before);
}

TEST_F(TrayMenuTest, ACountdownTickChangesOnlyThatText) {
    menu.apply(tree(kThree));
    QList<QAction*> before = rows();
    auto next = kThree;
    next[1].countdown = "1 hours, 0 minutes, 1 seconds";
    menu.apply(tree(next));
    EXPECT_EQ(menu.lastStats().textChanges, 1u);
    // Together with the count above, this rules out a change of any other kind.
    EXPECT_EQ(menu.lastStats().total(), 1u);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(row("1 hours, 0 minutes, 1 seconds"));
}

TEST_F(TrayMenuTest, AnEntryAddedOrRemovedInTheMiddleTouchesOnlyItsRows) {
    auto two = std::vector<Entry>{kThree[0], kThree[2]};
    menu.apply(tree(two));
    QList<QAction*> before = rows();

    menu.apply(tree(kThree));
    // Its separator, countdown and reminder row; its submenu's rows wait until it shows.
    EXPECT_EQ(menu.lastStats().inserted, 3u);
    EXPECT_EQ(menu.lastStats().total(), 3u);
    QList<QAction*> after = rows();
    ASSERT_EQ(after.size(), before.size() + 3);
    for (QAction* old : before)
        EXPECT_TRUE(after.contains(old));
    // The separator after the first entry is at index 7 in both trees, so the new countdown comes
    // at 8 and the new reminder row at 9.
    EXPECT_EQ(after.indexOf(row("    Tea && cake")), after.indexOf(before[7]) + 2);

    menu.apply(tree(two));
    EXPECT_EQ(menu.lastStats().removed, 3u);
    EXPECT_EQ(menu.lastStats().total(), 3u);
    // Removing the entry brings back the exact list from before, with no surviving action remade
    // on the way.
    EXPECT_EQ(rows(), before);
}

TEST_F(TrayMenuTest, AReorderedEntryMovesItsActionsWithoutRemakingThem) {
    menu.apply(tree(kThree));
    // Kept as a pointer so that the row found after the reorder can be told from a new one with
    // the same text.
    QAction* last = row("    Water the plants");
    auto reordered = std::vector<Entry>{kThree[2], kThree[0], kThree[1]};
    menu.apply(tree(reordered));
    // Only the separator changes hands: it follows every entry but the last.
    EXPECT_EQ(menu.lastStats().inserted, 1u);
    EXPECT_EQ(menu.lastStats().removed, 1u);
    EXPECT_GT(menu.lastStats().moved, 0u);
    EXPECT_EQ(row("    Water the plants"), last);
    // First in the queue, the entry has its countdown at index 5, just after the fixed rows, and
    // its reminder row at 6.
    EXPECT_EQ(rows().indexOf(last), 6);
}

TEST_F(TrayMenuTest, AMovedCheckMarkInASubmenuChangesTwoActions) {
    menu.apply(tree(kThree, 1));
    // Without this the submenu would have no rows yet, and the moved check mark would count as no
    // change.
    opened(row("Sort Queue"));
    menu.apply(tree(kThree, 3));
    // One mark is taken off the first row and one is set on the third; the second row is
    // untouched.
    EXPECT_EQ(menu.lastStats().checkChanges, 2u);
    EXPECT_EQ(menu.lastStats().total(), 2u);
    QList<QAction*> sort = row("Sort Queue")->menu()->actions();
    EXPECT_FALSE(sort[0]->isChecked());
    EXPECT_TRUE(sort[2]->isChecked());
}

TEST_F(TrayMenuTest, ACheckMarkQtFlippedOnChoosingIsPutBack) {
    menu.apply(tree(kThree, 1));
    QAction* byOne = opened(row("Sort Queue"))[0];
    byOne->trigger(); // Qt unchecks a checkable action when chosen
    // The tree equals the one before, so the mark comes back only if the action's real state is
    // compared, not just the old tree with the new.
    menu.apply(tree(kThree, 1));
    EXPECT_TRUE(byOne->isChecked());
}

// Qt reads a single ampersand as the mark of a mnemonic and shows a doubled one as itself. A title
// of two ampersands therefore needs four, and an empty title still gets its indentation.
TEST_F(TrayMenuTest, TitlesMakeNoMnemonicAndShowIndentation) {
    struct Case {
        std::string title;
        int indentation;
        QString shown;
    } cases[] = {
        {"Tom & Jerry", 0, "Tom && Jerry"},
        {"&&", 0, "&&&&"},
        {"Save Reminders...", 0, "Save Reminders..."},
        {"R&D", 1, "    R&&D"},
        {"", 2, "        "},
    };
    for (const Case& c : cases) {
        Item item = command("x", c.title);
        item.indentation = c.indentation;
        EXPECT_EQ(TrayMenu::actionText(item), c.shown) << c.title;
    }
}

TEST_F(TrayMenuTest, RowsWithoutActionAreDisabledAndToolTipsShown) {
    menu.apply(tree(kThree));
    // A countdown has neither an action nor a submenu, so it can't be chosen.
    EXPECT_FALSE(row("5 minutes, 3 seconds")->isEnabled());
    EXPECT_TRUE(row("Sort Queue")->isEnabled()); // opens its submenu
    EXPECT_EQ(row("    Call Ann")->toolTip(), "Created: Mon 3/3/2025 09:05 PM");
    // QMenu hides its actions' tool tips unless this property is turned on.
    EXPECT_TRUE(menu.menu()->toolTipsVisible());
}

// Reached by pointer or keys (both make it the active row), an entry row shows its own tool tip, and a
// row without one shows none, though Qt starts no tool tip of its own for them.
TEST_F(TrayMenuTest, AHoveredRowShowsItsOwnToolTip) {
    menu.apply(tree(kThree));
    menu.menu()->popup(QPoint(10, 10));
    ASSERT_TRUE(testing_support::runUntil([&] { return menu.menu()->isVisible(); }));
    menu.menu()->setActiveAction(row("    Call Ann"));
    EXPECT_TRUE(testing_support::runUntil(
        [] { return QToolTip::isVisible() && QToolTip::text() == "Created: Mon 3/3/2025 09:05 PM"; }));
    // QAction::toolTip falls back to the action's text when none is set, so this row must not show
    // "Quit Dorvane" as a tip; the earlier tip has to go as well.
    menu.menu()->setActiveAction(row("Quit Dorvane"));
    EXPECT_TRUE(testing_support::runUntil([] { return !QToolTip::isVisible(); }));
    menu.menu()->hide();
}

// The tag follows the entry's place in the latest tree while the UUID stays with the entry: the
// second one has tag 1 at first and 0 once it is moved to the front.
TEST_F(TrayMenuTest, ChoosingAnItemHandsOverItsActionTagAndReminder) {
    std::vector<services::StatusItem::Choice> chosen;
    menu.setChoiceHandler([&](const services::StatusItem::Choice& c) { chosen.push_back(c); });
    menu.apply(tree(kThree));
    // Row 0 of an entry's submenu is Delete and row 1 is Copy.
    opened(row("    Tea && cake"))[0]->trigger();
    // After a reorder the same action carries the entry's new index.
    menu.apply(tree({kThree[1], kThree[0], kThree[2]}));
    opened(row("    Tea && cake"))[1]->trigger();

    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].action, Action::deleteMenuItem);
    EXPECT_EQ(chosen[0].tag, 1);
    EXPECT_EQ(chosen[0].reminderUUID, "B");
    EXPECT_EQ(chosen[1].action, Action::copyMenuItem);
    EXPECT_EQ(chosen[1].tag, 0);
    EXPECT_EQ(chosen[1].reminderUUID, "B");
}

TEST_F(TrayMenuTest, ASubmenuIsMadeWhenFirstShownAndIsEveryEntrysOwn) {
    menu.apply(tree(kThree));
    QAction* ann = row("    Call Ann");
    QAction* tea = row("    Tea && cake");
    // Both menus exist before they are filled, which lets Qt show the rows as having a submenu.
    ASSERT_TRUE(ann->menu() && tea->menu());
    EXPECT_NE(ann->menu(), tea->menu());
    EXPECT_TRUE(ann->menu()->actions().isEmpty());

    // Shown once, it stays filled and current; a change before its first showing is what it shows.
    menu.apply(tree({kThree[1], kThree[0], kThree[2]}));
    // Only this submenu is opened, after the reorder, so the other one must still be empty below.
    QList<QAction*> teaRows = opened(tea);
    ASSERT_EQ(teaRows.size(), 2);
    EXPECT_TRUE(ann->menu()->actions().isEmpty());
    std::vector<services::StatusItem::Choice> chosen;
    menu.setChoiceHandler([&](const services::StatusItem::Choice& c) { chosen.push_back(c); });
    for (QAction* entryRow : {ann, tea})
        opened(entryRow)[0]->trigger();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].reminderUUID, "A");
    EXPECT_EQ(chosen[1].reminderUUID, "B");
    EXPECT_EQ(chosen[1].action, Action::deleteMenuItem);
    EXPECT_EQ(chosen[1].tag, 0);
    // Opening it a second time gives the same actions again, not a fresh set.
    EXPECT_EQ(opened(tea), teaRows);
}

TEST_F(TrayMenuTest, AnOpenMenuChangesTextsInPlaceAndNeverMovesARow) {
    menu.apply(tree(kThree));
    // Opened beforehand so that its rows exist and the later in-place update has to refresh their
    // tags.
    opened(row("    Tea && cake"));
    QList<QAction*> before = rows();

    auto ticked = kThree;
    ticked[0].countdown = "5 minutes, 2 seconds";
    EXPECT_TRUE(menu.updateInPlace(tree(ticked)));
    EXPECT_EQ(menu.lastStats().textChanges, 1u);
    EXPECT_EQ(rows(), before);

    // Re-sorted, with an entry gone and one new: the rows that stay get their texts where they stand,
    // keep naming their own entry, and nothing comes, goes or moves until the next whole apply.
    auto resorted = std::vector<Entry>{{"D", "2 seconds", "New one"}, ticked[2], ticked[1]};
    resorted[2].countdown = "1 hours, 0 minutes, 1 seconds";
    // False tells the caller that the tree's rows no longer match the shown ones and a whole apply
    // is still due; the texts that could be updated have been.
    EXPECT_FALSE(menu.updateInPlace(tree(resorted)));
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(row("1 hours, 0 minutes, 1 seconds"));
    EXPECT_FALSE(row("    New one"));
    std::vector<services::StatusItem::Choice> chosen;
    menu.setChoiceHandler([&](const services::StatusItem::Choice& c) { chosen.push_back(c); });
    // Triggered without opening it again, which would be another chance to refresh the row.
    row("    Tea && cake")->menu()->actions()[0]->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].reminderUUID, "B");
    // The entry is at index 2 of the new tree although its row still stands second in the menu.
    EXPECT_EQ(chosen[0].tag, 2);

    menu.apply(tree(resorted));
    EXPECT_TRUE(row("    New one"));
    EXPECT_FALSE(row("    Call Ann"));
}

// A shown QMenu lays out every row again at each changed action: a tick that changes a thousand
// countdowns must cost one layout, not a thousand.
TEST_F(TrayMenuTest, AShownMenuIsLaidOutOnceForAllTheTextsOfATick) {
    // Counts the ActionChanged events that reach the menu. Returning false lets each of them
    // through, so the menu behaves as it does without the filter.
    struct Counter : QObject {
        int changes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            changes += event->type() == QEvent::ActionChanged;
            return false;
        }
    } counter;
    menu.apply(tree(kThree));
    menu.menu()->popup(QPoint(0, 0));
    ASSERT_TRUE(menu.menu()->isVisible());
    // Installed after the rows are made and shown, so only the events of the tick are counted.
    menu.menu()->installEventFilter(&counter);
    auto ticked = kThree;
    for (auto& entry : ticked)
        entry.countdown += " later";
    EXPECT_TRUE(menu.updateInPlace(tree(ticked)));
    EXPECT_EQ(menu.lastStats().textChanges, 3u);
    // Three texts changed, yet the menu was told once, which is what keeps a tick at one layout.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_TRUE(row("5 minutes, 3 seconds later"));
    menu.menu()->removeEventFilter(&counter);
    menu.menu()->hide();
}

// A release must also forget what was applied: if the next apply compared the tree with the old
// one, it would find no difference and leave the menu empty.
TEST_F(TrayMenuTest, ReleasedRowsAreMadeAgainByTheNextApply) {
    menu.apply(tree(kThree));
    opened(row("Sort Queue"));
    menu.release();
    EXPECT_TRUE(menu.empty());
    EXPECT_TRUE(rows().isEmpty());
    menu.apply(tree(kThree));
    EXPECT_EQ(menu.lastStats().inserted, static_cast<std::size_t>(rows().size()));
    EXPECT_TRUE(row("    Water the plants"));
    // The submenu had been shown before the release, and its new one fills again when opened.
    EXPECT_EQ(opened(row("Sort Queue")).size(), 3);
}

// Encodes a small image in memory, so the styled title has real PNG bytes to decode and the test
// needs no image file.
plist::Data pngBytes() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image can be saved into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return plist::Data(bytes.begin(), bytes.end());
}

TEST_F(TrayMenuTest, AStyledTitleGivesItsFirstImageAndFontOnce) {
    richtext::Font font;
    font.name = "Helvetica-Bold";
    font.size = 18;
    richtext::Attachment image;
    image.fileName = "dot.png";
    image.contents = pngBytes();
    richtext::AttributedString styled = richtext::AttributedString::fromUtf8("Bold ", {{"NSFont", font}});
    // An attachment hangs on a placeholder character in the text, so the image goes in as a run of
    // one such character.
    styled.append(std::u16string(1, richtext::kAttachmentCharacter), {{"NSAttachment", image}});

    Item root;
    root.submenu.push_back(command("entry/A", "Bold"));
    root.submenu[0].styledTitle = styled;
    menu.apply(root);
    QAction* action = menu.menu()->actions()[0];
    // The text comes from the plain title; the styled one, with its trailing space and
    // placeholder, gives only the icon and font.
    EXPECT_EQ(action->text(), "Bold");
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_TRUE(action->font().bold());
    EXPECT_EQ(action->font().pointSizeF(), 18);

    menu.apply(root);
    // An unchanged styled title counts as no change, so a tick doesn't set the icon and font
    // again.
    EXPECT_EQ(menu.lastStats().total(), 0u);

    // Where the desktop draws the menu itself only the image survives.
    TrayMenu plain(true);
    plain.apply(root);
    EXPECT_FALSE(plain.menu()->actions()[0]->icon().isNull());
    EXPECT_FALSE(plain.menu()->actions()[0]->font().bold());
}

} // namespace
