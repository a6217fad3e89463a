#include "SyncTestSupport.h"
#include "plist/KeyedArchive.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace synctest;

namespace {

class SyncTest : public ::testing::Test {
protected:
    // Virtual time in half seconds; the servers answer as soon as asked.
    void run(double seconds, FakeCloudStore* other = nullptr) {
        for (double t = 0; t < seconds; t += 0.5) {
            scheduler.advance(0.5);
            storeA.deliver();
            storeB.deliver();
            if (other)
                other->deliver();
            scheduler.runPosted();
        }
    }

    // The next save lands cut short and its answer is lost.
    void cutAndLoseTheNextSave() {
        cutPending = true;
        server.fault = [this](FakeCloudServer::Op op) -> std::optional<cloudsync::CloudError> {
            if (op == FakeCloudServer::Op::save && std::exchange(cutPending, false))
                server.cutNextSave = server.loseNextAnswer = true;
            return std::nullopt;
        };
    }

    bool cutPending = false;
    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    FakeCloudServer server;
    FakeCloudStore storeA{server};
    FakeCloudStore storeB{server};
    Machine a{clock, scheduler, storeA};
    Machine b{clock, scheduler, storeB};
};

TEST_F(SyncTest, FirstUseCreatesTheRecordAndASecondMachineDownloadsIt) {
    const std::string uuid = a.add("Water the plants");
    a.startUsingCloud();
    run(2);
    ASSERT_TRUE(server.record);
    EXPECT_EQ(a.controller.syncStatusText(), "Database creation successful");
    run(3);
    EXPECT_EQ(a.controller.syncStatusText(), "Connected to the sync folder");
    EXPECT_EQ(a.states.back(), "green");

    b.startUsingCloud();
    run(1.5); // the first pass only confirms the record
    EXPECT_EQ(b.controller.syncStatusText(), "Connected to the sync folder");
    EXPECT_TRUE(b.queue.empty());
    run(6);
    EXPECT_TRUE(b.log.contains("Download Successful") || b.log.contains("iCloudController: setData"));
    EXPECT_EQ(b.uuids(), std::set<std::string>{uuid});
}

TEST_F(SyncTest, AChangeTravelsToTheOtherMachineWithinAFewPasses) {
    a.startUsingCloud();
    b.startUsingCloud();
    run(10);
    const std::string made = a.add("Call the dentist");
    run(12);
    EXPECT_TRUE(b.uuids().count(made));
    b.remove(made);
    run(12);
    EXPECT_TRUE(a.queue.empty());
    EXPECT_EQ(a.states.back(), "green");
}

TEST_F(SyncTest, ChangesOnBothMachinesAtOnceAreAllKept) {
    a.startUsingCloud();
    b.startUsingCloud();
    run(10);
    const std::string onA = a.add("From the desktop");
    const std::string onB = b.add("From the laptop");
    run(20);
    const std::set<std::string> both{onA, onB};
    EXPECT_EQ(a.uuids(), both);
    EXPECT_EQ(b.uuids(), both);
    // Additions and removals on both sides are merged without a word.
    EXPECT_TRUE(a.told.empty());
    EXPECT_TRUE(b.told.empty());
    EXPECT_TRUE(a.log.anyContains("were combined") || b.log.anyContains("were combined"));
}

// Apart for a while (the store away), each side adds, removes and edits: only an entry edited on both
// sides needs a word, and that word comes once the combined set is shown and saved; meanwhile the
// passes go on.
TEST_F(SyncTest, TheReunionAsksOnlyAboutAnEntryEditedOnBothSidesAndOnlyAfterSyncing) {
    const std::string both = a.add("Edited on both");
    const std::string removed = a.add("Removed on b");
    const std::string untouched = a.add("Untouched");
    a.startUsingCloud();
    b.startUsingCloud();
    run(15);
    ASSERT_EQ(b.uuids(), a.uuids());
    cloudsync::CloudStore* storeA = std::exchange(a.choice.chosen, nullptr); // a is away
    clock.advance(60);
    const std::string onB = b.add("New on b");
    b.remove(removed);
    b.edit(both, "b's words");
    run(8);
    const std::string onA = a.add("New on a");
    a.edit(both, "a's words");
    a.choice.chosen = storeA;
    const std::size_t passesBefore = a.controller.passCount();
    run(20);
    const std::set<std::string> all{both, untouched, onA, onB};
    EXPECT_EQ(a.uuids(), all);
    EXPECT_EQ(b.uuids(), all);
    EXPECT_EQ(a.textOf(both), b.textOf(both)); // the store's edit won
    ASSERT_EQ(a.told.size() + b.told.size(), 1u);
    Machine& asked = a.told.empty() ? b : a;
    // Short title; the text says what has happened, in order.
    EXPECT_EQ(asked.told[0].rfind("Reminders changed in two places One reminder was changed", 0), 0u)
        << asked.told[0];
    EXPECT_NE(asked.told[0].find("is shown"), std::string::npos);
    EXPECT_NE(asked.told[0].find("Open Reminders"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(asked.kept.path() / "kept"),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_GT(a.controller.passCount(), passesBefore + 5);
}

// Newer never gives way to older: a record put back from an older copy is ignored with one log line
// (and the newer set saved over it); a record from the future, or one from a machine whose clock is
// behind but written later, is taken as newer.
TEST_F(SyncTest, AnOlderRecordPutBackNeverReplacesTheNewerSet) {
    const std::string first = a.add("First");
    a.startUsingCloud();
    b.startUsingCloud();
    run(15);
    const cloudsync::CloudRecord old = *server.record;
    const std::string second = a.add("Second");
    run(10);
    ASSERT_EQ(b.uuids(), (std::set<std::string>{first, second}));
    // The older copy goes back in place, as a rename would put it (the store's version moves on).
    cloudsync::CloudRecord back = old;
    back.version = std::to_string(std::stoi(server.record->version) + 1);
    server.record = back;
    run(15);
    EXPECT_EQ(a.uuids(), (std::set<std::string>{first, second}));
    EXPECT_EQ(b.uuids(), (std::set<std::string>{first, second}));
    EXPECT_EQ(a.log.countContaining("is older than the one last synced") +
                  b.log.countContaining("is older than the one last synced"),
              a.log.countContaining("is older than the one last synced") > 0 &&
                      b.log.countContaining("is older than the one last synced") > 0
                  ? 2u
                  : 1u);
    const auto stored = cloudsync::reminderUUIDs(plist::keyedUnarchive(server.record->asset));
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), (std::set<std::string>{first, second}));
    // A machine whose clock is an hour behind writes after our last sync: its record is newer.
    clock.advance(5);
    store::ReminderQueue later;
    store::setDataWithDataDictionary(later, plist::keyedUnarchive(server.record->asset), a.log);
    store::ReminderEntry e = store::newReminderEntry(clock.now());
    e.dueDate = plist::Value(clock.now());
    later.append(e);
    cloudsync::CloudRecord behind = *server.record;
    behind.asset = plist::keyedArchive(plist::Value(*store::getDataDictionary(later, a.log)));
    behind.generation += 1;
    behind.version = std::to_string(behind.generation + 100);
    behind.deviceId = "slow clock";
    behind.ourModificationDate.secondsSince2001 = clock.now().secondsSince2001 - 3600;
    server.record = behind;
    run(10);
    EXPECT_TRUE(a.uuids().count(e.uuid.asString()));
    EXPECT_TRUE(b.uuids().count(e.uuid.asString()));
    // One from the future is newer too.
    later.remove(*later.indexOfUUID(first));
    cloudsync::CloudRecord future = *server.record;
    future.asset = plist::keyedArchive(plist::Value(*store::getDataDictionary(later, a.log)));
    future.generation += 1;
    future.version = std::to_string(future.generation + 200);
    future.deviceId = "fast clock";
    future.ourModificationDate.secondsSince2001 = clock.now().secondsSince2001 + 86400 * 365;
    server.record = future;
    run(10);
    EXPECT_FALSE(a.uuids().count(first));
    EXPECT_FALSE(b.uuids().count(first));
}

TEST_F(SyncTest, AReminderDeletedElsewhereDoesNotComeBackThroughAConflict) {
    a.startUsingCloud();
    b.startUsingCloud();
    run(2);
    const std::string shared = a.add("Shared");
    run(15);
    ASSERT_TRUE(b.uuids().count(shared));
    a.remove(shared);
    run(4); // a's deletion is uploaded
    const std::string onB = b.add("Made on the laptop meanwhile");
    run(15);
    EXPECT_EQ(a.uuids(), std::set<std::string>{onB});
    EXPECT_EQ(b.uuids(), std::set<std::string>{onB});
}

TEST_F(SyncTest, PassesDoNothingWhileATransferIsInFlight) {
    a.startUsingCloud();
    run(5);
    const int before = server.queries;
    scheduler.advance(3.0); // the pass asks; the answer has not come
    EXPECT_TRUE(a.controller.isSyncing());
    scheduler.advance(9.0); // three more passes
    EXPECT_EQ(storeA.waiting(), 1u);
    storeA.deliver();
    EXPECT_EQ(server.queries, before + 1);
    EXPECT_FALSE(a.controller.isSyncing());
}

// With sync off no pass runs after the first, and the state is logged once; choosing a store and
// using it starts the passes, switching to local storage stops them after the restore.
TEST_F(SyncTest, WithoutAStoreNoPassRunsAndTheStateIsLoggedOnce) {
    a.choice.token.reset();
    a.controller.start();
    a.add("Local");
    run(30);
    EXPECT_EQ(a.states, (std::vector<std::string>{"none"}));
    EXPECT_EQ(a.controller.passCount(), 1u);
    EXPECT_EQ(a.log.countContaining("iCloud is OFF"), 1u);
    EXPECT_EQ(a.controller.syncStatusText(), "Not Connected");
    EXPECT_EQ(a.controller.countLocal(), 1); // every change rewrites the saved local data
    a.choice.token = "folder-token";
    a.dialogs.answerNext(services::Button::Alternate); // the store
    a.dialogs.answerNext(services::Button::Default);   // OK
    a.dialogs.answerNext(services::Button::Default);   // Merge
    a.controller.storeChanged();
    run(10);
    EXPECT_GT(a.controller.passCount(), 3u);
    EXPECT_EQ(a.states.back(), "green");
    a.dialogs.answerNext(services::Button::Default); // Yes
    a.dialogs.answerNext(services::Button::Default); // OK
    a.controller.switchedUseiCloud(false);
    run(5);
    const auto passes = a.controller.passCount();
    run(30);
    EXPECT_EQ(a.controller.passCount(), passes);
    EXPECT_EQ(a.states.back(), "none");
    EXPECT_EQ(a.log.countContaining("iCloud is OFF"), 2u);
}

// The account is found again at every start, whoever asks first: the preferences window asks before
// the sync has set itself up.
TEST_F(SyncTest, TheStoredAccountIsFoundAgainAfterARestartWhoeverAsksFirst) {
    a.add("Mine");
    a.startUsingCloud();
    run(10);
    ASSERT_TRUE(a.controller.usesCloudStore());
    const plist::Value keys = *a.prefs.find("iCloudUserAccountKeys");
    cloudsync::SyncController again({clock, scheduler, a.log, a.dialogs, a.prefs, a.choice},
                                    {a.kept.path() / "kept"});
    again.setDelegate(&a);
    EXPECT_TRUE(again.usesCloudStore()); // asked before start, as the window does
    again.start();
    again.askUseiCloudIfFirstLaunchWithiCloudOn();
    EXPECT_TRUE(again.usesCloudStore());
    EXPECT_EQ(*a.prefs.find("iCloudUserAccountKeys"), keys);
    EXPECT_FALSE(a.log.countContaining("inviteUserToUseiCloud") > 1);
}

TEST_F(SyncTest, ErrorTextsFollowTheirNumbers) {
    using cloudsync::CloudError;
    EXPECT_EQ(cloudsync::SyncController::errorString(CloudError{26, "x"}),
              "The specified zone does not exist on the server ");
    EXPECT_EQ(cloudsync::SyncController::errorString(CloudError{29, "its own words"}), "its own words");
    EXPECT_EQ(cloudsync::SyncController::errorString(CloudError{9, ""}),
              "Not authenticated (writing without being logged in, no user record)");
}

TEST_F(SyncTest, AFailedUploadIsReportedAndRetriedAtTheNextPass) {
    a.startUsingCloud();
    run(5);
    int failures = 1;
    server.fault = [&](FakeCloudServer::Op op) -> std::optional<cloudsync::CloudError> {
        if (op == FakeCloudServer::Op::save && failures-- > 0)
            return cloudsync::CloudError{cloudsync::kQuotaExceeded, "Insufficient Storage"};
        return std::nullopt;
    };
    const std::string made = a.add("Keep me");
    run(3);
    EXPECT_EQ(a.controller.syncStatusText(),
              "Upload Failed: Saving a record would exceed quota (Insufficient Storage)");
    run(3);
    EXPECT_EQ(a.controller.syncStatusText(), "Upload Successful");
    b.startUsingCloud();
    run(10);
    EXPECT_TRUE(b.uuids().count(made));
}

TEST_F(SyncTest, AnUnreadableDownloadReplacesNothingAndIsKeptAside) {
    b.add("Mine");
    b.startUsingCloud();
    run(5);
    a.startUsingCloud();
    run(5);
    a.add("Will not arrive");
    run(5);
    server.record->asset = {1, 2, 3}; // damaged in the store
    server.record->generation += 1;
    server.record->ourModificationDate.secondsSince2001 += 1;
    const auto before = b.uuids();
    run(6);
    EXPECT_EQ(b.uuids(), before);
    ASSERT_EQ(b.told.size(), 1u);
    EXPECT_NE(b.told[0].find("cannot be read"), std::string::npos);
    EXPECT_NE(std::find(b.states.begin(), b.states.end(), "red_download"), b.states.end());
    run(9); // not downloaded again: a mended it, and b merged what a wrote
    EXPECT_EQ(
        std::count_if(b.told.begin(), b.told.end(),
                      [](const std::string& t) { return t.find("cannot be read") != std::string::npos; }),
        1);
    EXPECT_EQ(a.uuids(), b.uuids());
    EXPECT_EQ(a.uuids().size(), 2u);
}

// A save whose answer was lost only counts when the record on the server is whole and ours.
TEST_F(SyncTest, AnUnansweredSaveThatLandedCutIsSavedAgain) {
    a.startUsingCloud();
    b.startUsingCloud();
    run(10);
    cutAndLoseTheNextSave();
    const std::string made = a.add("Cut on the way");
    run(4.5);
    EXPECT_FALSE(cutPending);
    const std::string onB = b.add("Meanwhile on the laptop");
    run(20);
    EXPECT_EQ(server.damage, FakeCloudServer::Damage::none);
    EXPECT_EQ(b.uuids(), (std::set<std::string>{made, onB})) << b.controller.syncStatusText();
    EXPECT_EQ(a.uuids(), b.uuids());
    EXPECT_EQ(a.controller.syncState(), "green");
    EXPECT_EQ(b.controller.syncState(), "green");
}

// The laptop fell behind the desktop's last whole save, then found the desktop's next save cut: the
// desktop mends it first, and what the laptop never saw is not taken for deleted.
TEST_F(SyncTest, AMachineBehindWhenARecordIsCutLosesNothingOfTheOther) {
    a.startUsingCloud();
    b.startUsingCloud();
    run(10);
    const auto passes = [&](double seconds, bool laptopToo) {
        for (double t = 0; t < seconds; t += 0.5) {
            scheduler.advance(0.5);
            if (laptopToo) // first: it would win any race
                storeB.deliver();
            storeA.deliver();
            scheduler.runPosted();
        }
    };
    const std::string whole = a.add("Saved whole, never seen by the laptop");
    passes(4, false);
    cutAndLoseTheNextSave();
    const std::string cutShort = a.add("Cut on the way");
    passes(3.5, false);
    ASSERT_FALSE(cutPending);
    passes(30, true);
    const std::set<std::string> both{whole, cutShort};
    EXPECT_EQ(a.uuids(), both);
    EXPECT_EQ(b.uuids(), both);
    EXPECT_EQ(server.damage, FakeCloudServer::Damage::none);
}

// A record found damaged is kept aside, said so, and replaced by this machine's queue at the next pass.
TEST_F(SyncTest, ADamagedRecordIsKeptAsideAndReplacedByTheQueueThatFoundIt) {
    for (auto damage : {FakeCloudServer::Damage::body, FakeCloudServer::Damage::header}) {
        SCOPED_TRACE(damage == FakeCloudServer::Damage::body ? "body cut" : "header cut");
        FakeCloudServer place;
        FakeCloudStore store{place};
        Machine m{clock, scheduler, store};
        const std::string mine = m.add("Mine");
        m.startUsingCloud();
        run(10, &store);
        ASSERT_TRUE(place.record);
        place.damage = damage;
        place.record->generation += 1;
        place.record->version = std::to_string(place.record->generation);
        place.record->ourModificationDate.secondsSince2001 += 1;
        run(15, &store);
        EXPECT_EQ(place.damage, FakeCloudServer::Damage::none);
        ASSERT_EQ(m.told.size(), 1u);
        EXPECT_NE(m.told[0].find("cannot be read"), std::string::npos);
        EXPECT_NE(m.told[0].find("kept as"), std::string::npos);
        EXPECT_EQ(m.uuids(), std::set<std::string>{mine});
        EXPECT_EQ(cloudsync::reminderUUIDs(plist::keyedUnarchive(place.record->asset)),
                  std::vector<std::string>{mine});
        EXPECT_EQ(m.controller.syncState(), "green");
    }
}

// The save over a damaged record is conditional: a good record written meanwhile wins and is merged.
TEST_F(SyncTest, AGoodRecordWrittenOverTheDamagedOneMeanwhileIsMerged) {
    const std::string onB = b.add("On the laptop");
    b.startUsingCloud();
    run(10);
    server.damage = FakeCloudServer::Damage::body;
    server.record->generation += 1;
    server.record->version = std::to_string(server.record->generation);
    server.record->ourModificationDate.secondsSince2001 += 1;
    while (b.told.empty() && clock.now().secondsSince2001 < 700000100)
        run(0.5);
    ASSERT_EQ(b.told.size(), 1u);
    // Another machine mends it first.
    store::ReminderQueue other;
    store::ReminderEntry e = store::newReminderEntry(clock.now());
    e.dueDate = plist::Value(clock.now());
    other.append(e);
    server.record->asset = plist::keyedArchive(plist::Value(*store::getDataDictionary(other, b.log)));
    server.record->generation += 1;
    server.record->version = std::to_string(server.record->generation);
    server.record->ourModificationDate.secondsSince2001 += 1;
    server.record->deviceId = "another";
    server.damage = FakeCloudServer::Damage::none;
    run(20);
    const std::set<std::string> both{onB, e.uuid.asString()};
    EXPECT_EQ(b.uuids(), both);
    const auto stored = cloudsync::reminderUUIDs(plist::keyedUnarchive(server.record->asset));
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), both);
}

