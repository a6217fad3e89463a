/*
 * Checks the rows the status menu builds for a queue of reminders: their order, titles, ids, tool
 * tips, descriptions and commands. Most tests fill the fixture's queue and call its build, which
 * makes the rows with and without a cache, compares the two and returns the cached ones. Queue,
 * log and cache live as long as one test, so a later build meets what an earlier one left in them.
 * Further tests cover the countdown text, the tool tip of the next reminders, rich text, damaged
 * entries and dates in another locale. The expected countdowns all count from kNow, 21:05:00 on 3
 * March 2025.
 */
#include "MenuTestSupport.h"
#include "RecordingLog.h"
#include "menu/CountdownText.h"
#include "menu/DamagedEntries.h"
#include "menu/EntryCache.h"
#include "menu/StatusMenu.h"
#include "richtext/AttributedStringArchive.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace {

using menu::Action;
using menu::Item;
using menu_test::at;
using menu_test::entry;
using menu_test::find;
using menu_test::kNow;
using menu_test::titles;

const dates::PlainDate kCreated = at(2025, 1, 2, 8, 30, 0);

// A single font attribute, enough to tell whether styling survives archiving and cutting.
richtext::Attributes bold() {
    richtext::Font font;
    font.name = "Helvetica-Bold";
    return {{richtext::kFontAttribute, font}};
}

// Every test builds with and without a cache: the cache must never change what is shown.
class EntryItems : public ::testing::Test {
protected:
    // The uncached rows serve as the reference for the cached ones. The log is compared too:
    // plainLog is new at each call while log keeps its lines, so a test that builds again after
    // something was logged must clear log.lines first.
    std::vector<Item> build(menu::MenuSettings settings, dates::PlainDate now = kNow) {
        auto in = menu_test::input(queue, settings);
        in.now = now;
        testing_support::RecordingLog plainLog;
        auto plain = menu::entryMenuItems(in, plainLog, nullptr);
        auto cached = menu::entryMenuItems(in, log, &cache);
        EXPECT_EQ(plainLog.lines, log.lines);
        EXPECT_EQ(titles(plain), titles(cached));
        // Stops at the shorter list; a difference in length has already been reported by the
        // comparison of titles.
        for (std::size_t k = 0; k < plain.size() && k < cached.size(); ++k) {
            EXPECT_EQ(plain[k].styledTitle, cached[k].styledTitle) << plain[k].id;
            EXPECT_EQ(plain[k].toolTip, cached[k].toolTip) << plain[k].id;
            EXPECT_EQ(plain[k].accessibleDescription, cached[k].accessibleDescription) << plain[k].id;
        }
        return cached;
    }

    store::ReminderQueue queue;
    testing_support::RecordingLog log;
    menu::EntryCache cache;
};

// Turns on the number, date and countdown rows. Rich text and truncation keep their defaults.
menu::MenuSettings everything() {
    menu::MenuSettings s;
    s.showItemIndex = s.useAbsolute = s.useCountdown = true;
    return s;
}

TEST_F(EntryItems, SingleItemPerEntryDividedBySeparators) {
    for (const char* uuid : {"A", "B", "C"})
        queue.append(entry(std::string("text ") + uuid, at(2025, 3, 4, 9, 0, 0), uuid));
    // With default settings each entry is one row, so separators take the odd positions and entry
    // B is at index 2.
    const auto items = build({});
    EXPECT_EQ(titles(items), (std::vector<std::string>{"text A", "-", "text B", "-", "text C"}));
    const Item& second = items[2];
    EXPECT_EQ(second.id, "entry/B/title");
    EXPECT_EQ(second.action, Action::showReminder);
    // The tag is the entry's position in the queue counted from 0, whereas the number row counts
    // from 1.
    EXPECT_EQ(second.tag, 1);
    EXPECT_EQ(second.reminderUUID, "B");
    EXPECT_EQ(second.indentation, 1);
    EXPECT_EQ(second.toolTip, "Created: Thu 1/2/2025 08:30 AM");
    ASSERT_EQ(second.submenu.size(), 3u);
    // Each command repeats the tag and identity of its reminder, so it can be carried out without
    // looking at the parent row.
    for (const Item& command : second.submenu) {
        EXPECT_EQ(command.tag, 1);
        EXPECT_EQ(command.reminderUUID, "B");
    }
    EXPECT_EQ(second.submenu[0].title, "Edit...");
    EXPECT_EQ(second.submenu[0].action, Action::showReminder);
    EXPECT_EQ(second.submenu[1].title, "Delete");
    EXPECT_EQ(second.submenu[1].action, Action::deleteMenuItem);
    EXPECT_EQ(second.submenu[2].title, "Copy");
    EXPECT_EQ(second.submenu[2].action, Action::copyMenuItem);
}

