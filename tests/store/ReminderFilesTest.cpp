/*
 * Exercises saving the reminder queue to disk and loading it back, through real files in a
 * temporary folder and dialogs whose answers are scripted in advance. A test queues the panel
 * paths and button answers first, then calls the save or open function, because the dialog is
 * answered inside that call. The outcome is read from the shared queue, the log lines, the
 * recorded dialogs and the host calls. Files that the save function would not produce are built by
 * hand as keyed archives or raw bytes. Several tests therefore save, change the queue and open
 * again, so that a load can be told from no load.
 */
#include "store/ReminderFiles.h"

#include "../richtext/TypedstreamTestSamples.h"
#include "StoreFixture.h"
#include "TemporaryFolder.h"
#include "plist/KeyedArchive.h"
#include "richtext/AttributedStringArchive.h"
#include "store/AtomicFile.h"
#include "store/DataDictionary.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace store;
using store_testing::StoreFixture;

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the queue, the scripted
// answers or the folder of another.
class ReminderFilesTest : public StoreFixture {
protected:
    // Two entries are the baseline that later checks count on, such as the size of 2 after a load.
    // The first number ends in .25, which a double holds exactly, so comparing by equality after a
    // round trip would also show a lost fraction.
    void SetUp() override {
        queue.append(entryNamed("water the plants", 754000000.25));
        queue.append(entryNamed("pay rent", 753000000.0));
    }

    // Returns the path as typed into the panel, which is not the written file when the extension
    // was missing: "Untitled" is returned while "Untitled.dorvane" is written. Tests that open the
    // returned path therefore pass a name that already has its extension.
    std::string saveAs(const std::string& name) {
        dialogs.chooseNextSavePath((folder / name).string());
        chooseAndSaveReminders(ctx);
        return (folder / name).string();
    }

    void writeBytes(const std::filesystem::path& file, const plist::Data& bytes) {
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before a test opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    plist::Data readBytes(const std::filesystem::path& file) { return readWholeFile(file, 1 << 24).bytes; }

    // A fixture member rather than a local variable, so that the folder outlives the whole test
    // body, including files opened again at its end.
    testing_support::TemporaryFolder folder;
};

TEST_F(ReminderFilesTest, SaveOffersTheReminderTypeAndAddsItsExtension) {
    // The name is given without an extension, so the chosen path and the written path differ and
    // both can be checked below.
    const std::string chosen = saveAs("Untitled");

    ASSERT_EQ(dialogs.savePanels.size(), 1u);
    EXPECT_EQ(dialogs.savePanels[0].requiredExtension, "dorvane");
    EXPECT_EQ(dialogs.savePanels[0].proposedName, "Untitled");
    EXPECT_TRUE(dialogs.savePanels[0].canHideExtension);
    const auto file = folder / "Untitled.dorvane";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(chosen));
    EXPECT_TRUE(log.contains("Saved '" + file.string() + "'"));
    // Encoding the same queue a second time must give the same bytes, so this comparison also
    // relies on the encoder being repeatable for an unchanged queue.
    EXPECT_EQ(readBytes(file), reminderFileBytes(queue, log));
    EXPECT_TRUE(host.calls.empty()) << "saving a file changes nothing else";
}

