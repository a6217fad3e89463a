/*
 * Builds the dictionary form of a reminder queue and reads it back, checking what survives the
 * trip and what is refused. The tests fill the inherited queue, turn it into a dictionary with one
 * array per field, sometimes pass that through a keyed archive or damage it, and then load it into
 * a queue. Position ties the arrays together: index i in each array belongs to the same entry, and
 * the due dates set how many entries there are. Reading is all or nothing, so a refused dictionary
 * must leave the target queue unchanged.
 */
#include "store/DataDictionary.h"

#include "StoreFixture.h"
#include "plist/KeyedArchive.h"

#include <gtest/gtest.h>

using namespace store;
using store_testing::StoreFixture;

namespace {

class DataDictionaryTest : public StoreFixture {
protected:
    // Two entries that differ in every field, with rich text, flags and a fractional due date.
    void fillQueue() {
        // The fraction .125 is exact in binary, so later equality checks need no tolerance. The
        // description ends in a three-byte UTF-8 character, which shows whether text outside ASCII
        // survives.
        ReminderEntry a = entryNamed("Call the dentist \xE2\x98\x8E", 754321098.125);
        a.importedUID = "EVENT-42";
        a.recent = 3;
        a.sendEmail = true;
        a.dateTimeFired = plist::Date{754000000.5};
        a.interval = plist::Array{0, 1, 2, 30};
        a.task = plist::Dictionary{{"type", 1}, {"path", "/home/u/notes.txt"}};
        a.extra = plist::Dictionary{{"days", plist::Array{false, true, true, true, true, true, false}},
                                    {"times", plist::Array{9, 0, 17, 30}}};
        a.offset = plist::Array{0, 1, 15};
        // The zero byte and 0xFF would be lost or altered if these bytes were handled as a C
        // string or as UTF-8 text.
        a.rtf = plist::Data{0x62, 0x70, 0x6C, 0x00, 0xFF};
        ReminderEntry b = entryNamed("", -0.75);
        b.sendSMS = true;
        queue.append(a);
        queue.append(b);
    }

    ReminderQueue snapshot() const { return queue; }

    // The size check comes first because the loops index both queues up to a.size(). A failed
    // ASSERT leaves just this helper, and the calling test goes on.
    void expectSameEntries(const ReminderQueue& a, const ReminderQueue& b) {
        ASSERT_EQ(a.size(), b.size());
        for (Field f : kAllFields)
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a.array(f)[i], b.array(f)[i]) << fieldName(f) << " " << i;
                // The kind is compared on its own, so the check does not depend on how equality
                // treats values of different kinds.
                EXPECT_EQ(a.array(f)[i].type(), b.array(f)[i].type()) << fieldName(f) << " " << i;
            }
    }
};

TEST_F(DataDictionaryTest, HoldsTheSixteenArraysInTheFixedOrder) {
    fillQueue();
    plist::Dictionary dict = buildDataDictionary(queue, log);
    ASSERT_EQ(dict.size(), kFieldCount);
    std::size_t k = 0;
    // Iteration follows the dictionary's own order, so the key at position k has to be the name of
    // kAllFields[k]. The size assertion above keeps k below kFieldCount.
    for (const auto& [key, value] : dict) {
        EXPECT_EQ(key, fieldName(kAllFields[k++]));
        EXPECT_EQ(value.asArray().size(), 2u);
    }
    EXPECT_EQ(dict.at("reminderQueue").asArray()[0], plist::Value(plist::Date{754321098.125}));
}

TEST_F(DataDictionaryTest, RoundTripsThroughAKeyedArchive) {
    fillQueue();
    // Each side gets a recent reminder of its own: the sender's must not travel, and the
    // receiver's must not be wiped by the load.
    queue.addRecentReminder("stays on this machine");
    const ReminderQueue before = snapshot();

    plist::Data bytes = plist::keyedArchive(buildDataDictionary(queue, log));
    ReminderQueue other;
    other.addRecentReminder("the other machine's own");
    ASSERT_TRUE(setDataWithDataDictionary(other, plist::keyedUnarchive(bytes), log));

    expectSameEntries(before, other);
    ASSERT_EQ(other.recentReminders.size(), 1u);
    EXPECT_EQ(other.recentReminders[0].asDictionary().at("full_description"),
              plist::Value("the other machine's own"));
    EXPECT_TRUE(log.contains("setDataWithDataDictionary - 2 items"));
}