TEST_F(EntryItems, FullGroupWithNumberDateCountdownAndLast) {
    queue.append(entry("first", at(2025, 3, 5, 9, 0, 0), "A"));
    store::ReminderEntry repeating = entry("Stretch", at(2025, 3, 3, 22, 2, 0), "B");
    // The interval is what puts the bullets around the date. Together with the firing date it also
    // gives this entry its "Last" row: fired at 21:02, seen at 21:05, 3 minutes ago.
    repeating.interval = plist::Array{0, 0, 1, 0};
    repeating.dateTimeFired = at(2025, 3, 3, 21, 2, 0);
    queue.append(repeating);
    store::ReminderEntry fired = entry("Gone", at(2025, 3, 3, 18, 55, 0), "C");
    // Fired as well, but without an interval: the entry has no "Last" row and its countdown row
    // says how long ago it was due, 18:55 to 21:05 being 2 hours and 10 minutes.
    fired.dateTimeFired = at(2025, 3, 3, 18, 55, 0);
    queue.append(fired);

    const auto items = build(everything());
    EXPECT_EQ(titles(items), (std::vector<std::string>{
                                 "1", "-", "Wed 3/5/2025 09:00 AM", "1 days, 11 hours, 55 minutes, 0 seconds",
                                 "first", "-", //
                                 "2", "-", "\u2022\u2022 Mon 3/3/2025 10:02 PM \u2022\u2022",
                                 "57 minutes, 0 seconds", "Last: 3 m ago", "Stretch", "-", //
                                 "3", "-", "Mon 3/3/2025 06:55 PM", "Expired: 2 h, 10 m ago", "Gone"}));
    // Only the title row can be chosen; the number, date, countdown and "Last" rows and the
    // separators are disabled.
    for (const Item& item : items)
        if (item.id.ends_with("/title"))
            EXPECT_TRUE(item.enabled());
        else
            EXPECT_FALSE(item.enabled()) << item.id;
    EXPECT_EQ(find(items, "entry/B/last")->indentation, 0);
}

// The date and countdown rows are disabled, so the keyboard skips them: the reminder's own row says
// them to a screen reader, whether or not the settings show them.
TEST_F(EntryItems, EveryReminderRowDescribesItsDueDateAndCountdown) {
    queue.append(entry("first", at(2025, 3, 5, 9, 0, 0), "A"));
    store::ReminderEntry repeating = entry("Stretch", at(2025, 3, 3, 22, 2, 0), "B");
    repeating.interval = plist::Array{0, 0, 1, 0};
    queue.append(repeating);
    queue.append(entry("Gone", at(2025, 3, 3, 18, 55, 0), "C"));
    // Both rounds share the fixture's cache, so the second also shows that rows cached under other
    // settings do not leak into it.
    for (const menu::MenuSettings& settings : {everything(), menu::MenuSettings{}}) {
        const auto items = build(settings);
        EXPECT_EQ(find(items, "entry/A/title")->accessibleDescription,
                  "Due Wed 3/5/2025 09:00 AM, in 1 day, 11 hours, 55 minutes");
        EXPECT_EQ(find(items, "entry/B/title")->accessibleDescription,
                  "Due Mon 3/3/2025 10:02 PM, repeating, in 57 minutes");
        // This entry has no firing date, so it is the due date in the past alone that makes it
        // expired.
        EXPECT_EQ(find(items, "entry/C/title")->accessibleDescription, "Due Mon 3/3/2025 06:55 PM, expired");
        if (settings.useCountdown) { // the countdown row is read to the minute, its seconds shown
            EXPECT_EQ(find(items, "entry/B/countdown")->title, "57 minutes, 0 seconds");
            EXPECT_EQ(find(items, "entry/B/countdown")->accessibleName, "in 57 minutes");
            EXPECT_EQ(find(items, "entry/C/countdown")->accessibleName, "") << "its title is to the minute";
        }
        // The description belongs to the title row only, so that no other row repeats it.
        for (const Item& item : items) {
            if (!item.id.ends_with("/title")) {
                EXPECT_TRUE(item.accessibleDescription.empty()) << item.id;
            }
        }
    }
}

