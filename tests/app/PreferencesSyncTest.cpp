// The Sync tab's side over the real sync controller and store choice: a store chosen in the window is
// the store's identity change, which invites the user; the switch confirms in the store's own words.

#include "app/PreferencesSync.h"

#include "ManualClock.h"
#include "ManualLauncher.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "TemporaryFolder.h"
#include "store/DataDictionary.h"
#include "store/ReminderQueue.h"
#include "sync/PreferencesStoreChoice.h"
#include "sync/SyncController.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace testing_support;
using Kind = preferences::PreferenceSync::StoreKind;

// Plays the application's part for the sync controller: data is read from and written to a queue
// of its own, state changes and messages are kept in order, and a merge is ignored, so it leaves
// the queue as it was.
struct Delegate : cloudsync::SyncControllerDelegate {
    bool alertWindowParent() override { return true; }
    void stateChanged(const std::string& state) override { states.push_back(state); }
    std::optional<plist::Dictionary> getDataDictionary() override {
        return store::getDataDictionary(queue, log);
    }
    bool setDataWithDataDictionary(const plist::Value& d) override {
        return store::setDataWithDataDictionary(queue, d, log);
    }
    void mergeDataWithDataDictionary(const plist::Value&, const std::vector<std::string>*) override {}
    void tellUser(const std::string& message, const std::string&) override { told.push_back(message); }

    // Separate from the fixture's log, so what the data dictionary functions write does not mix
    // with the sync controller's lines.
    RecordingLog log;
    store::ReminderQueue queue;
    std::vector<std::string> states;
    std::vector<std::string> told;
};

class PreferencesSyncTest : public ::testing::Test {
protected:
    // The body runs once all members are built, so the pointer is to a finished delegate although
    // that is declared after sync. Setting up sync is left to the tests that want it.
    PreferencesSyncTest() { sync.setDelegate(&delegate); }

    // Titles in the order they were asked, so one comparison checks order, wording and that
    // nothing else was asked.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& q : dialogs.asked)
            out.push_back(q.title);
        return out;
    }

    TemporaryFolder folder;
    TemporaryFolder locks;
    // The order of the members from here on matters: the clock feeds the scheduler, which feeds
    // the runner, then the store choice, the sync controller and at last the side under test.
    // Moving one above what it is built from would hand over an unconstructed object.
    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    RecordingLog log;
    ManualLauncher threads;
    tasks::TaskRunner runner{scheduler, log, tasks::kQuitDeadline, threads.launcher()};
    ScriptedDialogs dialogs;
    MemoryPreferencesStore prefs;
    cloudsync::PreferencesStoreChoice stores{prefs, scheduler, runner, locks.path()};
    cloudsync::SyncController sync{{clock, scheduler, log, dialogs, prefs, stores}, {folder / "kept"}};
    Delegate delegate;
    app::PreferencesSync side{sync, stores, prefs};
};

TEST_F(PreferencesSyncTest, WithoutAStoreTheSwitchCannotBeUsedAndTheTextSaysWhatToDo) {
    EXPECT_FALSE(side.syncIsOn());
    EXPECT_FALSE(side.useiCloud());
    EXPECT_NE(side.availabilityText(false).find("A sync folder or a WebDAV account must be chosen first"),
              std::string::npos);
    // With no settings stored, the choice reads back as a default-constructed one.
    EXPECT_EQ(side.storeChoice(), preferences::PreferenceSync::StoreChoice{});
}

TEST_F(PreferencesSyncTest, ChoosingAFolderWritesTheSettingsAndInvitesTheUserToUseIt) {
    sync.setUpSync();
    // Answers are queued before the questions come and are used in order: the first accepts the
    // invitation, the second closes the notice after it.
    dialogs.answerNext(services::Button::Alternate); // "Use the sync folder"
    dialogs.answerNext(services::Button::Default);   // OK
    // The WebDAV address and user are given along with a folder, and all four settings must be
    // stored, so choosing one kind does not lose the account details of the other.
    side.chooseStore({Kind::folder, folder.path().string(), "https://dav.example.org/", "anna"});
    EXPECT_EQ(prefs.stringValue("syncStoreKind"), "folder");
    EXPECT_EQ(prefs.stringValue("syncFolder"), folder.path().string());
    EXPECT_EQ(prefs.stringValue("syncWebDAVAddress"), "https://dav.example.org/");
    EXPECT_EQ(prefs.stringValue("syncWebDAVUser"), "anna");
    EXPECT_EQ(side.storeChoice(),
              (preferences::PreferenceSync::StoreChoice{Kind::folder, folder.path().string(),
                                                        "https://dav.example.org/", "anna"}));
    // Gives the scheduler time to bring up the questions before they are checked.
    scheduler.advance(0.2);
    ASSERT_EQ(titles(),
              (std::vector<std::string>{"Would you like to use the sync folder to store your reminders?",
                                        "Dorvane will now display and store reminders in the sync folder."}));
    EXPECT_TRUE(side.syncIsOn());
    EXPECT_TRUE(side.useiCloud());
    EXPECT_EQ(side.availabilityText(true),
              "The sync folder is available, so you can store your reminders in the sync folder.");

    // Switched off in the window: confirmed in the store's words, then carried out.
    dialogs.answerNext(services::Button::Default); // Yes
    dialogs.answerNext(services::Button::Default); // OK
    side.switchedUseiCloud(false);
    scheduler.advance(0.2);
    // Two questions from the invitation and two from the switch: index 2 is the confirmation,
    // index 3 the notice closed with OK.
    ASSERT_EQ(dialogs.asked.size(), 4u);
    EXPECT_EQ(dialogs.asked[2].title, "Stop using the sync folder to store reminders?");
    EXPECT_FALSE(side.useiCloud());
}

