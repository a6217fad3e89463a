/*
 * Checks the sorter of the reminder queue, which keeps its fields in parallel arrays that must
 * move together. A slow but plain exchange walk serves as the reference: random queues are put
 * through it and through the sorter, and the resulting UUID order has to match for the ten orders.
 * Further tests cover adding into a sorted queue, names that differ in case, keys that cannot be
 * compared, and when a sort saves, logs or beeps. StoreFixture supplies the queue, preferences,
 * log, host and dialogs that the sorter's effects are read from.
 */
#include "store/QueueSort.h"

#include "StoreFixture.h"

#include <cctype>
#include <gtest/gtest.h>
#include <random>

using namespace store;
using store_testing::StoreFixture;

namespace {

// The exchange walk the order is defined by, kept here as the reference: compare neighbours, exchange
// a strictly out-of-order pair in all arrays, start again, until a walk makes no exchange. Names here
// are ASCII, so lower-casing is their case folding.
bool outOfOrder(const plist::Value& first, const plist::Value& second, SortOrder order) {
    // The direction does not follow the word reverse in the order names: 3, 7 and 9 (created,
    // fired, modified) put the newest first, and their reverses 4, 8 and 10 the oldest. Due date
    // and name ascend in 1 and 5.
    const int n = static_cast<int>(order);
    const bool descending = n == 2 || n == 3 || n == 6 || n == 7 || n == 9;
    auto less = [&](const plist::Value& a, const plist::Value& b) {
        if (n == 5 || n == 6) {
            std::string x = a.asString(), y = b.asString();
            for (auto* s : {&x, &y})
                for (char& c : *s)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Works on lower-cased copies. The cast to unsigned char above is needed because
            // tolower is undefined for negative values.
            return x < y;
        }
        return a.asDate() < b.asDate();
    };
    // Strict in both directions, so equal keys are not out of order. That keeps them in their
    // existing sequence and lets the walk come to an end. For order 2, dates 1.0 then 2.0 are out
    // of order, since the later one belongs first.
    return descending ? less(first, second) : less(second, first);
}

// Two orders share one key array and differ only in direction; 9 and 10 fall to the default.
Field keyOf(SortOrder order) {
    switch (static_cast<int>(order)) {
    case 1:
    case 2:
        return Field::reminderQueue;
    case 3:
    case 4:
        return Field::reminderDateTimeCreated;
    case 5:
    case 6:
        return Field::reminderDescriptions;
    case 7:
    case 8:
        return Field::reminderDateTimeFired;
    default:
        return Field::reminderDateTimeModified;
    }
}

// Gives the same result as a stable sort, at a much higher cost. For order 1 the dates 3, 1, 2
// become 1, 3, 2, then 1, 2, 3, and a last walk without an exchange ends it.
void exchangeWalk(ReminderQueue& queue, SortOrder order) {
    // A reference into the queue, so the next comparison sees the exchanges made through
    // queue.exchange.
    const EntryArray& keys = queue.array(keyOf(order));
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        // Written as j + 1 < size because size() - 1 would wrap around to a huge number on an
        // empty queue.
        for (std::size_t j = 0; j + 1 < keys.size(); ++j) {
            if (outOfOrder(keys[j], keys[j + 1], order)) {
                queue.exchange(j, j + 1);
                exchanged = true;
                break;
            }
        }
    }
}

class QueueSortTest : public StoreFixture {
protected:
    std::vector<std::string> descriptions() const {
        std::vector<std::string> out;
        for (const auto& v : queue.reminderDescriptions)
            out.push_back(v.asString());
        return out;
    }
    void addNamed(const std::string& text, double due = 0) { queue.append(entryNamed(text, due)); }

    // ctx comes from the base class, which is constructed before this member.
    QueueSorter sorter{ctx};
};

TEST_F(QueueSortTest, AgreesWithTheExchangeWalkOnRandomQueuesForEveryOrder) {
    // A fixed seed makes a failure repeatable from run to run.
    std::mt19937 random(20240611);
    // Few distinct names and dates for up to 11 entries, so equal keys are frequent and the
    // handling of ties is really exercised.
    const char* names[] = {"apple", "Apple", "banana", "Cherry", "cherry", "b", "", "APPLE pie"};
    const double dates[] = {kDistantPast.secondsSince2001, 1.0, 2.0, 2.5, 3.0};
    auto pick = [&](auto& from) { return from[random() % std::size(from)]; };

    for (int round = 0; round < 300; ++round) {
        queue.clear();
        const std::size_t n = random() % 12;
        for (std::size_t i = 0; i < n; ++i) {
            ReminderEntry e = entryNamed(pick(names), pick(dates));
            e.dateTimeCreated = plist::Date{pick(dates)};
            e.dateTimeFired = plist::Date{pick(dates)};
            e.dateTimeModified = plist::Date{pick(dates)};
            queue.append(e);
        }
        // Both sides start from this copy for each order; sorting on from the previous result
        // would change how ties come out.
        const ReminderQueue original = queue;
        for (int o = 1; o <= 10; ++o) {
            SCOPED_TRACE("order " + std::to_string(o) + ", round " + std::to_string(round));
            const auto order = static_cast<SortOrder>(o);
            ReminderQueue expected = original;
            exchangeWalk(expected, order);
            queue = original;
            sorter.doSort(order);
            // UUIDs are compared because entries with equal keys can be told apart by nothing in
            // the sort key.
            ASSERT_EQ(queue.reminderUUID.values(), expected.reminderUUID.values());
            // Every index still holds one whole entry: all its fields stood together before.
            for (std::size_t k = 0; k < queue.size(); ++k) {
                // Finds where the entry stood before, so that its fields can be compared with the
                // ones now at index k.
                auto from = original.indexOfUUID(queue.reminderUUID[k].asString());
                ASSERT_TRUE(from.has_value());
                for (Field f : kAllFields)
                    ASSERT_EQ(queue.array(f)[k], original.array(f)[*from]) << fieldName(f);
            }
        }
    }
    EXPECT_TRUE(log.lines.empty());
}