// What is read aloud and shown in the tool tip goes by the minute: the seconds stay in the menu's row.
TEST(MinuteCountdown, SaysTheUnitsThatCountToTheMinute) {
    // The difference lists years, months, days, hours, minutes and seconds. Units that are zero
    // are left out and seconds are dropped, so 28 minutes 59 seconds reads as 28 minutes. A
    // difference of nothing at all is already expired.
    struct Case {
        dates::CalendarDifference difference;
        const char* text;
    } cases[] = {
        {{0, 0, 0, 0, 28, 59}, "in 28 minutes"},
        {{0, 0, 0, 0, 1, 0}, "in 1 minute"},
        {{0, 0, 0, 0, 0, 59}, "in less than a minute"},
        {{0, 0, 1, 0, 5, 3}, "in 1 day, 5 minutes"},
        {{2, 3, 0, 0, 0, 0}, "in 2 years, 3 months"},
        {{0, 0, 0, 0, 0, 0}, "expired"},
        {{0, 0, 0, 0, -2, -10}, "expired"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menu::minuteCountdownText(c.difference), c.text);
    // From a date, the minutes are rounded up: the text changes when whole minutes are left.
    const dates::Locality berlin{"Europe/Berlin", "en_US"};
    const plist::Date now{700000000.0};
    // Starts from two dates instead of a finished difference, and there rounding goes up: 27:59
    // gives 28 minutes, where the table above gives 28 for 28:59.
    const auto from = [&](double ahead) {
        return menu::minuteCountdown(plist::Date{700000000.0 + ahead}, now, berlin);
    };
    EXPECT_EQ(from(27 * 60 + 59), "in 28 minutes");
    EXPECT_EQ(from(28 * 60), "in 28 minutes");
    // Half a second over 28 minutes is enough for 29.
    EXPECT_EQ(from(28 * 60 + 0.5), "in 29 minutes");
    EXPECT_EQ(from(30), "in 1 minute");
    // The 90 seconds beyond the day round up to 2 minutes.
    EXPECT_EQ(from(86400 + 90), "in 1 day, 2 minutes");
    EXPECT_EQ(from(0), "expired");
    EXPECT_EQ(from(-600), "expired");
}

// The tool tip below "Dorvane": the three reminders due soonest, whatever the queue's order.
TEST_F(EntryItems, TheToolTipListsTheThreeRemindersDueSoonest) {
    // Builds its input anew at each call, so every check sees the entries appended since the one
    // before.
    auto text = [&] {
        auto in = menu_test::input(queue, menu::MenuSettings{});
        in.now = kNow;
        return menu::nextRemindersText(in);
    };
    EXPECT_EQ(text(), "No Reminders");
    queue.append(entry("Later", at(2025, 3, 5, 9, 0, 0), "A"));
    EXPECT_EQ(text(), "Later: in 1 day, 11 hours, 55 minutes");
    queue.append(entry("Soon", at(2025, 3, 3, 22, 2, 0), "B"));
    queue.append(entry("Much later", at(2025, 4, 5, 9, 0, 0), "C"));
    queue.append(entry("Gone", at(2025, 3, 3, 18, 55, 0), "D"));
    queue.append(entry(std::string(60, 'x'), at(2025, 3, 3, 22, 3, 0), "E"));
    // By due date the order is Gone 18:55, Soon 22:02 and the long one 22:03, so both later
    // reminders drop out. An expired reminder takes one of the three places. The title of 60
    // characters is cut to 40 before the dots are added.
    EXPECT_EQ(text(), "Gone: expired\nSoon: in 57 minutes\n" + std::string(40, 'x') + "...: in 58 minutes");
}

TEST_F(EntryItems, NeverFiredHasNoLastLine) {
    // Due 59 seconds after kNow: the countdown starts at the first unit that is not zero, and
    // there is no "Last" row because the entry has not fired.
    queue.append(entry("soon", at(2025, 3, 3, 21, 5, 59), "A"));
    menu::MenuSettings s;
    s.useCountdown = true;
    EXPECT_EQ(titles(build(s)), (std::vector<std::string>{"59 seconds", "soon"}));
}

// Length is counted in UTF-16 units, in which the emoji takes two. A title of exactly 50 units
// stays whole, and a cut that would fall inside a pair moves back before it, which leaves 49 units
// for entry C.
TEST_F(EntryItems, PlainTitleTruncatesAtFiftyUnits) {
    const std::string fifty(50, 'a');
    queue.append(entry(fifty, kNow, "A"));
    queue.append(entry(fifty + "b", kNow, "B"));
    queue.append(entry(std::string(49, 'c') + "\U0001F600", kNow, "C")); // the pair ends at unit 51
    queue.append(entry(std::string(48, 'd') + "\U0001F600", kNow, "D")); // exactly 50 units
    menu::MenuSettings s;
    // Without the setting, even 51 units are shown in full.
    EXPECT_EQ(build(s)[2].title, fifty + "b");
    s.truncateReminders = true;
    EXPECT_EQ(titles(build(s)),
              (std::vector<std::string>{fifty, "-", fifty + "...", "-", std::string(49, 'c') + "...", "-",
                                        std::string(48, 'd') + "\U0001F600"}));
}

TEST_F(EntryItems, StyledTitleWholeOrCutWithAnEllipsis) {
    // 30 and 19 units make 49, so the pair that follows straddles the limit of 50.
    richtext::AttributedString styled = richtext::AttributedString::fromUtf8(std::string(30, 'x'), bold());
    styled.append(std::u16string(19, u'y'));
    styled.append(u"\U0001F600tail"); // a pair across units 50 and 51
    store::ReminderEntry e = entry("plain text", kNow, "A");
    e.rtf = richtext::encodeAttributedString(styled);
    queue.append(e);
    queue.append(entry("no rich text", kNow, "B"));

    menu::MenuSettings s;
    // This build also fills the cache while rich text is off; the next one must still come out
    // styled.
    EXPECT_FALSE(build(s)[0].styledTitle.has_value()); // setting off
    s.showRichText = true;
    auto items = build(s);
    ASSERT_TRUE(items[0].styledTitle.has_value());
    EXPECT_EQ(*items[0].styledTitle, styled);
    // The plain title stays beside the styled one and keeps the entry's own text.
    EXPECT_EQ(items[0].title, "plain text");
    EXPECT_FALSE(items[2].styledTitle.has_value()); // empty data

    s.truncateReminders = true;
    items = build(s);
    // The cut is at 49 because 50 would split the pair. The styled title ends in the single
    // ellipsis character, not in three dots as the plain one does.
    richtext::AttributedString expected = styled.prefix(49);
    expected.append(u"\u2026");
    ASSERT_TRUE(items[0].styledTitle.has_value());
    EXPECT_EQ(*items[0].styledTitle, expected);
    EXPECT_EQ(items[0].styledTitle->attributesAt(0), bold());
    // The ellipsis is appended without attributes, so it does not take on the style of the text
    // before it.
    EXPECT_TRUE(items[0].styledTitle->attributesAt(items[0].styledTitle->length() - 1).empty());
    // An entry without rich text is normal and must not be logged as undecodable.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(EntryItems, UndecodableRichTextIsLoggedAtEveryBuild) {
    store::ReminderEntry e = entry("plain", kNow, "A");
    // These bytes are plain words, so decoding fails at the outer format already, unlike the
    // second entry's.
    e.rtf = plist::Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    queue.append(e);
    // A readable property list that is not an archive of styled text.
    store::ReminderEntry other = entry("dictionary", kNow, "B");
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict/></plist>";
    other.rtf = plist::Data(xml.begin(), xml.end());
    queue.append(other);
    menu::MenuSettings s;
    s.showRichText = true;
    // The second round runs with a filled cache, which must not swallow the message. The log is
    // cleared first because build compares it with a new one.
    for (int tick = 1; tick <= 2; ++tick) {
        log.lines.clear();
        const auto items = build(s);
        EXPECT_EQ(titles(items), (std::vector<std::string>{"plain", "-", "dictionary"}));
        EXPECT_FALSE(items[0].styledTitle.has_value());
        EXPECT_EQ(log.lines, (std::vector<std::string>{"No data to unarchive", "No data to unarchive"}));
    }
}

// Walks the menu depth first and records each item's path. The set is new for each call, so an id
// may occur again in another submenu but not twice in the same one. As out keeps the order,
// comparing two such lists also compares the shape of the menus.
void collectIds(const std::vector<Item>& items, const std::string& parent, std::vector<std::string>& out) {
    std::set<std::string> seen;
    for (const Item& item : items) {
        EXPECT_FALSE(item.id.empty()) << "in " << parent;
        EXPECT_TRUE(seen.insert(item.id).second) << item.id << " twice in " << parent;
        out.push_back(parent + ">" + item.id);
        collectIds(item.submenu, parent + ">" + item.id, out);
    }
}

TEST_F(EntryItems, IdsUniqueWithinEachMenuAndStableFromTickToTick) {
    queue.append(entry("one", at(2025, 3, 3, 21, 5, 30), "A"));
    queue.append(entry("two", at(2025, 3, 4, 9, 0, 0), "B"));
    queue.append(entry("same identity", at(2025, 3, 5, 9, 0, 0), "B")); // damaged: a shared identity
    queue.append(entry("no identity", at(2025, 3, 5, 9, 0, 0), ""));
    // A recent reminder and two open alerts with the same title put more rows in the upper part,
    // whose ids must be unique too.
    queue.addRecentReminder("recent");
    auto in = menu_test::input(queue, everything());
    in.openAlertTitles = {"x", "x"};
    testing_support::RecordingLog quiet;

    std::vector<std::string> first;
    std::vector<std::string> second;
    collectIds({menu::buildStatusMenu(in, quiet, &cache)}, "", first);
    // One second later entry A has 29 seconds left instead of 30. The text changes, the ids must
    // not.
    in.now = dates::PlainDate{kNow.secondsSince2001 + 1};
    const Item root = menu::buildStatusMenu(in, quiet, &cache);
    collectIds({root}, "", second);
    EXPECT_EQ(first, second);
    EXPECT_NE(find(root.submenu, "entry/A/countdown")->title, "");
    // The second "B" and the entry with an empty identity get their position, counted from 0, in
    // place of an identity: #2 and #3. The first "B" keeps its own.
    EXPECT_NE(find(root.submenu, "entry/#2/title"), nullptr);
    EXPECT_NE(find(root.submenu, "entry/#3/title"), nullptr);
    EXPECT_EQ(root.submenu.back().id, "entry/#3/title"); // no separator after the last entry
}

TEST(StatusMenuTree, UpperPartThenGroups) {
    store::ReminderQueue queue;
    queue.append(entry("only", kNow, "A"));
    testing_support::RecordingLog log;
    const auto in = menu_test::input(queue);
    // Puts the two halves together by hand, the upper part first and the entry rows after it,
    // divided by a separator.
    const Item root = menu::assembleStatusMenu(menu::upperMenuItems(in), menu::entryMenuItems(in, log));
    ASSERT_GE(root.submenu.size(), 3u);
    EXPECT_EQ(root.submenu.front().id, "quit");
    EXPECT_EQ(root.submenu[root.submenu.size() - 2].id, "sep/23");
    EXPECT_EQ(root.submenu.back().title, "only");
}

} // namespace

