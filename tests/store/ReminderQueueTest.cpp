/*
 * Checks how the reminder queue keeps its parallel arrays in step, and how the removing and
 * clearing actions behave around their confirmation. The number of due dates decides the length
 * that syncArrays gives all the arrays, by padding, trimming or repairing them. Structural changes
 * must move an element in every array or in none. The action tests script the answer first, run
 * the action, then read the queue and the ordered list of host calls. One group changes the queue
 * while the question is up, to show that an entry is found again by identity and not by its old
 * index.
 */
#include "StoreFixture.h"
#include "store/QueueActions.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

using namespace store;
using store_testing::StoreFixture;

namespace {

// Builds the same kind of array that values() gives, so whole columns can be compared in one
// check.
plist::Array strings(std::initializer_list<const char*> texts) {
    plist::Array a;
    for (const char* t : texts)
        a.emplace_back(t);
    return a;
}

// Adds nothing to the shared fixture. The class exists to give these tests their own suite name.
class ReminderQueueTest : public StoreFixture {};

TEST_F(ReminderQueueTest, SyncArraysBringsEveryArrayToTheNumberOfDueDates) {
    // The arrays are loaded one by one on purpose, since append would keep them in step. Three due
    // dates face two descriptions and four identities, so one array has to grow, one has to
    // shrink, and those not loaded are filled from nothing.
    queue.loadArray(Field::reminderQueue, {plist::Date{1}, plist::Date{2}, plist::Date{3}});
    queue.loadArray(Field::reminderDescriptions, strings({"one", "two"}));
    queue.loadArray(Field::reminderUUID, strings({"U1", "U2", "U3", "U4"}));
    // Set before the call because padding reads the setting at that moment. The setting for SMS is
    // left alone, and its array is filled with false.
    prefs.set("sendEmail", true);

    queue.syncArrays(clock, prefs, log);

    for (Field f : kAllFields)
        EXPECT_EQ(queue.array(f).size(), 3u) << fieldName(f);
    EXPECT_EQ(queue.reminderDescriptions.values(), strings({"one", "two", ""}));
    EXPECT_EQ(queue.reminderUUID.values(), strings({"U1", "U2", "U3"}));
    for (std::size_t i = 0; i < 3; ++i) {
        // The comparison with clock.now() relies on the fixture's clock standing still between the
        // call and the check.
        EXPECT_EQ(queue.reminderDateTimeCreated[i], plist::Value(clock.now()));
        EXPECT_EQ(queue.reminderDateTimeModified[i], plist::Value(clock.now()));
        EXPECT_EQ(queue.reminderDateTimeFired[i], plist::Value(kDistantPast));
        EXPECT_TRUE(queue.reminderRecent[i].isBoolean());
        EXPECT_FALSE(queue.reminderRecent[i].asBool());
        EXPECT_EQ(queue.reminderRTFs[i], plist::Value(plist::Data{}));
        EXPECT_EQ(queue.reminderTypes[i], plist::Value("regular"));
        EXPECT_EQ(queue.importedUIDs[i], plist::Value(""));
        EXPECT_EQ(queue.reminderIntervals[i], blankInterval());
        EXPECT_EQ(queue.reminderTasks[i], blankTask());
        EXPECT_EQ(queue.reminderExtras[i], blankExtra());
        EXPECT_EQ(queue.reminderOffsets[i], blankOffset());
        EXPECT_EQ(queue.reminderSendEmail[i], plist::Value(true)) << "filled from the setting";
        EXPECT_EQ(queue.reminderSendSMS[i], plist::Value(false));
    }
    EXPECT_EQ(queue.reminderQueue.size(), 3u) << "the due dates are never touched";
    // Padding and trimming are ordinary upkeep and leave no trace in the log, unlike the repair of
    // a damaged element.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ReminderQueueTest, SyncArraysGivesMissingEntriesFreshDistinctIdentitiesAndReplacesOldValues) {
    queue.loadArray(Field::reminderQueue, {plist::Date{1}, plist::Date{2}, plist::Date{3}});
    // In these three arrays some positions hold a value of the wrong kind, a string or another
    // array's blank, next to a good one. The bad ones must turn into the blank value without a log
    // line, and the good ones must stay.
    queue.loadArray(Field::reminderIntervals, {"", plist::Array{0, 1, 0, 0}, ""});
    queue.loadArray(Field::reminderExtras, {blankTask(), blankExtra(),
                                            plist::Dictionary{{"days", plist::Array(7, plist::Value(1))},
                                                              {"times", plist::Array{9, 0, 17, 0}}}});
    queue.loadArray(Field::reminderTasks, {"", plist::Dictionary{{"type", 0}, {"path", "http://x"}}, ""});

    queue.syncArrays(clock, prefs, log);

    // No identities were loaded, so all three are generated. A set drops repeats, and a size of 3
    // means that they differ.
    std::set<std::string> ids;
    for (const auto& v : queue.reminderUUID)
        ids.insert(v.asString());
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(queue.reminderIntervals.values(),
              (plist::Array{blankInterval(), plist::Array{0, 1, 0, 0}, blankInterval()}));
    EXPECT_EQ(queue.reminderExtras[0], blankExtra());
    EXPECT_EQ(queue.reminderExtras[2].asDictionary().at("times"), (plist::Value(plist::Array{9, 0, 17, 0})));
    EXPECT_EQ(queue.reminderTasks[0], blankTask());
    EXPECT_EQ(queue.reminderTasks[1].asDictionary().at("path"), plist::Value("http://x"));
    EXPECT_EQ(queue.reminderTasks[2], blankTask());
    EXPECT_TRUE(log.lines.empty()) << "values of older versions are no damage";
}

// A damaged element is replaced by its array's blank value so the reminder is kept; the good elements
// around it, numbers of every kind included, stay as they are.
TEST_F(ReminderQueueTest, SyncArraysRepairsDamagedElementsToTheirBlankValues) {
    // Reals, booleans and integers are mixed deliberately: the neighbours have to come through
    // unchanged, so the repair must not mistake another number kind for damage.
    const plist::Value goodOffset = plist::Array{0.0, true, 15};
    const plist::Value goodExtra = plist::Dictionary{{"days", plist::Array{0, 1, 1, 1, 1, 1, 0}},
                                                     {"times", plist::Array{9, 0, 17.0, 30}}};
    struct Case {
        Field field;
        plist::Value damaged;
        plist::Value blank; // Null: a fresh identity
        const char* logged;
    } cases[] = {
        {Field::reminderOffsets, plist::Array{0, 0}, blankOffset(),
         "syncArrays - reminderOffsets[1] is an array of 2 elements, not an array of three numbers"},
        {Field::reminderOffsets, "", blankOffset(), "reminderOffsets[1] is a string"},
        {Field::reminderIntervals, plist::Array{0, 0, "1", 0}, blankInterval(),
         "reminderIntervals[1] is an array whose element 2 is a string"},
        {Field::reminderExtras, plist::Dictionary{{"days", plist::Array(7, plist::Value(true))}},
         blankExtra(), "reminderExtras[1] is a dictionary without \"times\""},
        {Field::reminderTasks, plist::Dictionary{{"type", 0}}, blankTask(),
         "reminderTasks[1] is a dictionary without \"path\""},
        {Field::reminderDescriptions, 42, "", "reminderDescriptions[1] is an integer, not a string"},
        {Field::reminderRTFs, "", plist::Data{}, "reminderRTFs[1] is a string, not data"},
        {Field::reminderTypes, plist::Array{}, "regular", "reminderTypes[1] is an array"},
        {Field::importedUIDs, 7, "", "importedUIDs[1] is an integer"},
        {Field::reminderSendEmail, "yes", false, "reminderSendEmail[1] is a string, not a number"},
        {Field::reminderRecent, plist::Date{3}, false, "reminderRecent[1] is a date"},
        {Field::reminderDateTimeFired, 0, kDistantPast, "reminderDateTimeFired[1] is an integer, not a date"},
        {Field::reminderDateTimeCreated, "", clock.now(), "reminderDateTimeCreated[1] is a string"},
        {Field::reminderUUID, plist::Data{1}, plist::Value(), "reminderUUID[1] is data, not a string"},
    };
    // Each round builds three entries and damages the middle one, so there is an intact neighbour
    // on both sides to compare with.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        queue.clear();
        log.lines.clear();
        for (int k = 0; k < 3; ++k) {
            ReminderEntry e = newReminderEntry(clock.now());
            e.description = "entry " + std::to_string(k);
            e.offset = goodOffset;
            e.extra = goodExtra;
            // A real in a field that is normally a boolean. It counts as a number and has to
            // survive.
            e.recent = 2.0;
            queue.append(e);
        }
        // Copied before the damage is done, so it holds the right values for everything except the
        // one damaged cell.
        const ReminderQueue before = queue;
        queue.array(c.field)[1] = c.damaged;

        queue.syncArrays(clock, prefs, log);

        ASSERT_EQ(queue.size(), 3u) << "the reminder is kept";
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        // A new identity cannot be predicted, so only its length is checked: 32 hexadecimal digits
        // and 4 hyphens make 36.
        if (c.blank.isNull()) {
            EXPECT_EQ(queue.reminderUUID[1].asString().size(), 36u);
        } else {
            EXPECT_EQ(queue.array(c.field)[1], c.blank);
        }
        for (Field f : kAllFields) {
            EXPECT_EQ(queue.array(f)[0], before.array(f)[0]) << fieldName(f);
            EXPECT_EQ(queue.array(f)[2], before.array(f)[2]) << fieldName(f);
            // The other fields of the damaged reminder must be kept too. The repair replaces one
            // cell and does not reset the entry.
            if (f != c.field) {
                EXPECT_EQ(queue.array(f)[1], before.array(f)[1]) << fieldName(f);
            }
        }
    }
}