TEST_F(PreferencesSyncTest, CancellingTheSwitchKeepsTheChoice) {
    sync.setUpSync();
    // The default button declines this invitation; accepting it takes Alternate, as in the test
    // above.
    dialogs.answerNext(services::Button::Default); // "Local Only"
    dialogs.answerNext(services::Button::Default); // OK to local storage
    side.chooseStore({Kind::folder, folder.path().string(), "", ""});
    scheduler.advance(0.2);
    EXPECT_FALSE(side.useiCloud());
    // Here Alternate is the refusal, the reverse of its meaning in the invitation.
    dialogs.answerNext(services::Button::Alternate); // Cancel
    side.switchedUseiCloud(true);
    scheduler.advance(0.2);
    // The confirmation is still the last question, so no notice follows a cancelled switch.
    EXPECT_EQ(dialogs.asked.back().title, "Use the sync folder to store reminders?");
    EXPECT_FALSE(side.useiCloud());
}

// A server is a store as a folder is: chosen, it invites the user in its own name.
TEST_F(PreferencesSyncTest, AWebDAVChoiceIsStoredAsSuchAndInvitesInTheServersName) {
    dialogs.answerNext(services::Button::Default); // not now
    dialogs.answerNext(services::Button::Default); // OK: kept on this computer
    // The choice alone brings the invitation here; setUpSync() has not been called.
    side.chooseStore({Kind::webdav, "", "https://dav.example.org/", "anna"});
    EXPECT_EQ(prefs.stringValue("syncStoreKind"), "webdav");
    EXPECT_EQ(side.storeChoice().kind, Kind::webdav);
    scheduler.advance(0.2);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.front().title, "Would you like to use dav.example.org to store your reminders?");
    EXPECT_FALSE(side.useiCloud());
    // A server is named by its host, in a sentence of its own.
    EXPECT_EQ(side.availabilityText(true),
              "dav.example.org is available, so you can store your reminders in dav.example.org.");
}

// "available" never stands above a red failure line: once the chosen folder is away, the text says so.
TEST_F(PreferencesSyncTest, TheAvailabilityTextNeverStandsAboveAFailure) {
    sync.setUpSync();
    dialogs.answerNext(services::Button::Alternate); // "Use the sync folder"
    dialogs.answerNext(services::Button::Default);   // OK
    side.chooseStore({Kind::folder, folder.path().string(), "", ""});
    // Drives sync by hand until its state starts with the prefix, and returns false if it has not
    // after 400 rounds of 0.5 s, that is 200 s of simulated time. A state that already matches
    // returns at once, without moving the clock. The rfind(prefix, 0) call looks only at position
    // 0, so it is a starts-with test.
    const auto runUntilState = [&](const std::string& prefix) {
        for (int i = 0; i < 400 && sync.syncState().rfind(prefix, 0) != 0; ++i) {
            scheduler.advance(0.5);
            // Posted work is run on both sides of the background threads: first what the timers
            // posted, which may start a thread, then what the finished threads posted back.
            // Without the second call those results would wait for the next round.
            scheduler.runPosted();
            threads.runAll();
            scheduler.runPosted();
        }
        return sync.syncState().rfind(prefix, 0) == 0;
    };
    ASSERT_TRUE(runUntilState("green")) << side.statusText();
    EXPECT_EQ(side.availabilityText(true),
              "The sync folder is available, so you can store your reminders in the sync folder.");
    const std::filesystem::path away = folder.path().string() + ".away";
    // The folder disappears while the setting still names its old path, so the store stays chosen
    // but cannot be reached.
    std::filesystem::rename(folder.path(), away);
    ASSERT_TRUE(runUntilState("red")) << side.statusText();
    EXPECT_EQ(side.availabilityText(true).find("is available"), std::string::npos)
        << side.availabilityText(true);
    EXPECT_NE(side.availabilityText(true).find("cannot use it at the moment"), std::string::npos);
    EXPECT_EQ(
        side.availabilityText(true),
        "The sync folder is chosen, but Dorvane cannot use it at the moment; the reason is shown below.");
    // This is the reason the availability text refers to as shown below, so the two must agree
    // that the folder is unusable.
    EXPECT_EQ(side.statusText().rfind("Unavailable: the sync folder", 0), 0u) << side.statusText();
    std::filesystem::rename(away, folder.path());
    // Once the folder is back under its old name, sync recovers by itself, without a new choice or
    // another question.
    ASSERT_TRUE(runUntilState("green")) << side.statusText();
}

} // namespace