// A record of a newer Dorvane is never written over.
TEST_F(SyncTest, ARecordOfANewerFormatIsLeftAlone) {
    const std::string mine = b.add("Mine");
    b.startUsingCloud();
    run(10);
    server.damage = FakeCloudServer::Damage::newerFormat;
    const int saves = server.saves;
    b.add("Made since");
    run(15);
    EXPECT_EQ(server.saves, saves);
    EXPECT_EQ(server.damage, FakeCloudServer::Damage::newerFormat);
    EXPECT_EQ(b.controller.syncStatusText(), "Query Failed: the record was written in format 2");
    EXPECT_EQ(b.uuids().size(), 2u);
}

// A conflict copy is never merged; one written by this machine is removed once an upload succeeded,
// another machine's is left for that one.
TEST_F(SyncTest, ConflictCopiesAreNotMergedAndOursAreRemovedOnlyAfterTheUploadSucceeded) {
    a.startUsingCloud();
    run(5);
    const std::string ours = "DataDictionaryData.sync-conflict-20250101-101010-ABC.dorvanesync";
    const std::string theirs = "DataDictionaryData (conflicted copy 2025-01-01 101010).dorvanesync";
    server.conflicts.push_back({ours, a.controller.deviceId()});
    server.conflicts.push_back({theirs, "another"});
    bool failSave = true;
    server.fault = [&](FakeCloudServer::Op op) -> std::optional<cloudsync::CloudError> {
        if (op == FakeCloudServer::Op::save && std::exchange(failSave, false))
            return cloudsync::CloudError{cloudsync::kServiceUnavailable, "down"};
        return std::nullopt;
    };
    const auto before = a.uuids();
    run(3);
    EXPECT_EQ(server.conflicts.size(), 2u); // the upload failed: still there
    run(3);
    ASSERT_EQ(server.conflicts.size(), 1u);
    EXPECT_EQ(server.conflicts.front().name, theirs);
    EXPECT_EQ(a.uuids(), before);
    EXPECT_EQ(a.controller.syncStatusText(), "Upload Successful");
    run(10);
    EXPECT_EQ(a.log.countContaining("is another computer's; it is left alone"), 1u);
}