TEST_F(ReminderFilesTest, CancellingTheSavePanelWritesNothing) {
    // An empty optional is how the scripted panel reports Cancel. Cancelling is not a failure, so
    // the log has to stay empty as well.
    dialogs.chooseNextSavePath(std::nullopt);
    chooseAndSaveReminders(ctx);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ReminderFilesTest, AFailedSaveLeavesWhatWasThereAndSaysSoInTheLog) {
    // A folder in the way cannot be replaced by a rename, whatever the user's privileges.
    const auto blocked = folder / "kept.dorvane";
    std::filesystem::create_directory(blocked);
    // The file inside lets the test show that the folder's contents survived, not merely that
    // something of that name still exists.
    writeBytes(blocked / "inside", {1, 2, 3});

    saveAs("kept.dorvane");

    EXPECT_EQ(readBytes(blocked / "inside"), (plist::Data{1, 2, 3}));
    EXPECT_TRUE(log.anyContains("Could not save '" + blocked.string() + "'"));
    EXPECT_FALSE(log.anyContains("Saved '"));
    std::size_t entries = 0;
    // The iterator does not descend into subfolders, so "inside" is not counted. The one expected
    // entry is the blocking folder itself, and a leftover temporary file would make it two.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReminderFilesTest, SavingOverAnOldFileReplacesItWholeAndKeepsItsMode) {
    const std::string file = saveAs("kept.dorvane");
    ::chmod(file.c_str(), 0600);
    // The third entry makes the new contents differ from the old file. Without it the byte
    // comparison would pass even if the second save had written nothing.
    queue.append(entryNamed("new", 1));
    saveAs("kept.dorvane");
    EXPECT_EQ(readBytes(file), reminderFileBytes(queue, log));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission bits
    // with setuid, setgid and sticky, so the comparison is with the mode alone.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ReminderFilesTest, OpenAsksWithTheFileNameOnlyAndReplacesTheQueue) {
    const std::string file = saveAs("Work Reminders.dorvane");
    // A copy by value, taken before the queue is emptied, serves as the expected result once the
    // file is loaded.
    const ReminderQueue saved = queue;
    queue.clear();
    // Added after the save and outside the entry arrays. It must still be there after opening,
    // because a load replaces the reminders but not the list of recent texts.
    queue.addRecentReminder("recent text");
    // Opening takes two steps, the panel and then the confirmation, and both answers have to be
    // waiting before the call.
    dialogs.chooseNextOpenPath(file);
    dialogs.answerNext(services::Button::Default);

    chooseAndOpenReminders(ctx);

    ASSERT_EQ(dialogs.openPanels.size(), 1u);
    EXPECT_EQ(dialogs.openPanels[0].title, "Choose a file");
    EXPECT_EQ(dialogs.openPanels[0].prompt, "Choose");
    EXPECT_EQ(dialogs.openPanels[0].allowedExtensions, std::vector<std::string>{"dorvane"});
    EXPECT_FALSE(dialogs.openPanels[0].allowsMultipleSelection);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title,
              "Are you sure you want to replace the current set of reminders with the "
              "contents of the file \"Work Reminders.dorvane\"?");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text. What follows contains the path, which differs from
    // run to run and is checked just for the file name.
    EXPECT_EQ(dialogs.asked[0].message.rfind(
                  "This operation can not be undone unless you save the current set of reminders first.\n\n"
                  "The file: ",
                  0),
              0u)
        << dialogs.asked[0].message;
    EXPECT_NE(dialogs.asked[0].message.find("Work Reminders.dorvane"), std::string::npos);
    EXPECT_EQ(dialogs.asked[0].defaultButton, "OK");
    EXPECT_EQ(dialogs.asked[0].alternateButton, "Cancel");

    ASSERT_EQ(queue.size(), 2u);
    for (Field f : kAllFields)
        EXPECT_EQ(queue.array(f).values(), saved.array(f).values()) << fieldName(f);
    EXPECT_EQ(queue.recentReminders.size(), 1u);
    // A load reports a modification to the host but asks for no save, unlike removing a reminder.
    EXPECT_EQ(host.calls, std::vector<std::string>{"modified"});
    EXPECT_TRUE(log.contains("setDataWithDataDictionary - 2 items"));
}

// A file from the Mac: the keyed archive of the data dictionary with its rich text as the Mac archives
// it, written by our own writer; and one whose rich text is still of the oldest (non-keyed) form.
TEST_F(ReminderFilesTest, FilesFromAMacOpenWithTheirRichText) {
    // Entry 0 gets the keyed form and entry 1 the older one, so one load covers both the rich text
    // left alone and the rich text converted.
    const richtext::AttributedString styled = richtext::AttributedString::fromUtf8("keyed rich text");
    queue.reminderRTFs[0] = richtext::encodeAttributedString(styled);
    queue.reminderRTFs[1] = plist::Data(typedstream_test::styledSample(true));
    const ReminderQueue mac = queue;
    writeBytes(folder / "From Mac.dorvane", plist::keyedArchive(buildDataDictionary(mac, log)));
    queue.clear();
    // Just one answer is queued, because askOpenFile is given its path directly and shows no
    // panel.
    dialogs.answerNext(services::Button::Default);

    askOpenFile(ctx, (folder / "From Mac.dorvane").string());

    ASSERT_EQ(queue.size(), 2u);
    EXPECT_TRUE(queue.inStep());
    for (Field f : kAllFields) {
        // Rich text is left out of the comparison since entry 1 is rewritten in the newer form on
        // opening. It is compared below by its decoded text instead of its bytes.
        if (f != Field::reminderRTFs) {
            EXPECT_EQ(queue.array(f).values(), mac.array(f).values()) << fieldName(f);
        }
    }
    EXPECT_EQ(queue.reminderRTFs[0], mac.reminderRTFs[0]); // already the form we read
    EXPECT_EQ(richtext::decodeAttributedString(queue.reminderRTFs[0].asData()).plainText(),
              "keyed rich text");
    EXPECT_EQ(richtext::decodeAttributedString(queue.reminderRTFs[1].asData()).plainText(),
              "Bold red, plain, bold again");
    // The count is 1 and not 2: text already in the keyed form is not counted as converted.
    EXPECT_TRUE(log.contains("askOpenFile - converted 1 old rich texts"));
}

