/*
 * Imports a Mac preferences file into this machine's queue and settings, and checks what is asked,
 * taken, left out or refused. A test prepares the mac queue, turns it into a settings dictionary
 * with macSettings, writes that to a temporary folder and hands the path to importMacPreferences.
 * The fake dialogs answer from a list, so answers must be queued before the call and in the order
 * the questions come: the summary, then merge or replace if the queue already holds entries, then
 * tasks that start programs. Afterwards the tests look at the queue, the stored settings, the
 * questions asked and the calls made to the host.
 */
#include "store/MacImport.h"

#include "../richtext/TypedstreamTestSamples.h"
#include "StoreFixture.h"
#include "TemporaryFolder.h"
#include "plist/BinaryPlist.h"
#include "plist/KeyedArchive.h"
#include "plist/XmlPlist.h"
#include "richtext/AttributedStringArchive.h"
#include "store/DataDictionary.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace store;
using services::Button;
using store_testing::StoreFixture;

namespace {

// A Mac preferences file as the Mac program leaves it: its settings and its queue's sixteen arrays
// under their keys, beside keys of its own (the sync account, window places).
class MacImportTest : public StoreFixture {
protected:
    // Two reminders but three recent ones, so the counts in the summary cannot be mixed up
    // unnoticed.
    MacImportTest() {
        mac.append(entryNamed("Mac one", 760000000.0));
        mac.append(entryNamed("Mac two", 761000000.0));
        mac.recentReminders = {recent("Mac one"), recent("Mac two"), recent("Mac three")};
    }

    static plist::Value recent(const std::string& text) {
        return plist::Dictionary{{"full_description", text}, {"description", text}, {"type", 0}};
    }

    // Reads mac at the moment of the call, so a test has to change mac first. Starts from the
    // sixteen arrays and adds five settings that are imported, then others that must not be: the
    // password, the login item, the sync identity and the window frame.
    plist::Dictionary macSettings() {
        plist::Dictionary file = buildDataDictionary(mac, log);
        file.set("recentReminders", mac.recentReminders);
        // Marks the data as current. Tests that erase this key get the path for older data, where
        // rich text may need converting.
        file.set("dataVersion", "2.4");
        file.set("sortType", 3);
        file.set("showItemIndex", true);
        file.set("email", "me@example.org");
        file.set("smtpServerNameAD", "smtp.example.org");
        file.set("quickRemindMenuArray", plist::Array{"5 Minutes", "1 Hour"});
        file.set("passwordAD", "secret");
        file.set("loginItem", true);
        file.set("iCloudUserIdentity", "someone@icloud"); // the sync account's
        file.set("NSWindow Frame PrefsWindow", "10 10 400 300");
        return file;
    }

    // Goes through a real file in either format, so the importer has to recognise which one it is
    // given. A second call with the same name replaces the earlier file.
    std::string write(const plist::Dictionary& file, bool xml = false,
                      const std::string& name = "mac.plist") {
        const auto path = folder / name;
        plist::Data bytes;
        if (xml) {
            const std::string text = plist::writeXmlPropertyList(file);
            bytes.assign(text.begin(), text.end());
        } else {
            bytes = plist::writeBinaryPropertyList(file);
        }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Gives the descriptions in queue order, so comparing the result checks position as well as
    // content.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < queue.size(); ++i)
            out.push_back(queue.reminderDescriptions[i].asString());
        return out;
    }