namespace {

// An entry the menu cannot read, before a good one: it shows as its text marked damaged (the cause in
// its tool tip, its commands kept), the good entry after it shows whole, and the cause is logged once.
struct Damage {
    const char* what;
    // Overwrites one field of the queue's first entry after it was appended in good order.
    std::function<void(store::ReminderQueue&)> damage;
    std::string title;
    std::string cause; // the logged cause; empty: any
};

// Most cases put a value of the wrong type into one of the queue's parallel arrays; others have
// the right type with the wrong count or the wrong elements. The infinite due date is a date by
// type, so only its value gives it away. The title keeps the entry's text unless that text is
// itself the damaged field.
const Damage kDamages[] = {
    {"offset not an array", [](auto& q) { q.reminderOffsets[0] = ""; }, "Broken (damaged)",
     "its offset is not three numbers"},
    {"offset of two numbers",
     [](auto& q) {
         // An array, but one number short.
         q.reminderOffsets[0] = plist::Array{0, 0};
     },
     "Broken (damaged)", "its offset is not three numbers"},
    {"offset of words",
     [](auto& q) {
         // Three elements as needed, but none of them a number.
         q.reminderOffsets[0] = plist::Array{"a", "b", "c"};
     },
     "Broken (damaged)", "its offset is not three numbers"},
    {"due date a text", [](auto& q) { q.reminderQueue[0] = "tomorrow"; }, "Broken (damaged)",
     "its due date is not a date"},
    {"text a number", [](auto& q) { q.reminderDescriptions[0] = 7; }, "Unreadable reminder (damaged)",
     "its text is not a string"},
    {"creation date a number", [](auto& q) { q.reminderDateTimeCreated[0] = 3.5; }, "Broken (damaged)",
     "its creation date is not a date"},
    {"last firing a text", [](auto& q) { q.reminderDateTimeFired[0] = "never"; }, "Broken (damaged)",
     "its last firing date is not a date"},
    {"repeat interval of one number", [](auto& q) { q.reminderIntervals[0] = plist::Array{1}; },
     "Broken (damaged)", "its repeat interval is not four numbers"},
    {"due date beyond any calendar",
     [](auto& q) { q.reminderQueue[0] = plist::Date{std::numeric_limits<double>::infinity()}; },
     "Broken (damaged)", ""},
};

TEST_F(EntryItems, ADamagedEntryIsShownMarkedAndTheEntriesAfterItWhole) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        // The cache is not reset with the queue, so each case meets what was cached for the same
        // identities in the case before.
        queue = {};
        log.lines.clear();
        queue.append(entry("Broken", at(2025, 3, 4, 9, 0, 0), "A"));
        queue.append(entry("Fine", at(2025, 3, 4, 10, 0, 0), "B"));
        d.damage(queue);
        const auto items = build(everything());
        // The damaged entry keeps its number but shows no date or countdown row, though both are
        // switched on. The good one is due 12 hours and 55 minutes after kNow.
        EXPECT_EQ(titles(items),
                  (std::vector<std::string>{"1", "-", d.title, "-", "2", "-", "Tue 3/4/2025 10:00 AM",
                                            "12 hours, 55 minutes, 0 seconds", "Fine"}));
        const Item* broken = find(items, "entry/A/title");
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(broken->action, Action::showReminder);
        EXPECT_EQ(broken->tag, 0);
        // The commands stay, so a damaged reminder can still be deleted from the menu.
        ASSERT_EQ(broken->submenu.size(), 3u);
        EXPECT_EQ(broken->submenu[1].action, Action::deleteMenuItem);
        EXPECT_EQ(find(items, "entry/B/title")->toolTip, "Created: Thu 1/2/2025 08:30 AM");
        // Two causes or a message about entry B would make this more than one line.
        ASSERT_EQ(log.lines.size(), 1u);
        // The message counts entries from 1, so it names entry 1 where the tag is 0.
        const std::string prefix = "Status menu: entry 1 is shown as damaged: ";
        EXPECT_EQ(log.lines[0].substr(0, prefix.size()), prefix);
        if (!d.cause.empty()) {
            EXPECT_EQ(log.lines[0], prefix + d.cause);
            EXPECT_EQ(broken->toolTip, "Damaged: " + d.cause);
        }
    }
}