// An add lands where appending and sorting would put it, equal keys included, in every order; after a
// change the sorter did not see, it appends and leaves the placing to the next sort.
TEST_F(QueueSortTest, AnAddLandsWhereTheNextSortWouldPutIt) {
    std::mt19937 random(20270104);
    const char* names[] = {"apple", "Apple", "banana", "Cherry", "cherry", "b", ""};
    const double dates[] = {kDistantPast.secondsSince2001, 1.0, 2.0, 2.5, 3.0};
    auto pick = [&](auto& from) { return from[random() % std::size(from)]; };
    const auto entry = [&] {
        ReminderEntry e = entryNamed(pick(names), pick(dates));
        e.dateTimeCreated = plist::Date{pick(dates)};
        e.dateTimeFired = plist::Date{pick(dates)};
        e.dateTimeModified = plist::Date{pick(dates)};
        return e;
    };
    for (int o = 1; o <= 10; ++o) {
        SCOPED_TRACE("order " + std::to_string(o));
        queue.clear();
        sorter.sortType = o;
        // Sorting the empty queue under the new order gives the sorter a sorted state to add into.
        sorter.sort();
        for (int i = 0; i < 60; ++i) {
            const ReminderEntry e = entry();
            // Copied before the add, so the reference starts from the same queue and places the
            // same entry by appending and walking.
            ReminderQueue expected = queue;
            expected.append(e);
            exchangeWalk(expected, static_cast<SortOrder>(o));
            sorter.add(e);
            ASSERT_EQ(queue.reminderUUID.values(), expected.reminderUUID.values()) << "add " << i;
            ASSERT_TRUE(queue.inStep());
        }
    }
    // The key changed behind the sorter's back: the queue may be out of order, so the add appends.
    queue.clear();
    addNamed("one", 1.0);
    addNamed("two", 2.0);
    sorter.sortType = 1;
    sorter.sort();
    // Written directly into the array, bypassing the sorter. The due dates are now 100.0 and 2.0,
    // so a search for the place of 0.5 could no longer rely on the order; the entry goes last and
    // reaches index 0 only with the next sort.
    queue.reminderQueue[0] = plist::Date{100.0};
    const ReminderEntry early = entryNamed("early", 0.5);
    sorter.add(early);
    EXPECT_EQ(queue.reminderUUID[queue.size() - 1], early.uuid);
    sorter.sort();
    EXPECT_EQ(queue.reminderUUID[0], early.uuid);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(QueueSortTest, NamesCompareWithoutRegardToCase) {
    for (const char* t : {"cherry", "apple", "banana", "Apple", "Cherry"})
        addNamed(t);
    sorter.doSortByName();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"apple", "Apple", "banana", "cherry", "Cherry"}));
    // Not a mirror image of the previous list: cherry stays before Cherry, and apple before Apple,
    // because ties keep their sequence in both directions.
    sorter.doSortByNameReverse();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"cherry", "Cherry", "banana", "apple", "Apple"}));
}

// The escaped literals are split before "clair" because c is a hex digit and would be taken into
// the escape. After folding, the first name equals the third and the second equals the fourth, so
// each pair keeps the sequence in which it was added.
TEST_F(QueueSortTest, NamesFoldBeyondAsciiCharacterByCharacter) {
    // Simple case folding: each character folds alone; "\xC3\x9F" (sharp s) stays one character.
    for (const char* t : {"\xC3\xA9"
                          "clair",
                          "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",
                          "\xC3\x89"
                          "clair",
                          "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", "Zebra"})
        addNamed(t);
    sorter.doSortByName();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Zebra",
                                                        "\xC3\xA9"
                                                        "clair",
                                                        "\xC3\x89"
                                                        "clair",
                                                        "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",
                                                        "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"}));
}