TEST_F(SyncTest, SwitchingToLocalStorageRestoresTheLocalSet) {
    const std::string local = a.add("Only here");
    a.startUsingCloud();
    run(10);
    a.add("In the cloud");
    run(5);
    a.dialogs.answerNext(services::Button::Default); // Yes
    a.dialogs.answerNext(services::Button::Default); // OK
    a.controller.switchedUseiCloud(false);
    run(4);
    EXPECT_EQ(a.uuids(), std::set<std::string>{local});
    EXPECT_EQ(a.states.back(), "none");
}

TEST_F(SyncTest, CancelLeavesTheChoiceAndNoWindowAsksNothing) {
    a.startUsingCloud();
    run(5);
    a.dialogs.answerNext(services::Button::Alternate); // Cancel
    a.controller.switchedUseiCloud(false);
    run(4);
    EXPECT_TRUE(a.controller.usesCloudStore());
    EXPECT_TRUE(a.log.contains("Cancelled"));
    a.hasWindow = false;
    a.controller.switchedUseiCloud(false); // an unscripted question would throw
    EXPECT_TRUE(a.controller.usesCloudStore());
}

TEST_F(SyncTest, TheMergeWaitsForTheFirstSyncAndAddsOnlyNewReminders) {
    const std::string shared = a.add("Both");
    a.startUsingCloud();
    run(10);
    b.queue = a.queue; // the same reminder, already on b
    b.add("Only on the laptop");
    b.startUsingCloud();
    run(1);
    EXPECT_TRUE(b.log.contains("Merge"));
    EXPECT_FALSE(b.log.contains("iCloudController: mergeLocalToiCloud")); // nothing synced yet
    run(15);
    EXPECT_TRUE(b.log.contains("nbrItemsMerged = 1, nbrItemsExisted = 1"));
    EXPECT_EQ(a.uuids(), b.uuids());
    EXPECT_EQ(a.uuids().size(), 2u);
}

