/*
 * Runs the options window controller against a scripted fake view and checks which values it shows
 * and hands back. A test queues a script, and the script plays the user by changing pop-ups and
 * pressing OK. It has finished when open() returns, so the test can then read the results.
 * Intervals are arrays of month, day, hour and minute; offsets hold day, hour and minute.
 */
#include "FakeEditorWindows.h"
#include "store/ReminderQueue.h"

#include <gtest/gtest.h>

namespace {

using editor::OptionPop;
using editor::OptionWindowController;
using testing_support::FakeOptionWindow;

class OptionWindowTest : public ::testing::Test {
protected:
    // The script must be queued before initWithRect(), because that call plays it. emplace
    // replaces the controller of an earlier open(), so its results have to be read before the next
    // call.
    OptionWindowController& open(const plist::Value& interval, FakeOptionWindow::Script script,
                                 const plist::Value& extra = store::blankExtra(),
                                 const plist::Value& offset = store::blankOffset()) {
        windows.onOptions(std::move(script));
        options.emplace(windows);
        options->initWithRect({0, 0, 269, 290}, interval, extra, offset);
        return *options;
    }
    testing_support::FakeEditorWindows windows;
    std::optional<OptionWindowController> options;
};

TEST_F(OptionWindowTest, OpensOnThePresetOfTheInterval) {
    // Preset 0 is shown when nothing matches, as for {0, 14, 0, 0}. A match need not be exact: {0,
    // 1, 0, 30} gives 3 in spite of its 30 minutes, and {0, 0, 1, 1} gives 1 where {0, 0, 1, 0}
    // gives 2.
    struct Case {
        plist::Array interval;
        int preset;
    } cases[] = {{{0, 0, 0, 0}, 0}, {{0, 7, 0, 0}, 4}, {{0, 14, 0, 0}, 0}, {{0, 1, 0, 30}, 3},
                 {{0, 0, 1, 1}, 1}, {{1, 0, 0, 0}, 5}, {{0, 0, 1, 0}, 2}};
    for (const auto& k : cases) {
        open(k.interval, [&](OptionWindowController& o, FakeOptionWindow& v) {
            EXPECT_EQ(v.selected[OptionPop::repeatInterval], k.preset);
            EXPECT_EQ(v.selected[OptionPop::day], k.interval[1].asInteger());
            EXPECT_EQ(v.items[OptionPop::month].size(), 13u);
            EXPECT_EQ(v.items[OptionPop::minuteBefore].size(), 61u);
            EXPECT_EQ(v.items[OptionPop::hour].back(), "24");
            o.OK();
        });
        // Showing an inexact preset must not round the interval: {0, 1, 0, 30} comes back with its
        // 30 minutes.
        EXPECT_EQ(options->reminderInterval(), plist::Value(k.interval));
    }
}

TEST_F(OptionWindowTest, PresetSetsOnlyTheInterval) {
    auto& o = open(
        plist::Array{0, 3, 0, 15},
        [](OptionWindowController& o, FakeOptionWindow& v) {
            // Preset 2 replaces the whole interval, so {0, 3, 0, 15} becomes {0, 0, 1, 0}, while
            // the offset stays as it was.
            v.selected[OptionPop::repeatInterval] = 2;
            o.repeatIntervalPopAction();
            v.selected[OptionPop::repeatInterval] = 9; // not a preset: nothing changes
            o.repeatIntervalPopAction();
            o.OK();
        },
        store::blankExtra(), plist::Array{1, 2, 0});
    EXPECT_EQ(o.reminderInterval(), (plist::Array{0, 0, 1, 0}));
    EXPECT_EQ(o.reminderOffset(), (plist::Array{1, 2, 0}));
}

TEST_F(OptionWindowTest, OKHandsBackWeekdaysTimesAndOffset) {
    auto& o = open(store::blankInterval(), [](OptionWindowController& o, FakeOptionWindow& v) {
        for (bool day : v.days)
            EXPECT_TRUE(day);
        v.days[1] = false; // Monday
        v.days[5] = false; // Friday
        v.before = {8, 30};
        v.after = {17, 45};
        v.selected[OptionPop::dayBefore] = 1;
        v.selected[OptionPop::hourBefore] = 2;
        o.OK();
        EXPECT_TRUE(v.closed);
    });
    EXPECT_TRUE(o.pressedOK());
    // The weekday flags start at Sunday, and the two times are flattened into hour, minute, hour,
    // minute.
    EXPECT_EQ(o.reminderExtra(),
              (plist::Dictionary{{"days", plist::Array{true, false, true, true, true, false, true}},
                                 {"times", plist::Array{8, 30, 17, 45}}}));
    EXPECT_EQ(o.reminderOffset(), (plist::Array{1, 2, 0}));
}

TEST_F(OptionWindowTest, OKWithoutChangesGivesBackTheValues) {
    const plist::Value extra =
        plist::Dictionary{{"days", plist::Array{false, true, true, true, true, true, false}},
                          {"times", plist::Array{9, 0, 17, 0}}};
    auto& o = open(
        plist::Array{2, 3, 4, 5}, [](OptionWindowController& o, FakeOptionWindow&) { o.OK(); }, extra,
        plist::Array{0, 0, 30});
    // Four different numbers would reveal swapped elements as well as a fall back to a preset.
    EXPECT_EQ(o.reminderInterval(), (plist::Array{2, 3, 4, 5}));
    EXPECT_EQ(o.reminderExtra(), extra);
    EXPECT_EQ(o.reminderOffset(), (plist::Array{0, 0, 30}));
}

TEST_F(OptionWindowTest, ClosedWithoutOKGivesBackWhatItWasGiven) {
    // A pop-up change counts only after OK: the day is set to 5, but 1 comes back.
    auto& o = open(plist::Array{0, 1, 0, 0},
                   [](OptionWindowController&, FakeOptionWindow& v) { v.selected[OptionPop::day] = 5; });
    EXPECT_FALSE(o.pressedOK());
    EXPECT_EQ(o.reminderInterval(), (plist::Array{0, 1, 0, 0}));
}

TEST_F(OptionWindowTest, StoredValuesBeyondThePopUpsShowTheirNearestItem) {
    // Day 45 lies past the last item and hour -2 before the first, so they select 31 and 0.
    open(plist::Array{0, 45, -2}, [](OptionWindowController&, FakeOptionWindow& v) {
        EXPECT_EQ(v.selected[OptionPop::day], 31);
        EXPECT_EQ(v.selected[OptionPop::hour], 0);
        EXPECT_EQ(v.selected[OptionPop::minute], 0); // missing element
    });
}

} // namespace