TEST_F(ReminderQueueTest, SyncArraysKeepsADueDateThatIsNotADate) {
    queue.append(newReminderEntry(clock.now()));
    // The same value makes a reminder file be refused on opening. Here the queue is already in
    // use, so the element is kept as it is and still counts towards the length.
    queue.reminderQueue[0] = "tomorrow";
    queue.syncArrays(clock, prefs, log);
    EXPECT_EQ(queue.reminderQueue[0], plist::Value("tomorrow")) << "a due date has no blank value";
    EXPECT_TRUE(queue.inStep());
}

TEST(UUIDStringTest, IsCanonicalUpperCaseVersion4AndFresh) {
    // The third group starts with the version digit 4. The fourth starts with 8, 9, A or B, the
    // digits whose top two bits are 10, which mark the standard variant.
    const std::regex canonical("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> seen;
    // Version 4 leaves 122 random bits, so a repeat among 2000 draws is practically impossible
    // unless the generator restarts or is badly seeded.
    for (int i = 0; i < 2000; ++i) {
        std::string id = UUIDString();
        ASSERT_EQ(id.size(), 36u);
        ASSERT_TRUE(std::regex_match(id, canonical)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000u);
}

TEST_F(ReminderQueueTest, IsRepeatingComparesTheIntervalByContent) {
    struct Case {
        // Any position other than zero makes a reminder repeat, be it the first or the last. The
        // second case shows that false and 0.0 count as zero, so the kind of number does not
        // matter.
        plist::Value interval;
        bool repeating;
    } cases[] = {
        {plist::Array{0, 0, 0, 0}, false},
        {plist::Array{false, false, 0.0, 0}, false},
        {plist::Array{0, 0, 0, 5}, true},
        {plist::Array{1, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        ReminderEntry e = newReminderEntry(clock.now());
        e.interval = c.interval;
        queue.append(e);
    }
    // Cases were appended in order to an empty queue, so the position of a case is also the index
    // of its entry.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(queue.isRepeatingReminder(static_cast<std::int64_t>(i)), cases[i].repeating) << i;
    // The index is signed, and a negative one has to be refused instead of turning into a huge
    // unsigned position.
    EXPECT_THROW(queue.isRepeatingReminder(-1), std::out_of_range);
}

TEST_F(ReminderQueueTest, StructuralChangesMoveWholeEntriesOrNothing) {
    for (const char* t : {"a", "b", "c"})
        queue.append(entryNamed(t, 1));
    queue.exchange(0, 2);
    // The two checks read different arrays, the imported identity at one end and the description
    // at the other, to show that the exchange covers more than one of them.
    EXPECT_EQ(queue.entry(0).importedUID, plist::Value("uid-c"));
    EXPECT_EQ(queue.entry(2).description, plist::Value("a"));

    // Index 0 appears twice and index 2 is missing. Accepting this order would duplicate one entry
    // and lose another.
    const std::size_t notAPermutation[] = {0, 0, 1};
    EXPECT_THROW(queue.reorder(notAPermutation), std::invalid_argument);
    EXPECT_THROW(queue.remove(3), std::out_of_range);
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_TRUE(queue.inStep());

    // Index 2 is valid for the other arrays but not for this one, now of length 1. The lengths
    // must be checked before anything is erased, or the descriptions would already have lost an
    // element when the exception came.
    queue.loadArray(Field::reminderRTFs, {plist::Data{}}); // out of step: nothing may half-happen
    EXPECT_THROW(queue.remove(2), std::out_of_range);
    EXPECT_EQ(queue.reminderDescriptions.size(), 3u);
}

TEST_F(ReminderQueueTest, SyncImportedUIDsPadsAndTrims) {
    for (int i = 0; i < 3; ++i)
        queue.append(entryNamed("x", 1));
    // One value is padded to three with empty strings, and further down five are cut to three. In
    // both cases the leading values stay in place.
    queue.loadArray(Field::importedUIDs, strings({"keep"}));
    queue.syncImportedUIDs();
    EXPECT_EQ(queue.importedUIDs.values(), strings({"keep", "", ""}));
    queue.loadArray(Field::importedUIDs, strings({"1", "2", "3", "4", "5"}));
    queue.syncImportedUIDs();
    EXPECT_EQ(queue.importedUIDs.values(), strings({"1", "2", "3"}));
}

TEST_F(ReminderQueueTest, RecentRemindersKeepTheNewestTenShortened) {
    const std::string longText(45, 'x');
    // Eleven texts go into a list that holds ten, so "text 0" drops out and "text 1" becomes the
    // front. The last text has 45 characters and is shown as its first 40 followed by dots, while
    // its full form is stored beside it.
    for (int i = 0; i < 11; ++i)
        queue.addRecentReminder(i == 10 ? longText : "text " + std::to_string(i));
    ASSERT_EQ(queue.recentReminders.size(), 10u);
    EXPECT_EQ(queue.recentReminders.front().asDictionary().at("full_description"), plist::Value("text 1"));
    const auto& last = queue.recentReminders.back().asDictionary();
    EXPECT_EQ(last.at("full_description"), plist::Value(longText));
    EXPECT_EQ(last.at("description"), plist::Value(std::string(40, 'x') + "..."));
    EXPECT_TRUE(last.at("type").isInteger());
    EXPECT_EQ(last.at("type"), plist::Value(0));
}

TEST(ShortenedTextTest, CountsUtf16UnitsAndNeverSplitsAPair) {
    // Takes four bytes in UTF-8, so counting bytes or characters instead of UTF-16 units would
    // give a different cut.
    const std::string pair = "\xF0\x9F\x98\x80"; // one character, two UTF-16 units
    // With a limit of 50, 48 letters and the pair make exactly 50 and stay whole. 49 letters and
    // the pair make 51, and a cut at 50 would halve the pair, so 49 are kept. The accented letter
    // is two bytes but one unit: 49 + 1 fills the limit and just the "b" goes. The dots come on
    // top of the limit.
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {std::string(50, 'a'), std::string(50, 'a')},
        {std::string(51, 'a'), std::string(50, 'a') + "..."},
        {std::string(48, 'a') + pair, std::string(48, 'a') + pair},
        {std::string(49, 'a') + pair, std::string(49, 'a') + "..."},
        {std::string(49, 'a') + "\xC3\xA9" + "b", std::string(49, 'a') + "\xC3\xA9" + "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenedText(c.text, 50), c.shown) << c.text;
    // Two units for the pair and one for the accented letter, though the text is six bytes long.
    EXPECT_EQ(utf16Length(pair + "\xC3\xA9"), 3u);
}

// Questions that run something while they are up, as the clock tick can.
class InterruptingDialogs : public testing_support::ScriptedDialogs {
public:
    // The hook runs before the scripted answer is returned, so by the time the action learns which
    // button was pressed the queue has already changed.
    services::Button ask(const services::Question& q) override {
        if (duringQuestion)
            duringQuestion();
        return ScriptedDialogs::ask(q);
    }
    // May be left empty, in which case the class behaves like the plain scripted dialogs.
    std::function<void()> duringQuestion;
};

class RemoveReminderTest : public StoreFixture {
protected:
    void SetUp() override {
        for (const char* t : {"first", "second", "third"})
            queue.append(entryNamed(t, 1));
    }
    InterruptingDialogs interrupting;
    // Shares the fixture's queue, host and log but asks through the interrupting dialogs. A test
    // using ictx must therefore script its answer on that object, not on the one behind ctx.
    StoreContext ictx{queue, host, interrupting, log, clock, prefs};
};

TEST_F(RemoveReminderTest, YesRemovesTheWholeEntrySavesAndReports) {
    dialogs.answerNext(services::Button::Default);
    removeReminder(ctx, 1);

    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Are you sure you want to delete this reminder?");
    EXPECT_EQ(dialogs.asked[0].message, "second");
    EXPECT_EQ(dialogs.asked[0].defaultButton, "Yes");
    EXPECT_EQ(dialogs.asked[0].alternateButton, "No");
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_TRUE(queue.inStep());
    EXPECT_EQ(queue.entry(1).importedUID, plist::Value("uid-third"));
    // The order matters: the alerts are hidden for the question and shown again before the save
    // and the modification report.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show", "save", "modified"}));
}

TEST_F(RemoveReminderTest, LongTextIsShortenedAndShownLiterally) {
    // 47 letters and four more characters make 51, one over the limit, so just the final "d" is
    // cut. The percent signs must arrive unchanged, which would fail if the text were used as a
    // format string.
    queue.reminderDescriptions[0] = std::string(47, 'a') + "%@%d";
    dialogs.answerNext(services::Button::Alternate);
    removeReminder(ctx, 0);
    EXPECT_EQ(dialogs.asked.at(0).message, std::string(47, 'a') + "%@%" + "...");
}

TEST_F(RemoveReminderTest, NoLeavesTheQueueAndShowsTheAlertsAgain) {
    dialogs.answerNext(services::Button::Alternate);
    removeReminder(ctx, 0);
    EXPECT_EQ(queue.size(), 3u);
    // Without a change there is nothing to save or report, so the calls stop after the alerts are
    // back.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(RemoveReminderTest, AnIndexOutsideTheQueueAsksNothing) {
    // The last index has its low 32 bits all zero. Narrowed to a 32-bit integer it would become 0,
    // a valid position, and bring up a question for the wrong reminder.
    for (std::int64_t index : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{1} << 40}) {
        removeReminder(ctx, index);
        EXPECT_TRUE(dialogs.asked.empty()) << index;
    }
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RemoveReminderTest, TheEntryIsFoundAgainByIdentityAfterTheQuestion) {
    // Stands for the queue being reordered while the user is deciding. Removing by the old index 0
    // would delete "third" instead of the reminder that was asked about.
    interrupting.duringQuestion = [&] { queue.exchange(0, 2); };
    interrupting.answerNext(services::Button::Default);
    removeReminder(ictx, 0); // "first", which moves to index 2 while the question is up
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.reminderDescriptions.values(), strings({"third", "second"}));
}

TEST_F(RemoveReminderTest, AnEntryThatVanishedDuringTheQuestionRemovesNothing) {
    // The entry is gone before Yes is returned. Index 1 is then "third", which must not be removed
    // in its place.
    interrupting.duringQuestion = [&] { queue.remove(1); };
    interrupting.answerNext(services::Button::Default);
    removeReminder(ictx, 1);
    EXPECT_EQ(queue.reminderDescriptions.values(), strings({"first", "third"}));
    // Although the answer was Yes, no save follows, because nothing was removed by this action.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show"}));
    EXPECT_TRUE(log.anyContains("removeReminder"));
}

TEST_F(RemoveReminderTest, AFailingQuestionIsLoggedAndTheAlertsComeBack) {
    // removeReminder has to catch the exception itself, log its text and still show the alerts, or
    // they would stay hidden after a failed dialog.
    removeReminder(ctx, 0); // unscripted: the fake throws
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show"}));
    EXPECT_TRUE(log.anyContains("unscripted question"));
}

TEST_F(ReminderQueueTest, ClearQueueAsksEvenWhenEmptyAndSaves) {
    dialogs.answerNext(services::Button::Default);
    clearQueue(ctx);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Clear Queue?");
    EXPECT_EQ(dialogs.asked[0].message, "Are you sure you want to clear the queue?");
    EXPECT_EQ(dialogs.asked[0].defaultButton, "Yes");
    EXPECT_EQ(dialogs.asked[0].alternateButton, "No");
    // Clearing adds a "front" call before the alerts are hidden. The save and the report follow a
    // Yes even though there were no entries to delete.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"front", "hide", "show", "save", "modified"}));
}

TEST_F(ReminderQueueTest, ClearQueueEmptiesEveryArrayOnYesOnly) {
    for (int i = 0; i < 4; ++i)
        queue.append(entryNamed("x", 1));
    // Recent texts are not part of the entry arrays, so this one must outlast the clearing.
    queue.addRecentReminder("kept");
    // No comes first, while there are still four entries to lose. The same queue is then cleared
    // with Yes, so the two outcomes differ by the answer alone.
    dialogs.answerNext(services::Button::Alternate);
    clearQueue(ctx);
    EXPECT_EQ(queue.size(), 4u);

    dialogs.answerNext(services::Button::Default);
    clearQueue(ctx);
    for (Field f : kAllFields)
        EXPECT_TRUE(queue.array(f).empty()) << fieldName(f);
    EXPECT_EQ(queue.recentReminders.size(), 1u);
}

} // namespace
