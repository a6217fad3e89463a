/*
 * Checks how the preferences editor builds, adds, deletes, moves and resets the items of the quick
 * reminder menu. One plain test covers the text made from the three typed fields. The fixture
 * tests drive the controller through a recording view and scripted dialogs, then compare the list
 * under quickRemindMenuArray with the expected one. Where a test needs its own list, it stores
 * that list before it first calls controller().
 */
#include "preferences/QuickRemindMenu.h"

#include "FakeEditorWindows.h"
#include "PreferenceTestSupport.h"
#include "editor/ReminderWindowController.h"

#include <gtest/gtest.h>

namespace {

using preferences::Field;
using preferences::quickRemindItem;
using Strings = std::vector<std::string>;

TEST(QuickRemindItem, BuildsTheTextFromTheFieldsAsTyped) {
    struct Case {
        const char *days, *hours, *minutes, *item;
    };
    // Zero and empty both leave a unit out. The singular needs exactly "1", so "01" gives "01 Days
    // ". Each part brings its own trailing space, which is why the whole text ends in one.
    const Case cases[] = {
        {"0", "1", "30", "1 Hour 30 Minutes "},
        {"", "0", "0", ""},
        {"2", "", "", "2 Days "},
        {"01", "", "", "01 Days "}, // as typed: the editor reads it as nothing
        {"1", "", "", "1 Day "},
        {"1", "1", "1", "1 Day 1 Hour 1 Minute "},
        {"", "", "45", "45 Minutes "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quickRemindItem(c.days, c.hours, c.minutes), c.item)
            << c.days << "/" << c.hours << "/" << c.minutes;
}

class QuickRemindEditorTest : public testing_support::PreferencesFixture {
protected:
    // Reads back from the preferences, not from the view, so an edit that only changed the screen
    // would fail the tests.
    Strings stored() const {
        Strings items;
        for (const auto& v : prefs.arrayValue("quickRemindMenuArray"))
            items.push_back(v.asString());
        return items;
    }
    void storeList(const Strings& items) {
        plist::Array list;
        for (const auto& i : items)
            list.push_back(i);
        prefs.set("quickRemindMenuArray", list);
    }
};

TEST_F(QuickRemindEditorTest, AddingAppendsAndStoresAtOnce) {
    auto& c = controller();
    view.type(Field::days, "0");
    view.type(Field::hours, "1");
    view.type(Field::minutes, "30");
    c.addToMenu();
    c.addToMenu(); // duplicates are allowed
    // Nine items were there at the start; the two adds make eleven.
    EXPECT_EQ(stored().size(), 11u);
    EXPECT_EQ(stored().back(), "1 Hour 30 Minutes ");
    EXPECT_EQ(prefs.written.find("quickRemindMenuArray")->asArray().size(), 11u);
    EXPECT_EQ(view.quickItems, stored());
    // Rows count from zero, so 10 is the item just added.
    EXPECT_EQ(view.quickRow, 10);

    view.type(Field::hours, "");
    view.type(Field::minutes, "0");
    // Days still holds "0" from above, so all three fields yield an empty text and nothing is
    // appended.
    c.addToMenu();
    EXPECT_EQ(stored().size(), 11u);
}

TEST_F(QuickRemindEditorTest, TheLastItemCannotBeDeleted) {
    storeList({"1 Minute", "2 Days"});
    auto& c = controller();
    view.quickRow = 0;
    c.deleteItem();
    EXPECT_EQ(stored(), Strings{"2 Days"});
    view.quickRow = 0;
    // The answer is queued first because deleteItem() asks while it runs.
    dialogs.answerNext(services::Button::Default);
    c.deleteItem();
    EXPECT_EQ(stored(), Strings{"2 Days"});
    // One dialog in all: the first deletion, with two items left to choose from, asked nothing.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Cannot Delete Item");
    EXPECT_EQ(dialogs.asked[0].message, "The Quick Reminder Menu must contain at least one item.");
}

TEST_F(QuickRemindEditorTest, MovingStopsAtEitherEndAndFollowsTheItem) {
    storeList({"a", "b", "c"});
    auto& c = controller();
    view.quickRow = 1;
    c.moveUp();
    EXPECT_EQ(stored(), (Strings{"b", "a", "c"}));
    EXPECT_EQ(view.quickRow, 0);
    dialogs.answerNext(services::Button::Default);
    // The selection followed "a" to row 0, so this press meets the top and changes nothing but the
    // dialog count.
    c.moveUp();
    view.quickRow = 1;
    c.moveDown();
    EXPECT_EQ(stored(), (Strings{"b", "c", "a"}));
    EXPECT_EQ(view.quickRow, 2);
    dialogs.answerNext(services::Button::Default);
    c.moveDown();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].message, "The selected item is at the top.");
    EXPECT_EQ(dialogs.asked[1].title, "Cannot Move Item");
    EXPECT_EQ(dialogs.asked[1].message, "The selected item is at the bottom.");

    view.quickRow = -1; // nothing selected: nothing moves, nothing is said
    c.moveUp();
    c.moveDown();
    c.deleteItem();
    EXPECT_EQ(stored(), (Strings{"b", "c", "a"}));
    EXPECT_EQ(dialogs.asked.size(), 2u);
}

TEST_F(QuickRemindEditorTest, DefaultOrderRestoresTheNineIntervals) {
    storeList({"x"});
    controller().defaultOrder();
    // These items carry no trailing space, unlike those built from the fields.
    EXPECT_EQ(stored(), (Strings{"1 Minute", "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes", "1 Hour",
                                 "2 Hours", "1 Day", "2 Days"}));
    EXPECT_EQ(view.quickItems.size(), 9u);
}

TEST_F(QuickRemindEditorTest, TheNextEditorOffersTheEditedList) {
    storeList({"1 Minute", "2 Days"});
    auto& c = controller();
    view.type(Field::minutes, "45");
    c.addToMenu();
    view.quickRow = 0;
    c.moveDown();

    testing_support::FakeEditorWindows windows;
    Strings offered;
    windows.onEditor([&](editor::ReminderWindowController&, testing_support::FakeReminderWindow& v) {
        offered = v.quickItems;
    });
    editor::ReminderWindowController editor({clock, prefs, dialogs, log, windows, {}, {"UTC", "en_US"}});
    editor.init();
    // "45 Minutes " was appended, then "1 Minute" swapped places with "2 Days"; the reminder
    // window puts its own "Quick Reminder" entry ahead of the stored items.
    EXPECT_EQ(offered, (Strings{"Quick Reminder", "2 Days", "1 Minute", "45 Minutes "}));
}

} // namespace
