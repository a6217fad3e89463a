#include "sync/PreferencesStoreChoice.h"

#include "FakeCredentialStore.h"
#include "ManualClock.h"
#include "ManualLauncher.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "TemporaryFolder.h"
#include "sync/SyncPreferences.h"

#include <gtest/gtest.h>

using namespace testing_support;
using cloudsync::PreferencesStoreChoice;

namespace {

class StoreChoiceTest : public ::testing::Test {
protected:
    void chooseWebDav(const std::string& address, const std::string& user) {
        prefs.set(cloudsync::kSyncStoreKindKey, plist::Value(std::string("webdav")));
        prefs.set(cloudsync::kSyncWebDAVAddressKey, plist::Value(address));
        prefs.set(cloudsync::kSyncWebDAVUserKey, plist::Value(user));
    }

    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    RecordingLog log;
    ManualLauncher threads;
    tasks::TaskRunner runner{scheduler, log, tasks::kQuitDeadline, threads.launcher()};
    MemoryPreferencesStore prefs;
    FakeCredentialStore credentials;
    TemporaryFolder locks;
    PreferencesStoreChoice choice{prefs, scheduler, runner, locks.path(), &credentials};
};

TEST_F(StoreChoiceTest, AWebDavAccountIsMadeOnceItsPasswordIsRead) {
    // The key holds the stored settings exactly as they stand, not their canonical form.
    chooseWebDav("https://Cloud.Example.org/dav/files/ana", "ana");
    credentials.secrets["webdav:ana@https://Cloud.Example.org/dav/files/ana"] = "secret";
    EXPECT_EQ(choice.store(), nullptr); // the secret service has not answered yet
    credentials.answer();
    cloudsync::CloudStore* store = choice.store();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(choice.store(), store); // the same settings keep the same store
    EXPECT_EQ(choice.storeName(), "cloud.example.org");

    // The password changed in the preferences: read again, a new store.
    choice.changed();
    EXPECT_EQ(choice.store(), nullptr);
    credentials.answer();
    EXPECT_NE(choice.store(), nullptr);

    // Another user: another key, another store.
    chooseWebDav("https://Cloud.Example.org/dav/files/ana", "bea");
    EXPECT_EQ(choice.store(), nullptr);
    credentials.answer();
    EXPECT_NE(choice.store(), nullptr);
}

TEST_F(StoreChoiceTest, TheIdentityFollowsTheCanonicalAddressAndTheUser) {
    chooseWebDav("https://cloud.example.org/dav", "ana");
    const auto token = choice.identityToken();
    ASSERT_TRUE(token);
    chooseWebDav("https://CLOUD.example.org:443/dav/", "ana");
    EXPECT_EQ(choice.identityToken(), token); // the same folder, written otherwise
    chooseWebDav("https://cloud.example.org/dav/", "bea");
    EXPECT_NE(choice.identityToken(), token);
    chooseWebDav("https://cloud.example.org/other/", "ana");
    EXPECT_NE(choice.identityToken(), token);

    // No user: a server open to all, asked without a password. No address: no store is chosen.
    chooseWebDav("https://cloud.example.org/dav/", "");
    EXPECT_NE(choice.identityToken(), token);
    EXPECT_NE(choice.store(), nullptr);
    chooseWebDav("", "ana");
    EXPECT_FALSE(choice.identityToken());
    EXPECT_EQ(choice.store(), nullptr);

    // Back to the folder store.
    prefs.set(cloudsync::kSyncStoreKindKey, plist::Value(std::string("folder")));
    prefs.set(cloudsync::kSyncFolderKey, plist::Value(locks.path().string()));
    EXPECT_EQ(choice.storeName(), "the sync folder");
    EXPECT_NE(choice.store(), nullptr);
    EXPECT_NE(choice.identityToken(), token);
}

} // namespace