// Random faults of the server and random edits on both sides: nothing created is lost, nothing deleted
// comes back once both are in step.
TEST_F(SyncTest, AThousandPassesWithFaultsLoseNoReminder) {
    std::mt19937 random(12345);
    a.startUsingCloud();
    b.startUsingCloud();
    run(10);
    bool faulty = true;
    server.fault = [&](FakeCloudServer::Op op) -> std::optional<cloudsync::CloudError> {
        if (!faulty)
            return std::nullopt;
        const int roll = static_cast<int>(random() % 10);
        if (roll == 0)
            return cloudsync::CloudError{cloudsync::kNetworkFailure, "reset"};
        if (roll == 1)
            return cloudsync::CloudError{cloudsync::kServiceUnavailable, "503"};
        if (roll == 2 && op == FakeCloudServer::Op::save)
            server.loseNextAnswer = true;
        return std::nullopt;
    };
    std::set<std::string> created, deleted;
    for (int pass = 0; pass < 1000; ++pass) {
        for (Machine* m : {&a, &b}) {
            const int roll = static_cast<int>(random() % 8);
            if (roll == 0)
                created.insert(m->add("r" + std::to_string(pass)));
            else if (roll == 1 && !m->queue.empty()) {
                const std::string victim = m->queue.reminderUUID[random() % m->queue.size()].asString();
                m->remove(victim);
                deleted.insert(victim);
            }
        }
        run(1.5);
    }
    faulty = false;
    run(30);
    std::set<std::string> expected;
    std::set_difference(created.begin(), created.end(), deleted.begin(), deleted.end(),
                        std::inserter(expected, expected.begin()));
    EXPECT_EQ(a.uuids(), expected);
    EXPECT_EQ(b.uuids(), expected);
}

} // namespace
