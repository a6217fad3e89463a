/*
 * Moves a mail password from the settings into a credential store that answers later. Calling move
 * starts the request, and credentials.answer() delivers the reply; what happens between the two is
 * what the tests examine. The setting may be removed only after the store has accepted the
 * password and if the setting has not changed since.
 */
#include "store/PasswordMove.h"

#include "FakeCredentialStore.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "store/RegisteredDefaults.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

class PasswordMoveTest : public ::testing::Test {
protected:
    PasswordMoveTest() { prefs.registerDefaults(store::registeredDefaults()); }

    void move() {
        store::moveStoredPassword(prefs, credentials, log, [this](bool moved) { outcome = moved; });
    }

    testing_support::MemoryPreferencesStore prefs;
    testing_support::FakeCredentialStore credentials;
    testing_support::RecordingLog log;
    // Unset until the callback runs, which tells "no answer yet" from a reported false.
    std::optional<bool> outcome;
};

TEST_F(PasswordMoveTest, AnAcceptedPasswordLeavesTheSettingsOnlyAfterTheStoreAnswers) {
    prefs.set("passwordAD", "s3cret");
    // Puts the password into the written state, so the later check can show that its removal was
    // written as well.
    prefs.flush();
    move();
    EXPECT_EQ(prefs.stringValue("passwordAD"), "s3cret") << "nothing is removed before the answer";
    credentials.answer();

    EXPECT_EQ(outcome, true);
    EXPECT_EQ(credentials.stored, "s3cret");
    EXPECT_FALSE(prefs.stored.contains("passwordAD"));
    EXPECT_FALSE(prefs.written.contains("passwordAD")) << "the removal is flushed at once";
    EXPECT_EQ(prefs.stringValue("passwordAD"), "") << "the registered empty default applies again";
    EXPECT_FALSE(log.anyContains("s3cret"));
}

TEST_F(PasswordMoveTest, ARefusedPasswordStaysForTheNextStart) {
    prefs.set("passwordAD", "s3cret");
    credentials.stored = "previous";
    credentials.refuse = true;
    move();
    credentials.answer();

    EXPECT_EQ(outcome, false);
    EXPECT_EQ(prefs.stringValue("passwordAD"), "s3cret");
    EXPECT_EQ(credentials.stored, "previous");
    EXPECT_TRUE(log.anyContains("refused"));
    EXPECT_FALSE(log.anyContains("s3cret"));
}

TEST_F(PasswordMoveTest, NothingToMoveAsksNothing) {
    for (const plist::Value& old : {plist::Value(""), plist::Value(42)}) {
        prefs.set("passwordAD", old);
        // Otherwise the false from the first value would pass for the second one's.
        outcome.reset();
        move();
        EXPECT_EQ(credentials.waiting(), 0u);
        EXPECT_EQ(outcome, false);
        EXPECT_TRUE(prefs.stored.contains("passwordAD")) << "an odd value is left alone";
    }
}

TEST_F(PasswordMoveTest, APasswordChangedWhileTheStoreWasBusyIsKept) {
    prefs.set("passwordAD", "old");
    move();
    // The store accepts "old", yet the outcome is false, because removing the setting now would
    // lose the newer password.
    prefs.set("passwordAD", "typed meanwhile");
    credentials.answer();
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(prefs.stringValue("passwordAD"), "typed meanwhile");
}

} // namespace
