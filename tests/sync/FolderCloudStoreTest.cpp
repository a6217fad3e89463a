#include "sync/FolderCloudStore.h"

#include "ImmediateCloudStore.h"
#include "SyncTestSupport.h"
#include "plist/KeyedArchive.h"
#include "store/AtomicFile.h"
#include "sync/CloudRecordFile.h"

#include <gtest/gtest.h>

using namespace synctest;
using cloudsync::FolderCloudStore;

namespace {

struct SharedFolders {
    TemporaryFolder shared, locks;
};

// Two machines sharing one folder, as a sync tool would keep it in step.
class FolderSyncTest : public ::testing::Test,
                       protected SharedFolders,
                       protected TwoMachines<FolderCloudStore> {
protected:
    FolderSyncTest() : TwoMachines(shared.path(), locks.path()) {
        // What choosing to use the folder does.
        a.choice.onClaim = [this] { backendA.claimAtNextLook(); };
        b.choice.onClaim = [this] { backendB.claimAtNextLook(); };
    }
};

TEST_F(FolderSyncTest, TwoMachinesShareOneQueueThroughTheFolder) {
    const std::string first = a.add("On the desktop");
    a.startUsingCloud();
    b.startUsingCloud();
    run(12);
    EXPECT_EQ(b.uuids(), std::set<std::string>{first});
    const std::string second = b.add("On the laptop");
    const std::string third = a.add("At the same time");
    run(20);
    EXPECT_EQ(a.uuids(), (std::set<std::string>{first, second, third}));
    EXPECT_EQ(b.uuids(), a.uuids());
    EXPECT_FALSE(std::filesystem::exists(shared / "DataDictionaryData.dorvanesync.part"));
}

// A copy a sync tool left beside the record is never read as the record: another computer's is left
// alone (deleted reminders do not come back through it); one of ours is removed at our next save.
TEST_F(FolderSyncTest, ConflictCopiesAreNeverReadAsTheRecord) {
    const std::string kept = a.add("Kept");
    const std::string gone = a.add("Deleted on b");
    a.startUsingCloud();
    b.startUsingCloud();
    run(15);
    ASSERT_EQ(b.uuids(), (std::set<std::string>{kept, gone}));
    // b's copy from before the deletion, as Syncthing and Nextcloud name them.
    const plist::Data before = store::readWholeFile(shared / cloudsync::kRecordFileName, 1 << 20).bytes;
    b.remove(gone);
    run(10);
    ASSERT_EQ(a.uuids(), std::set<std::string>{kept});
    const std::string theirs = "DataDictionaryData.sync-conflict-20250101-101010-ABCDEFG.dorvanesync";
    const std::string nextcloud = "DataDictionaryData (conflicted copy 2025-01-01 101010).dorvanesync";
    ASSERT_TRUE(store::writeFileAtomically(shared / theirs, before, 0600).ok);
    ASSERT_TRUE(store::writeFileAtomically(shared / nextcloud, before, 0600).ok);
    // Other files beside the record: a sync tool's temporary and a stray copy.
    ASSERT_TRUE(
        store::writeFileAtomically(shared / ".syncthing.DataDictionaryData.dorvanesync.tmp", before, 0600)
            .ok);
    ASSERT_TRUE(store::writeFileAtomically(shared / "DataDictionaryData.dorvanesync~", before, 0600).ok);
    a.add("Later");
    run(15);
    EXPECT_FALSE(a.uuids().count(gone));
    EXPECT_FALSE(b.uuids().count(gone));
    EXPECT_EQ(a.uuids(), b.uuids());
    // Written by the machine that made them (the record's writer is in its header): removed by a save of
    // that machine, and by no other.
    const auto writer = std::get<cloudsync::CloudRecord>(cloudsync::decodeRecordHeader(before)).deviceId;
    Machine& owner = writer == a.controller.deviceId() ? a : b;
    EXPECT_FALSE(std::filesystem::exists(shared / theirs));
    EXPECT_FALSE(std::filesystem::exists(shared / nextcloud));
    EXPECT_TRUE(owner.log.anyContains("is one of ours; removed at the next save"));
}

// Two machines wrote at once and the sync tool kept the other's save (same generation): the one whose
// save lost combines both, so nothing made on either side is lost, and nothing deleted comes back.
TEST_F(FolderSyncTest, ASaveThatLostToTheSyncToolIsCombinedWithTheWinner) {
    const std::string first = a.add("First");
    a.startUsingCloud();
    b.startUsingCloud();
    run(15);
    ASSERT_EQ(b.uuids(), std::set<std::string>{first});
    const std::filesystem::path record = shared / cloudsync::kRecordFileName;
    const plist::Data common = store::readWholeFile(record, 1 << 20).bytes;
    // Each saves from the same record while the sync tool has not carried the other's save yet.
    cloudsync::CloudStore* storeA = std::exchange(a.choice.chosen, nullptr);
    const std::string onB = b.add("Made on b");
    run(5);
    const plist::Data bSave = store::readWholeFile(record, 1 << 20).bytes;
    ASSERT_NE(bSave, common);
    cloudsync::CloudStore* storeB = std::exchange(b.choice.chosen, nullptr);
    ASSERT_TRUE(store::writeFileAtomically(record, common, 0600).ok);
    a.choice.chosen = storeA;
    const std::string onA = a.add("Made on a");
    run(5);
    const plist::Data aSave = store::readWholeFile(record, 1 << 20).bytes;
    ASSERT_EQ(std::get<cloudsync::CloudRecord>(cloudsync::decodeRecordHeader(aSave)).generation,
              std::get<cloudsync::CloudRecord>(cloudsync::decodeRecordHeader(bSave)).generation);
    // The tool keeps a's save and puts b's beside it.
    ASSERT_TRUE(
        store::writeFileAtomically(
            shared / "DataDictionaryData.sync-conflict-20250101-101010-ABCDEFG.dorvanesync", bSave, 0600)
            .ok);
    b.choice.chosen = storeB;
    run(20);
    EXPECT_EQ(a.uuids(), (std::set<std::string>{first, onA, onB}));
    EXPECT_EQ(b.uuids(), a.uuids());
    EXPECT_TRUE(b.log.anyContains("another computer's save made at the same time as ours"));
    EXPECT_TRUE(b.told.empty());
}

// The folder is Dorvane's only once chosen: a missing folder, a bare mount point (no marker) or a folder
// that is not there any more is unavailable, and no record is made in it; nothing is lost meanwhile.
TEST_F(FolderSyncTest, AFolderThatIsAwayIsUnavailableNeverEmpty) {
    const std::string first = a.add("First");
    a.startUsingCloud();
    b.startUsingCloud();
    run(15);
    ASSERT_TRUE(std::filesystem::exists(shared / FolderCloudStore::kMarkerName));
    // The share is unmounted: the mount point is there, bare.
    const std::filesystem::path away = shared.path().string() + ".mounted";
    std::filesystem::rename(shared.path(), away);
    std::filesystem::create_directory(shared.path());
    const std::string whileAway = a.add("Made while the share was away");
    run(10);
    EXPECT_TRUE(std::filesystem::is_empty(shared.path())) << "a record was made in the bare mount point";
    EXPECT_EQ(a.states.back(), "red");
    EXPECT_NE(a.controller.syncStatusText().find("Unavailable: "), std::string::npos)
        << a.controller.syncStatusText();
    EXPECT_NE(a.controller.syncStatusText().find("not marked as Dorvane's sync folder"), std::string::npos);
    // Gone altogether.
    std::filesystem::remove(shared.path());
    run(6);
    EXPECT_NE(a.controller.syncStatusText().find("is not there"), std::string::npos)
        << a.controller.syncStatusText();
    // Mounted again: the reminder made meanwhile reaches the other machine, nothing is lost.
    std::filesystem::rename(away, shared.path());
    run(20);
    EXPECT_EQ(a.uuids(), (std::set<std::string>{first, whileAway}));
    EXPECT_EQ(b.uuids(), a.uuids());
    EXPECT_EQ(a.states.back(), "green");
}

// A folder chosen before markers existed that already holds our record is taken as ours.
TEST(FolderCloudStore, AFolderHoldingOurRecordFromBeforeMarkersGetsItsMarker) {
    TemporaryFolder shared, locks;
    cloudsync::CloudRecord r;
    r.asset = {1, 2, 3};
    r.generation = 4;
    ASSERT_TRUE(
        store::writeFileAtomically(shared / cloudsync::kRecordFileName, cloudsync::encodeRecordFile(r), 0600)
            .ok);
    FolderCloudStore store(shared.path(), locks.path());
    const auto found = store.query();
    ASSERT_FALSE(found.error) << found.error->description;
    EXPECT_EQ(found.record.generation, 4u);
    EXPECT_TRUE(std::filesystem::exists(shared / FolderCloudStore::kMarkerName));
    // An empty folder never chosen is not ours: no record is made there.
    TemporaryFolder bare;
    FolderCloudStore other(bare.path(), locks.path());
    EXPECT_EQ(other.query().error->code, cloudsync::kStoreUnavailable);
    EXPECT_EQ(other.save(r, true, {}).error->code, cloudsync::kStoreUnavailable);
    EXPECT_TRUE(std::filesystem::is_empty(bare.path()));
    other.claimAtNextLook();
    EXPECT_EQ(other.query().error->code, cloudsync::kUnknownItem);
}

TEST(FolderCloudStore, SavesCarryTheVersionTheyFound) {
    TemporaryFolder shared, locks;
    FolderCloudStore one(shared.path(), locks.path()), two(shared.path(), locks.path());
    one.claimAtNextLook();
    EXPECT_EQ(one.query().error->code, cloudsync::kUnknownItem);
    cloudsync::CloudRecord r;
    r.asset = {1, 2, 3};
    ASSERT_FALSE(one.save(r, true, {}).error);
    EXPECT_EQ(two.save(r, true, {}).error->code, cloudsync::kServerRecordChanged); // exactly one creates
    const auto found = two.query();
    ASSERT_FALSE(found.error);
    r.version = found.record.version;
    ASSERT_FALSE(two.save(r, false, {}).error);
    EXPECT_EQ(one.save(r, false, {}).error->code, cloudsync::kServerRecordChanged); // stale version
    EXPECT_EQ(one.fetch().record.asset, (plist::Data{1, 2, 3}));
}

TEST(FolderCloudStore, DamageIsReportedNotHidden) {
    TemporaryFolder shared, locks;
    FolderCloudStore store(shared.path(), locks.path());
    store.claimAtNextLook();
    cloudsync::CloudRecord r;
    r.asset = {1, 2, 3, 4};
    plist::Data bytes = cloudsync::encodeRecordFile(r);
    bytes.back() ^= 1; // a flipped bit in the asset
    ASSERT_TRUE(store::writeFileAtomically(shared / "DataDictionaryData.dorvanesync", bytes, 0600).ok);
    const auto fetched = store.fetch();
    ASSERT_TRUE(fetched.damage);
    EXPECT_NE(fetched.damage->find("checksum"), std::string::npos);
    EXPECT_FALSE(fetched.newerFormat);
    EXPECT_EQ(fetched.damagedBytes, bytes);
    bytes[11] = 9; // format 9
    ASSERT_TRUE(store::writeFileAtomically(shared / "DataDictionaryData.dorvanesync", bytes, 0600).ok);
    const auto newer = store.fetch();
    EXPECT_NE(newer.damage->find("format 9"), std::string::npos);
    EXPECT_TRUE(newer.newerFormat);
    EXPECT_TRUE(store.query().newerFormat);
    // A later Dorvane's record is never written over; a damaged one of ours may be.
    EXPECT_TRUE(store.save(r, false, {}).error);
    EXPECT_EQ(store::readWholeFile(shared / "DataDictionaryData.dorvanesync", 1 << 20).bytes, bytes);
    bytes[11] = 1;
    bytes.resize(bytes.size() - 2);
    ASSERT_TRUE(store::writeFileAtomically(shared / "DataDictionaryData.dorvanesync", bytes, 0600).ok);
    r.version = store.query().record.version;
    EXPECT_FALSE(store.save(r, false, {}).error);
    EXPECT_FALSE(store.fetch().damage);
}

TEST(FolderCloudStore, RecognisesTheSyncToolsConflictNames) {
    for (const char* name : {"DataDictionaryData.sync-conflict-20240101-120000-ABC1234.dorvanesync",
                             "DataDictionaryData (conflicted copy 2024-01-01 120000).dorvanesync",
                             "DataDictionaryData_conflict-20240101-120000.dorvanesync"})
        EXPECT_TRUE(FolderCloudStore::isConflictCopy(name)) << name;
    for (const char* name : {"DataDictionaryData.dorvanesync", "DataDictionaryData.dorvanesync.part",
                             "DataDictionaryData.dorvanefolder", "DataDictionaryData.dorvanesync~",
                             ".syncthing.DataDictionaryData.dorvanesync.tmp",
                             "Other.sync-conflict-20240101-120000-ABC.dorvanesync"})
        EXPECT_FALSE(FolderCloudStore::isConflictCopy(name)) << name;
}

} // namespace
