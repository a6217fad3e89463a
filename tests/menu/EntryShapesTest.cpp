/*
 * Checks that the shape entryShapes tells for a queue entry, its row count and separator places,
 * agrees with the rows entryMenuItems makes for it. The first test fills a queue with five
 * entries, damages the first in one of several ways, and compares the two under eight combinations
 * of settings. madeShape brings the made rows into the same EntryShape form, so that both sides
 * can be compared directly. A second test covers longestEntries, which ranks entries by the length
 * of their texts.
 */
#include "MenuTestSupport.h"
#include "RecordingLog.h"
#include "menu/StatusMenu.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using menu::Item;
using menu_test::at;
using menu_test::entry;
using menu_test::kNow;

store::ReminderEntry fired(store::ReminderEntry e) {
    e.dateTimeFired = at(2025, 3, 1, 12, 0, 0);
    return e;
}

// The rows entryMenuItems made for one entry, as a shape.
menu::EntryShape madeShape(const std::vector<Item>& rows) {
    // Bit n of separators stands for row n, so the bit is set before rows is raised. A text row,
    // another text row and a separator give rows 3 and separators 1 << 2, which is 4.
    menu::EntryShape made;
    for (const Item& row : rows) {
        if (row.isSeparator())
            made.separators = static_cast<std::uint8_t>(made.separators | 1u << made.rows);
        ++made.rows;
    }
    return made;
}

struct Damage {
    const char* what;
    std::function<void(store::ReminderQueue&)> damage;
    bool foundWhenMade; // only making the rows finds it: they are fewer than told
};

const Damage kDamages[] = {
    {"none", [](auto&) {}, false},
    {"text a number", [](auto& q) { q.reminderDescriptions[0] = 7; }, false},
    {"due date a text", [](auto& q) { q.reminderQueue[0] = "tomorrow"; }, false},
    {"last firing a text", [](auto& q) { q.reminderDateTimeFired[0] = "never"; }, false},
    {"offset of two numbers",
     [](auto& q) {
         q.reminderOffsets[0] = plist::Array{0, 0};
     },
     false},
    {"due date beyond any calendar",
     [](auto& q) { q.reminderQueue[0] = plist::Date{std::numeric_limits<double>::infinity()}; }, true},
};

// An entry's shape, told without making its rows, is the rows entryMenuItems makes: with every setting,
// fired or not, due or expired (no last line then), damaged, and the last entry without its separator.
TEST(EntryShapes, AreTheRowsEachEntrysGroupHas) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        store::ReminderQueue queue;
        queue.append(fired(entry("Damaged or not, fired before", at(2025, 3, 4, 9, 0, 0), "A")));
        queue.append(fired(entry("Expired, fired before", at(2025, 3, 3, 21, 4, 0), "B")));
        queue.append(
            fired(entry("Due within the second", dates::PlainDate{kNow.secondsSince2001 + 0.5}, "C")));
        queue.append(fired(entry("Due later, fired before", at(2025, 3, 4, 10, 0, 0), "D")));
        queue.append(entry("Never fired", at(2025, 3, 5, 10, 0, 0), "E"));
        // The damage writes to element 0 of the queue's arrays, so the entries must be appended
        // first.
        d.damage(queue);
        // Three bits give the eight combinations of settings: 5, binary 101, turns on
        // showItemIndex and useCountdown and leaves useAbsolute off.
        for (int bits = 0; bits < 8; ++bits) {
            SCOPED_TRACE(bits);
            menu::MenuSettings s;
            s.showItemIndex = (bits & 1) != 0;
            s.useAbsolute = (bits & 2) != 0;
            s.useCountdown = (bits & 4) != 0;
            const auto in = menu_test::input(queue, s);
            const std::vector<menu::EntryShape> shapes = menu::entryShapes(in);
            ASSERT_EQ(shapes.size(), queue.size());
            for (std::size_t i = 0; i < queue.size(); ++i) {
                SCOPED_TRACE(i);
                testing_support::RecordingLog log;
                // The range {i, i + 1} is half open and makes the rows of entry i alone, while its
                // index and the queue's size stay as they are in the whole menu. So the last entry
                // is still known as the last.
                const menu::EntryShape made =
                    madeShape(menu::entryMenuItems(in, log, nullptr, nullptr, {i, i + 1}));
                // An infinite due date still reads as a date when the shape is told, so the told
                // rows are only an upper limit here.
                if (i == 0 && d.foundWhenMade)
                    EXPECT_LE(made.rows, shapes[i].rows);
                else
                    EXPECT_EQ(shapes[i], made)
                        << int(shapes[i].rows) << " rows told, " << int(made.rows) << " made";
            }
        }
    }
}

TEST(EntryShapes, TheLongestEntriesAreThoseWithTheLongestTexts) {
    store::ReminderQueue queue;
    for (const char* text : {"a", "a much longer text", "mid text", "", "the longest text of them all"})
        queue.append(entry(text, at(2025, 3, 4, 9, 0, 0), text));
    const auto in = menu_test::input(queue, {});
    // The result holds queue positions, longest text first: entry 4 has 28 characters and entry 1
    // has 18.
    EXPECT_EQ(menu::longestEntries(in, 2), (std::vector<std::size_t>{4, 1}));
    // Asking for more entries than the queue has gives all five.
    EXPECT_EQ(menu::longestEntries(in, 10).size(), 5u);
}

} // namespace