TEST(DamagedEntries, EachEntryAndCauseIsLoggedOnceForAsLongAsItLasts) {
    store::ReminderQueue queue;
    queue.append(entry("Broken", at(2025, 3, 4, 9, 0, 0), "A"));
    queue.append(entry("Fine", at(2025, 3, 4, 10, 0, 0), "B"));
    queue.reminderOffsets[0] = plist::Array{0, 0};
    queue.reminderDescriptions[1] = 7; // two damaged entries, the second with two causes
    queue.reminderQueue[1] = "soon";
    testing_support::RecordingLog log;
    // Lives across the builds below and remembers what has been reported; without it each build
    // would log the same causes again.
    menu::DamageLog damage;
    auto build = [&] { return menu::entryMenuItems(menu_test::input(queue), log, nullptr, &damage); };

    for (int tick = 0; tick < 3; ++tick)
        build();
    // Three builds, but each cause appears once. The order follows the entries, and within entry 2
    // the text comes before the due date.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Status menu: entry 1 is shown as damaged: its offset is not three numbers",
                             "Status menu: entry 2 is shown as damaged: its text is not a string",
                             "Status menu: entry 2 is shown as damaged: its due date is not a date"}));

    // Repaired, it is forgotten: damaged again, it is heard of again.
    log.lines.clear();
    queue.reminderOffsets[0] = store::blankOffset();
    // This build is needed for more than its title: it is the one that sees entry 1 whole and so
    // forgets its damage.
    EXPECT_EQ(titles(build())[0], "Broken");
    EXPECT_TRUE(log.lines.empty());
    // Another bad value than before but the same cause. Entry 2 has been damaged all along and is
    // not reported again.
    queue.reminderOffsets[0] = "";
    EXPECT_EQ(titles(build())[0], "Broken (damaged)");
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Status menu: entry 1 is shown as damaged: its offset is not three numbers"}));
}

} // namespace

namespace {

// The rows' and tool tips' dates are written as the locale writes them; a cache filled in one locale
// gives nothing of its text to another.
TEST_F(EntryItems, DatesFollowTheLocale) {
    queue.append(entry("Tee", at(2025, 3, 4, 9, 0, 0), "A"));
    // Leaves US dates in the cache for the same entry that is then built in German.
    build(everything()); // fills the cache in the US
    auto in = menu_test::input(queue, everything());
    in.locality.localeId = "de_DE";
    // The cast gives both list elements the same type, which the range needs; a bare nullptr would
    // not compile here.
    for (menu::EntryCache* withCache : {static_cast<menu::EntryCache*>(nullptr), &cache}) {
        const auto items = menu::entryMenuItems(in, log, withCache);
        ASSERT_NE(find(items, "entry/A/date"), nullptr);
        EXPECT_EQ(find(items, "entry/A/date")->title, "Di., 4.3.2025, 09:00");
        EXPECT_EQ(find(items, "entry/A/title")->toolTip, "Created: Do., 2.1.2025, 08:30");
    }
}

} // namespace