    // Stands for the queue on the Mac; the inherited queue is the one on the importing machine.
    ReminderQueue mac;
    testing_support::TemporaryFolder folder;
};

TEST_F(MacImportTest, BinaryAndXmlFilesImportAfterTheConfirmation) {
    for (const bool xml : {false, true}) {
        // Both formats run in one fixture. Entries left from the binary pass would bring up the
        // merge question in the XML pass and break the count of one question.
        queue = ReminderQueue();
        prefs.stored = plist::Dictionary();
        dialogs.asked.clear();
        const std::string path = write(macSettings(), xml);
        dialogs.answerNext(Button::Default); // Import
        EXPECT_TRUE(importMacPreferences(ctx, path)) << xml;

        ASSERT_EQ(dialogs.asked.size(), 1u) << xml; // an empty queue is not asked about merging
        const services::Question& q = dialogs.asked[0];
        EXPECT_EQ(q.title, "Import the Mac preferences \"mac.plist\"?");
        for (const char* told : {"2 reminders", "3 recent reminders", "sortType", "smtpServerNameAD",
                                 "Not taken: the sync account", "mail password", "starting at login"})
            EXPECT_NE(q.message.find(told), std::string::npos) << told;
        EXPECT_EQ(q.defaultButton, "Import");
        EXPECT_EQ(q.alternateButton, "Cancel");

        EXPECT_EQ(texts(), (std::vector<std::string>{"Mac one", "Mac two"}));
        // The entry keeps the identifier it had in the file instead of getting a new one.
        EXPECT_EQ(queue.reminderUUID[0], mac.reminderUUID[0]);
        EXPECT_EQ(queue.reminderQueue[1], mac.reminderQueue[1]);
        EXPECT_EQ(queue.reminderRTFs[0], mac.reminderRTFs[0]);
        EXPECT_TRUE(queue.inStep());
        EXPECT_EQ(queue.recentReminders, mac.recentReminders);
        EXPECT_EQ(prefs.integerValue("sortType"), 3);
        EXPECT_TRUE(prefs.boolValue("showItemIndex"));
        EXPECT_EQ(prefs.stringValue("email"), "me@example.org");
        EXPECT_EQ(prefs.arrayValue("quickRemindMenuArray"), (plist::Array{"5 Minutes", "1 Hour"}));
        for (const char* never :
             {"passwordAD", "loginItem", "iCloudUserIdentity", "NSWindow Frame PrefsWindow", "dataVersion"})
            EXPECT_FALSE(prefs.stored.contains(never)) << never;
        EXPECT_EQ(host.calls.back(), "modified");
    }
}

TEST_F(MacImportTest, CancelChangesNothing) {
    queue.append(entryNamed("mine", 755000000.0));
    const std::string path = write(macSettings());
    // Cancel is the alternate button of the first question. In the merge question the alternate
    // button is Replace, so the same answer means something else there.
    dialogs.answerNext(Button::Alternate);
    EXPECT_FALSE(importMacPreferences(ctx, path));
    EXPECT_EQ(texts(), std::vector<std::string>{"mine"});
    EXPECT_TRUE(prefs.stored.empty());
    EXPECT_EQ(dialogs.asked.size(), 1u);
    // The host is hidden and shown again, but no "modified" follows, as it does after a successful
    // import.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show"}));
}

// Import has already been confirmed when the second question is cancelled, so neither settings nor
// entries may be applied until that answer is in.
TEST_F(MacImportTest, CancelAtTheMergeOrReplaceQuestionStillChangesNothing) {
    queue.append(entryNamed("mine", 755000000.0));
    dialogs.answerNext(Button::Default); // Import
    dialogs.answerNext(Button::Cancel);  // at Merge / Replace / Cancel
    EXPECT_FALSE(importMacPreferences(ctx, write(macSettings())));
    ASSERT_EQ(dialogs.asked.size(), 2u) << "no task question after Cancel";
    EXPECT_EQ(dialogs.asked[1].cancelButton, "Cancel");
    EXPECT_EQ(texts(), std::vector<std::string>{"mine"});
    EXPECT_TRUE(prefs.stored.empty());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(MacImportTest, FilesThatAreNotMacPreferencesAreRefusedWithOneMessage) {
    const plist::Dictionary reminderFile = buildDataDictionary(mac, log);
    // Holds the same sixteen arrays, but wrapped in a keyed archive instead of lying under their
    // keys at the top level, and is therefore refused.
    const plist::Data archive = plist::keyedArchive(reminderFile);
    std::ofstream(folder / "garbage.plist") << "not a property list at all";
    std::ofstream(folder / "archive.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    // The name of the due date array appears here as a list element, not as a key, so the root is
    // of the wrong kind.
    const std::string list = plist::writeXmlPropertyList(plist::Array{"reminderQueue"});
    std::ofstream(folder / "list.plist") << list;
    struct Case {
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {(folder / "garbage.plist").string(), "not a property list"},
        {(folder / "archive.plist").string(), "no reminders of the Mac program"},
        {write(plist::Dictionary{{"sortType", 2}}, false, "other.plist"), "no reminders of the Mac program"},
        {(folder / "list.plist").string(), "no dictionary"},
        {(folder / "missing.plist").string(), ""},
    };
    queue.append(entryNamed("mine", 755000000.0));
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one below covers this call alone.
        dialogs.asked.clear();
        dialogs.answerNext(Button::Default); // the notice's OK
        EXPECT_FALSE(importMacPreferences(ctx, c.path)) << c.path;
        ASSERT_EQ(dialogs.asked.size(), 1u) << c.path;
        EXPECT_NE(dialogs.asked[0].title.find("is not the Mac program's preferences file"),
                  std::string::npos);
        EXPECT_NE(dialogs.asked[0].message.find(c.says), std::string::npos) << dialogs.asked[0].message;
        EXPECT_NE(dialogs.asked[0].message.find("Nothing was changed."), std::string::npos);
        // A notice has nothing to decide, so it offers no second button.
        EXPECT_TRUE(dialogs.asked[0].alternateButton.empty());
    }
    EXPECT_EQ(texts(), std::vector<std::string>{"mine"});
    EXPECT_TRUE(prefs.stored.empty());
    // A refused file never gets as far as hiding the host, unlike a cancelled import.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(MacImportTest, MergeKeepsTheLaterChangeOfAnEntryInBothAndAddsTheRest) {
    // "Mac one" is also here, changed later on this machine; "Mac two" is here, changed earlier.
    ReminderEntry newerHere = mac.entry(0);
    newerHere.description = "one, changed here";
    newerHere.dateTimeModified = plist::Date{800000000.0};
    ReminderEntry olderHere = mac.entry(1);
    olderHere.description = "two, before the Mac's change";
    olderHere.dateTimeModified = plist::Date{100.0};
    queue.append(newerHere);
    queue.append(entryNamed("only here", 755000000.0));
    queue.append(olderHere);
    queue.recentReminders = {recent("only here"), recent("Mac one")};
    // Added before macSettings is called below; otherwise the file would not contain it.
    mac.append(entryNamed("Mac new", 762000000.0));

    dialogs.answerNext(Button::Default); // Import
    dialogs.answerNext(Button::Default); // Merge
    EXPECT_TRUE(importMacPreferences(ctx, write(macSettings())));
    EXPECT_EQ(dialogs.asked.at(1).defaultButton, "Merge");
    EXPECT_EQ(dialogs.asked.at(1).alternateButton, "Replace");
    // Local order is kept: the newer local text stays at 0, "only here" stays at 1, the Mac's
    // later version takes the place of the older one at 2, and the entry unknown here is appended
    // at 3.
    EXPECT_EQ(texts(), (std::vector<std::string>{"one, changed here", "only here", "Mac two", "Mac new"}));
    EXPECT_TRUE(queue.inStep());
    // The local list comes first and the file's follows without duplicates: two local and three
    // from the file give four, since "Mac one" is in both.
    EXPECT_EQ(queue.recentReminders,
              (plist::Array{recent("only here"), recent("Mac one"), recent("Mac two"), recent("Mac three")}));
}

TEST_F(MacImportTest, ReplacePutsTheMacsQueueAndRecentListInPlace) {
    queue.append(entryNamed("mine", 755000000.0));
    queue.recentReminders = {recent("mine")};
    dialogs.answerNext(Button::Default);   // Import
    // Replace discards the local entry and the local recent list together, instead of mixing one
    // with the other.
    dialogs.answerNext(Button::Alternate); // Replace
    EXPECT_TRUE(importMacPreferences(ctx, write(macSettings())));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Mac one", "Mac two"}));
    EXPECT_EQ(queue.recentReminders, mac.recentReminders);
}

TEST_F(MacImportTest, OlderDataHasItsTypedstreamRichTextConverted) {
    plist::Dictionary file = macSettings();
    file.erase("dataVersion");
    // Two elements, because the array must be as long as the due dates. The first is in the old
    // typedstream format, and the second has no rich text, so there is nothing to convert.
    file.set("reminderRTFs", plist::Array{plist::Data(typedstream_test::styledSample(false)), plist::Data{}});
    dialogs.answerNext(Button::Default);
    EXPECT_TRUE(importMacPreferences(ctx, write(file)));
    EXPECT_NE(dialogs.asked[0].message.find("older version"), std::string::npos);
    // Conversion changes the bytes, so the result is decoded and compared as text. The empty
    // element must come through still empty.
    const auto text = richtext::decodeAttributedString(queue.reminderRTFs.at(0).asData());
    EXPECT_EQ(text.plainText(), "Bold red, plain, bold again");
    EXPECT_EQ(queue.reminderRTFs.at(1), plist::Value(plist::Data{}));
}

TEST_F(MacImportTest, OlderDataWithoutRichTextSaysNothingOfConverting) {
    plist::Dictionary file = macSettings();
    file.erase("dataVersion");
    // The file still counts as older, but with no rich text in it the summary must not mention a
    // conversion.
    file.set("reminderRTFs", plist::Array{plist::Data{}, plist::Data{}});
    dialogs.answerNext(Button::Default);
    EXPECT_TRUE(importMacPreferences(ctx, write(file)));
    EXPECT_EQ(dialogs.asked[0].message.find("converted"), std::string::npos) << dialogs.asked[0].message;
}

TEST_F(MacImportTest, TasksThatStartProgramsAreAskedAboutAndAProgramDefaultTaskIsNotTaken) {
    ReminderEntry scripted = mac.entry(0);
    // Removing the entry and appending its changed copy moves it behind "Mac two", so it is at
    // index 1 in the file and in the checks below.
    mac.remove(0);
    scripted.task = plist::Dictionary{{"type", 4}, {"path", "/Users/me/backup.sh"}};
    mac.append(scripted);
    plist::Dictionary file = macSettings();
    // A default task could start a program too, so these three settings are left out and the
    // summary says so, whatever is answered about the entries' tasks.
    file.set("defaultTask", 3);
    file.set("defaultTaskPath", "/Applications/Mail.app");
    file.set("useDefaultTask", true);
    file.set("showRichText", "yes");     // of another kind than the setting's
    dialogs.answerNext(Button::Default); // Import
    dialogs.answerNext(Button::Default); // Remove Tasks
    EXPECT_TRUE(importMacPreferences(ctx, write(file)));
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_NE(dialogs.asked[1].message.find("Run Script: /Users/me/backup.sh"), std::string::npos);
    // The reminder itself is imported; just its task is replaced by the blank one.
    EXPECT_EQ(queue.reminderTasks.at(1), blankTask());
    for (const char* told : {"the default task", "showRichText"})
        EXPECT_NE(dialogs.asked[0].message.find(told), std::string::npos) << told;
    for (const char* key : {"defaultTask", "defaultTaskPath", "useDefaultTask", "showRichText"})
        EXPECT_FALSE(prefs.stored.contains(key)) << key;
}

TEST_F(MacImportTest, TheMenuCommandAsksForAPropertyListFirst) {
    // No path stands for a cancelled panel: the command returns false before any question is
    // asked.
    dialogs.chooseNextOpenPath(std::nullopt);
    EXPECT_FALSE(chooseAndImportMacPreferences(ctx));
    ASSERT_EQ(dialogs.openPanels.size(), 1u);
    EXPECT_EQ(dialogs.openPanels[0].allowedExtensions, std::vector<std::string>{"plist"});
    EXPECT_TRUE(dialogs.asked.empty());
}

} // namespace

// The summary and the merge question are put together from counted parts: their English stays as it
// always read.
TEST_F(MacImportTest, TheSummaryAndTheMergeQuestionReadInWholeSentences) {
    // A single local entry brings out the singular "1 reminder" in the merge question, while the
    // two in the file need the plural.
    queue.append(entryNamed("mine", 755000000.0));
    dialogs.answerNext(Button::Default); // Import
    dialogs.answerNext(Button::Cancel);  // at Merge / Replace / Cancel
    EXPECT_FALSE(importMacPreferences(ctx, write(macSettings())));
    ASSERT_EQ(dialogs.asked.size(), 2u);
    // Compared as a whole, so the order of the settings, the commas and the "and" between counts
    // all matter. The five names are the settings from macSettings that are imported.
    EXPECT_EQ(
        dialogs.asked[0].message,
        "The file holds 2 reminders, 3 recent reminders and 5 settings (sortType, showItemIndex, email, "
        "smtpServerNameAD, quickRemindMenuArray).\n\nNot taken: the sync account; the mail password (the "
        "Mac kept it in its keychain: type it in the preferences); starting at login (set it in the "
        "preferences).");
    EXPECT_EQ(dialogs.asked[1].title, "Keep your 1 reminder?");
}