TEST_F(ReminderFilesTest, CancelChangesNothingButTheDesktopStillHearsSuccess) {
    const std::string file = saveAs("a.dorvane");
    // The file holds two entries and the queue now one, so a size of 1 after Cancel proves that
    // nothing was loaded.
    queue.remove(0);
    dialogs.answerNext(services::Button::Alternate);
    // The result stays true on Cancel, since declining the question is not reported to the caller
    // as a failure to open.
    EXPECT_TRUE(applicationOpenFile(ctx, file));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReminderFilesTest, TasksThatStartProgramsAreListedAndKeptOnlyAtTheUsersWord) {
    const auto task = [](int type, const char* path) {
        return plist::Dictionary{{"type", type}, {"path", path}};
    };
    queue.clear();
    // The two tasks that start programs come first, which the check by index at the end of the
    // loop depends on.
    const std::pair<plist::Value, const char*> tasks[] = {
        {task(4, "/home/u/Downloads/tidy.sh"), "script"},
        {task(3, "/usr/sbin/poweroff"), "program"},
        {task(0, "example.org/agenda"), "web page"},
        {blankTask(), "none"},
    };
    for (const auto& [t, name] : tasks) {
        ReminderEntry e = entryNamed(name, 754000000.0);
        e.task = t;
        queue.append(e);
    }
    const std::string file = saveAs("tasks.dorvane");

    // The same file is opened twice, once for each answer to the second question. The default
    // button removes the tasks, so keeping them takes the alternate one.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "removed");
        queue.clear();
        // Clearing the record puts the replace question at index 0 and the task question at index
        // 1 in both rounds.
        dialogs.asked.clear();
        dialogs.answerNext(services::Button::Default);                                      // replace
        dialogs.answerNext(keep ? services::Button::Alternate : services::Button::Default); // the tasks
        askOpenFile(ctx, file);
        ASSERT_EQ(dialogs.asked.size(), 2u);
        const services::Question& asked = dialogs.asked[1];
        EXPECT_EQ(asked.defaultButton, "Remove Tasks");
        // The search text spans two lines, so it also fixes their order, that of the queue, and
        // that nothing is listed between them.
        EXPECT_NE(asked.message.find(
                      "Run Script: /home/u/Downloads/tidy.sh\nLaunch Application: /usr/sbin/poweroff"),
                  std::string::npos);
        EXPECT_EQ(asked.message.find("example.org"), std::string::npos) << "a web page starts no program";
        ASSERT_EQ(queue.size(), 4u) << "the reminders stay either way";
        for (std::size_t i = 0; i < 4; ++i) {
            const bool runsCode = i < 2;
            // With keep false, entries 0 and 1 must come back blank while the web page at 2 is
            // unchanged. With keep true all four equal what was saved. Entry 3 was blank to begin
            // with, so it matches in both rounds.
            EXPECT_EQ(queue.reminderTasks[i], runsCode && !keep ? blankTask() : tasks[i].first) << i;
        }
    }

    queue.clear();
    queue.append(entryNamed("harmless", 754000000.0));
    const std::string harmless = saveAs("harmless.dorvane");
    dialogs.asked.clear();
    dialogs.answerNext(services::Button::Default);
    askOpenFile(ctx, harmless);
    EXPECT_EQ(dialogs.asked.size(), 1u) << "no tasks that start programs: no second question";
}