TEST_F(QueueSortTest, NeverFiredEntriesComeLastByDateFiredAndFirstInReverse) {
    addNamed("never");
    addNamed("yesterday");
    addNamed("today");
    // Only two entries get a fired date here. The other keeps the one it was created with, which
    // sorts as the oldest: last when the newest come first, and first in reverse.
    queue.reminderDateTimeFired[1] = plist::Date{1000};
    queue.reminderDateTimeFired[2] = plist::Date{2000};
    sorter.doSortByDateTimeFired();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"today", "yesterday", "never"}));
    sorter.doSortByDateTimeFiredReverse();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"never", "yesterday", "today"}));
}

TEST_F(QueueSortTest, AnUncomparableKeyLeavesTheQueueUnmovedAndStillSaves) {
    // logged tells the two groups apart: a value of the wrong type leaves the log empty, while a
    // missing value or a NaN date adds one line. NaN is neither before nor after any date, so no
    // order can be built on it.
    struct Case {
        SortOrder order;
        Field key;
        plist::Value bad;
        bool logged;
    } cases[] = {
        {SortOrder::byName, Field::reminderDescriptions, 42, false},
        {SortOrder::byDate, Field::reminderQueue, "soon", false},
        {SortOrder::byDateTimeFired, Field::reminderDateTimeFired, plist::Value(), true},
        {SortOrder::byDateModifiedReverse, Field::reminderDateTimeModified, plist::Date{std::nan("")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        queue.clear();
        log.lines.clear();
        host.calls.clear();
        // Due dates and names both descend, so a sort by date or by name that went ahead would
        // visibly reverse the queue.
        for (double due : {3.0, 2.0, 1.0})
            addNamed("z" + std::to_string(due), due);
        queue.array(c.key)[2] = c.bad;
        const ReminderQueue before = queue;
        sorter.sortType = static_cast<std::int32_t>(c.order);
        sorter.sort();
        EXPECT_EQ(queue.reminderUUID.values(), before.reminderUUID.values());
        EXPECT_EQ(host.calls, std::vector<std::string>{"save"});
        EXPECT_EQ(log.lines.size(), c.logged ? 1u : 0u);
    }
}

TEST_F(QueueSortTest, AFailedSaveIsLoggedOnceWhateverTheOrder) {
    // The exception must not escape from sort; its message becomes the single log line. The queue
    // is empty here, so saving is attempted even with nothing to order.
    host.onSave = [] { throw std::runtime_error("disk full"); };
    for (std::int32_t type : {1, 5, 7, 10}) {
        log.lines.clear();
        sorter.sortType = type;
        sorter.sort();
        EXPECT_EQ(log.lines, std::vector<std::string>{"disk full"}) << type;
    }
}

TEST_F(QueueSortTest, ShortQueuesAreSavedWithoutAWalk) {
    // Covers no entry and then one: the entry added at the end of a round is what the next round
    // sorts.
    for (int n = 0; n < 2; ++n) {
        host.calls.clear();
        sorter.doSortByDate();
        EXPECT_EQ(host.calls, std::vector<std::string>{"save"});
        addNamed("one");
    }
}

TEST_F(QueueSortTest, AnInvalidOrderBeepsAndSortsNothing) {
    addNamed("b", 2);
    addNamed("a", 1);
    // The values just outside the valid range 1 to 10, and a negative one.
    for (std::int32_t type : {0, 11, -1}) {
        sorter.sortType = type;
        const int beeps = dialogs.beeps;
        sorter.sort();
        EXPECT_FALSE(sorter.sortTypeText().has_value());
        // Two beeps for the two calls above, sort and sortTypeText.
        EXPECT_EQ(dialogs.beeps, beeps + 2);
    }
    // Sorting by date or by name would have put a first, so the unchanged sequence shows that
    // nothing ran.
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(QueueSortTest, MenuActionsStoreTheOrderWithoutSorting) {
    addNamed("b", 2);
    addNamed("a", 1);
    // Updates the sorter's own sortType and the stored preference together; the queue waits for a
    // later sort.
    sorter.sortByNameReverse();
    EXPECT_EQ(sorter.sortType, 6);
    EXPECT_EQ(prefs.integerValue("sortType"), 6);
    EXPECT_EQ(sorter.sortTypeText(), "reverse name");
    sorter.sortByDateModifiedReverse();
    EXPECT_EQ(prefs.integerValue("sortType"), 10);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(host.calls.empty());

    const char* texts[] = {"date",
                           "reverse date",
                           "creation date",
                           "reverse creation date",
                           "name",
                           "reverse name",
                           "fired date",
                           "reverse fired date",
                           "modification date",
                           "reverse modification date"};
    // Orders count from 1 and the array from 0, hence t - 1.
    for (int t = 1; t <= 10; ++t)
        EXPECT_EQ(sortOrderText(t), texts[t - 1]);
}

TEST_F(QueueSortTest, SortingBringsImportedUIDsInStepFirst) {
    addNamed("b", 2);
    addNamed("a", 1);
    // One value for two entries, so this array is shorter than the others. It has to be filled up
    // with an empty string before the sort: "only-b" and "" then change places along with b and a.
    queue.loadArray(Field::importedUIDs, {"only-b"});
    sorter.doSortByDate();
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(queue.importedUIDs.values(), (plist::Array{"", "only-b"}));
}

} // namespace