TEST_F(DataDictionaryTest, AnEmptyQueueIsSixteenEmptyArraysAndEmptiesTheQueueWhenRead) {
    // Built before fillQueue, while the queue is still empty, so that reading it back has two
    // entries to clear.
    plist::Dictionary empty = buildDataDictionary(queue, log);
    EXPECT_EQ(empty.size(), kFieldCount);
    fillQueue();
    ASSERT_TRUE(setDataWithDataDictionary(queue, plist::keyedUnarchive(plist::keyedArchive(empty)), log));
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.inStep());
    EXPECT_TRUE(log.contains("setDataWithDataDictionary - 0 items"));
}

TEST_F(DataDictionaryTest, ElementsBeyondTheNumberOfDueDatesAreIgnored) {
    fillQueue();
    plist::Dictionary dict = buildDataDictionary(queue, log);
    // Two arrays now hold three elements against two due dates. The third of each is dropped, and
    // the result equals the untouched queue.
    dict.at("reminderDescriptions").asArray().push_back("extra");
    dict.at("reminderUUID").asArray().push_back("EXTRA-UUID");
    ReminderQueue other;
    ASSERT_TRUE(setDataWithDataDictionary(other, dict, log));
    EXPECT_EQ(other.size(), 2u);
    EXPECT_TRUE(other.inStep());
    expectSameEntries(queue, other);
}

TEST_F(DataDictionaryTest, AMalformedDictionaryLeavesTheQueueExactlyAsItWas) {
    fillQueue();
    // Each case copies this dictionary before damaging it, so one case's change cannot reach the
    // next.
    const plist::Dictionary good = buildDataDictionary(queue, log);
    struct Case {
        const char* name;
        std::function<plist::Value()> make;
        const char* logged;
    } cases[] = {
        {"not a dictionary", [&] { return plist::Value(plist::Array{good}); }, "not a dictionary"},
        {"missing key",
         [&] {
             plist::Dictionary d = good;
             d.erase("reminderOffsets");
             return plist::Value(d);
         },
         "\"reminderOffsets\" is missing"},
        {"not an array",
         [&] {
             plist::Dictionary d = good;
             d.set("reminderTasks", plist::Dictionary{});
             return plist::Value(d);
         },
         "\"reminderTasks\" is a"},
        {"shorter than the due dates",
         [&] {
             plist::Dictionary d = good;
             d.at("reminderRTFs").asArray().pop_back();
             return plist::Value(d);
         },
         "\"reminderRTFs\" has 1 elements"},
        {"a due date that is not a date",
         [&] {
             plist::Dictionary d = good;
             // Keys and lengths stay right here; just the kind of element 1 is wrong, and the
             // message has to name that index.
             d.at("reminderQueue").asArray()[1] = 754321098.0;
             return plist::Value(d);
         },
         "reminderQueue[1] is a real number, not a date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReminderQueue before = snapshot();
        // Without this, a line logged by an earlier case could satisfy the checks below.
        log.lines.clear();
        plist::Value root = c.make();
        EXPECT_TRUE(findDataDictionaryProblem(root).has_value());
        EXPECT_FALSE(setDataWithDataDictionary(queue, root, log));
        expectSameEntries(before, queue);
        EXPECT_TRUE(log.anyContains(c.logged)) << (log.lines.empty() ? "" : log.lines[0]);
        // A successful load logs this prefix with its item count, so a refusal must not.
        EXPECT_FALSE(log.anyContains("setDataWithDataDictionary -"));
    }
    // The undamaged dictionary passes, which ties the refusals above to the change each case made.
    EXPECT_FALSE(findDataDictionaryProblem(good).has_value());
}

TEST_F(DataDictionaryTest, BuildingFailsWithoutADictionaryWhenTheArraysAreOutOfStep) {
    fillQueue();
    // One type against two elements in the other arrays breaks the shared indexing, so no
    // dictionary can be built.
    queue.loadArray(Field::reminderTypes, {"regular"});
    EXPECT_FALSE(getDataDictionary(queue, log).has_value());
    EXPECT_TRUE(log.anyContains("not in step"));
}

TEST_F(DataDictionaryTest, AnEntryWithoutADateIsLeftOutWhole) {
    fillQueue();
    // Entry 0 loses its date, so its element must go from all the arrays, not just from the due
    // dates. Each shrinks from two to one, and the second entry moves to index 0.
    queue.reminderQueue[0] = "tomorrow";
    plist::Dictionary dict = buildDataDictionary(queue, log);
    EXPECT_TRUE(log.contains("Huh? Don't have an NSDate or NSCalendarDate?"));
    for (const auto& [key, value] : dict)
        EXPECT_EQ(value.asArray().size(), 1u) << key;
    EXPECT_EQ(dict.at("reminderDescriptions").asArray()[0], plist::Value(""));
}

} // namespace