TEST_F(ReminderFilesTest, SeveralFilesHandedOverTogetherAskOnceForTheLastReadableOne) {
    // This file holds two entries and the next one, saved after a removal, holds one. The queue
    // size after loading thus tells which of them was used.
    const std::string both = saveAs("both.dorvane");
    queue.remove(0);
    const std::string one = saveAs("one.dorvane");
    // Six bytes, the start of a binary property list header without its version digits, so the
    // file exists but cannot be read.
    writeBytes(folder / "broken.dorvane", {'b', 'p', 'l', 'i', 's', 't'});
    queue.clear();

    dialogs.answerNext(services::Button::Default);
    // The last two paths are unreadable, so the choice falls back to "both.dorvane", the second of
    // four. It is not simply the last path, nor the first that can be read.
    applicationOpenFiles(
        ctx, {one, both, (folder / "broken.dorvane").string(), (folder / "gone.dorvane").string()});
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].title.find("\"both.dorvane\""), std::string::npos);
    // The message counts all the files handed over, the two unreadable ones included.
    EXPECT_NE(dialogs.asked[0].message.find("4 reminder files"), std::string::npos);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(host.calls, std::vector<std::string>{"modified"});

    dialogs.answerNext(services::Button::Alternate); // cancelled: nothing changes
    // The order is reversed so that the candidate is now the file with one entry. A queue still
    // holding two entries shows that Cancel was respected.
    applicationOpenFiles(ctx, {both, one});
    EXPECT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(queue.size(), 2u);

    // No answer is scripted here. The total of questions stays at 2 because the files are read
    // before anything is asked.
    applicationOpenFiles(ctx, {(folder / "broken.dorvane").string(), (folder / "gone.dorvane").string()});
    EXPECT_EQ(dialogs.asked.size(), 2u) << "nothing readable: nothing to ask";
    EXPECT_TRUE(log.anyContains("none of the 2 files could be read"));
}

TEST_F(ReminderFilesTest, FilesThatAreNotReminderFilesChangeNothingAndShowNothing) {
    // The header is complete this time, so this input gets past a check of the first eight bytes
    // and has to be refused for what follows them.
    plist::Data garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
    writeBytes(folder / "garbage.dorvane", garbage);
    writeBytes(folder / "empty.dorvane", {});
    // A well-formed keyed archive that simply holds no reminders: being readable is not enough to
    // be accepted.
    writeBytes(folder / "other.dorvane", plist::keyedArchive(plist::Dictionary{{"First key", "value"}}));
    std::filesystem::create_directory(folder / "folder.dorvane");
    const std::string fixture = std::string(DORVANE_FIXTURES_DIR) + "/apple-archives/simpleDict.plist";

    for (const std::string& path :
         {(folder / "garbage.dorvane").string(), (folder / "empty.dorvane").string(),
          (folder / "other.dorvane").string(), (folder / "missing.dorvane").string(),
          (folder / "folder.dorvane").string(), fixture}) {
        SCOPED_TRACE(path);
        // Cleared for each path, so that a line found afterwards must come from this file and not
        // from an earlier one.
        log.lines.clear();
        const ReminderQueue before = queue;
        // The replacement is agreed to each time, so an unchanged queue is due to the file being
        // refused and not to the answer.
        dialogs.answerNext(services::Button::Default);
        askOpenFile(ctx, path);
        for (Field f : kAllFields)
            EXPECT_EQ(queue.array(f).values(), before.array(f).values()) << fieldName(f);
        EXPECT_TRUE(host.calls.empty());
        EXPECT_FALSE(log.lines.empty()) << "the reason is logged";
    }
    // Six paths give six questions: askOpenFile confirms even for a file that turns out unusable,
    // and the failure then goes to the log without a second dialog.
    EXPECT_EQ(dialogs.asked.size(), 6u) << "only the confirmations were shown";
}

