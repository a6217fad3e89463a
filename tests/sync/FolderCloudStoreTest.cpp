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
class FolderSyncTest : public ::testing::Test, protected SharedFolders, protected TwoMachines<FolderCloudStore> {
protected:
    FolderSyncTest() : TwoMachines(shared.path(), locks.path()) {}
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

TEST_F(FolderSyncTest, ASyncToolsConflictCopyIsMergedThenRemoved) {
    a.startUsingCloud();
    run(6);
    store::ReminderQueue other;
    store::ReminderEntry e = store::newReminderEntry(clock.now());
    e.dueDate = plist::Value(clock.now());
    other.append(e);
    cloudsync::CloudRecord copy;
    copy.asset = plist::keyedArchive(plist::Value(*store::getDataDictionary(other, a.log)));
    const auto name = "DataDictionaryData.sync-conflict-20250101-101010-ABCDEFG.dorvanesync";
    auto bytes = cloudsync::encodeRecordFile(copy);
    ASSERT_TRUE(store::writeFileAtomically(shared / name, bytes, 0600).ok);
    run(6);
    EXPECT_TRUE(a.uuids().count(e.uuid.asString()));
    EXPECT_FALSE(std::filesystem::exists(shared / name));
}

TEST(FolderCloudStore, SavesCarryTheVersionTheyFound) {
    TemporaryFolder shared, locks;
    FolderCloudStore one(shared.path(), locks.path()), two(shared.path(), locks.path());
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
                             "Other.sync-conflict-20240101-120000-ABC.dorvanesync"})
        EXPECT_FALSE(FolderCloudStore::isConflictCopy(name)) << name;
}

} // namespace