// A reminder file whose one element is not of its array's kind is refused whole, naming the array and
// the position; a file as the Mac writes it, numbers of every kind included, still opens.
TEST_F(ReminderFilesTest, AFileWithADamagedElementIsRefusedNamingTheArrayAndPosition) {
    const plist::Dictionary good = buildDataDictionary(queue, log);
    // Each case replaces one element of a valid dictionary and gives part of the log line expected
    // for it. Positions count from 0, also inside an element: in {0, "5", 0} the fault is reported
    // at element 1, since a string of digits does not pass as a number.
    struct Case {
        const char* key;
        std::size_t index;
        plist::Value damaged;
        const char* logged;
    } cases[] = {
        {"reminderOffsets", 0, "", "reminderOffsets[0] is a string, not an array of three numbers"},
        {"reminderOffsets", 1, plist::Array{0, 0},
         "reminderOffsets[1] is an array of 2 elements, not an array of three numbers"},
        {"reminderOffsets", 0, plist::Array{0, "5", 0},
         "reminderOffsets[0] is an array whose element 1 is a string, not an array of three numbers"},
        {"reminderDescriptions", 1, 42, "reminderDescriptions[1] is an integer, not a string"},
        {"reminderQueue", 0, "tomorrow", "reminderQueue[0] is a string, not a date"},
        {"reminderExtras", 0,
         plist::Dictionary{{"days", plist::Array(6, plist::Value(true))},
                           {"times", plist::Array{0, 0, 0, 0}}},
         "reminderExtras[0] is a dictionary whose \"days\" is an array of 6 elements"},
        {"reminderExtras", 1, plist::Dictionary{{"days", plist::Array(7, plist::Value(true))}},
         "reminderExtras[1] is a dictionary without \"times\""},
        {"reminderIntervals", 0, "", "reminderIntervals[0] is a string, not an array of four numbers"},
        {"reminderTasks", 1, plist::Dictionary{{"type", 2}},
         "reminderTasks[1] is a dictionary without \"path\""},
        {"reminderTasks", 0, plist::Dictionary{{"type", "web"}, {"path", "x"}},
         "reminderTasks[0] is a dictionary whose \"type\" is a string"},
        {"reminderRTFs", 1, "", "reminderRTFs[1] is a string, not data"},
        {"reminderSendEmail", 0, "yes", "reminderSendEmail[0] is a string, not a number"},
        {"reminderDateTimeFired", 1, 0, "reminderDateTimeFired[1] is an integer, not a date"},
        {"reminderUUID", 0, plist::Data{1}, "reminderUUID[0] is data, not a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // A fresh copy per case keeps the damage from adding up, so the reported element is the
        // one under test.
        plist::Dictionary dict = good;
        dict.at(c.key).asArray().at(c.index) = c.damaged;
        const auto file = folder / "damaged.dorvane";
        writeBytes(file, plist::keyedArchive(dict));
        const ReminderQueue before = queue;
        log.lines.clear();
        dialogs.answerNext(services::Button::Default);

        askOpenFile(ctx, file.string());

        for (Field f : kAllFields)
            EXPECT_EQ(queue.array(f).values(), before.array(f).values()) << fieldName(f);
        EXPECT_TRUE(host.calls.empty());
        // Exactly one line: the first fault ends the load, and no success message follows it.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
    }

    // Numbers stored as booleans, integers or reals, a task beside "nil" and elements beyond the due
    // dates are all as a Mac may write them.
    plist::Dictionary mixed = good;
    // The position is valid because the dictionary was built from the two entries of SetUp, which
    // give each array edited here an element 0 and an element 1.
    mixed.at("reminderRecent").asArray()[0] = 2.0;
    mixed.at("reminderSendEmail").asArray()[0] = 1;
    mixed.at("reminderSendSMS").asArray()[1] = true;
    mixed.at("reminderIntervals").asArray()[0] = plist::Array{0, 1.0, false, 30};
    mixed.at("reminderOffsets").asArray()[1] = plist::Array{true, 0.0, 15};
    mixed.at("reminderExtras").asArray()[0] = plist::Dictionary{{"days", plist::Array{0, 1, 1, 1, 1, 1, 0}},
                                                                {"times", plist::Array{9.0, 0, 17, 30}}};
    mixed.at("reminderTasks").asArray()[1] = plist::Dictionary{{"type", 4.0}, {"path", "/home/u/a.sh"}};
    // A third element of the wrong kind, beyond the two due dates. It must be passed over and not
    // refused, which is why the log still reports 2 items.
    mixed.at("reminderOffsets").asArray().push_back("ignored");
    const auto file = folder / "mixed.dorvane";
    writeBytes(file, plist::keyedArchive(mixed));
    log.lines.clear();
    // Two answers are needed, as the type 4.0 written above counts as a script like the integer 4
    // and brings up the task question.
    dialogs.answerNext(services::Button::Default);
    dialogs.answerNext(services::Button::Alternate); // keep its script task
    askOpenFile(ctx, file.string());
    EXPECT_TRUE(log.contains("setDataWithDataDictionary - 2 items"))
        << (log.lines.empty() ? "" : log.lines[0]);
    // The true and 0.0 written to the file compare equal to 1 and 0 here.
    EXPECT_EQ(queue.reminderOffsets[1], (plist::Value(plist::Array{1, 0, 15})));
    EXPECT_EQ(host.calls, std::vector<std::string>{"modified"});
}

} // namespace
