// The Sync tab: the store choice filled, checked and stored (the password first, under its key), the
// switch, the picture; and the General tab's import button.

#include "PreferenceTestSupport.h"
#include "TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using Box = FakePreferenceWindow::Box;
using Choice = FakePreferenceWindow::Choice;
using Field = FakePreferenceWindow::Field;
using Kind = preferences::PreferenceSync::StoreKind;
using StoreChoice = preferences::PreferenceSync::StoreChoice;

class SyncTabTest : public PreferencesFixture {
protected:
    // Edits the fields without calling syncStoreChanged(), so the controller learns of them at the
    // next save, when it reads the window.
    void chooseWebDAV(const std::string& address, const std::string& user, const std::string& password) {
        view.select(Choice::syncStore, 1);
        view.type(Field::syncWebDAVAddress, address);
        view.type(Field::syncWebDAVUser, user);
        view.type(Field::syncWebDAVPassword, password);
    }
    void chooseFolder(const std::string& folder) {
        view.select(Choice::syncStore, 0);
        view.type(Field::syncFolder, folder);
    }

    // A real folder on disk, because a save checks that the chosen path exists and is a folder.
    TemporaryFolder folder;
};

TEST_F(SyncTabTest, TheStoredChoiceIsShownWithItsPasswordAndThePictureOfTheState) {
    sync.stored = {Kind::webdav, "/home/anna/Sync", "https://dav.example.org/files/", "anna"};
    sync.state = "yellow_download";
    // The key is built from the user and the address, here "anna" and the address stored above, so
    // each account on each server has a password of its own.
    credentials.secrets["webdav:anna@https://dav.example.org/files/"] = "secret";
    controller();
    EXPECT_EQ(view.selected(Choice::syncStore), 1);
    EXPECT_EQ(view.syncStoreShown, Kind::webdav);
    // The folder is filled in although WebDAV is the chosen kind, so changing the kind does not
    // lose the other one's values.
    EXPECT_EQ(view.text(Field::syncFolder), "/home/anna/Sync");
    EXPECT_EQ(view.text(Field::syncWebDAVAddress), "https://dav.example.org/files/");
    EXPECT_EQ(view.text(Field::syncWebDAVUser), "anna");
    EXPECT_EQ(view.text(Field::syncWebDAVPassword), "secret");
    EXPECT_EQ(view.syncPicture, "graphics_yellow_download.png");

    // Choosing the other kind makes its fields usable.
    view.select(Choice::syncStore, 0);
    controller().syncStoreChanged();
    EXPECT_EQ(view.syncStoreShown, Kind::folder);
}

TEST_F(SyncTabTest, AFolderIsStoredAsAnAbsolutePathAndTheOtherKindKeepsWhatIsStored) {
    sync.stored = {Kind::webdav, "", "https://dav.example.org/", "anna"};
    controller();
    view.type(Field::syncWebDAVAddress, "not an address"); // typed there, but not chosen
    // The spaces and the last slash have to go: " /tmp/x/ " is stored as "/tmp/x", and the field
    // is corrected to match.
    chooseFolder(" " + folder.path().string() + "/ ");
    EXPECT_TRUE(controller().savePreferences());
    ASSERT_EQ(sync.chosen.size(), 1u);
    // The address is the one already stored, not the bad text typed above: fields of the kind that
    // is not chosen are neither checked nor saved.
    EXPECT_EQ(sync.chosen[0],
              (StoreChoice{Kind::folder, folder.path().string(), "https://dav.example.org/", "anna"}));
    EXPECT_EQ(view.text(Field::syncFolder), folder.path().string());
    EXPECT_TRUE(dialogs.asked.empty());

    // Saved again unchanged: the store hears nothing, so the sync does not start over.
    EXPECT_TRUE(controller().savePreferences());
    EXPECT_EQ(sync.chosen.size(), 1u);
}

TEST_F(SyncTabTest, AFolderUnderHomeIsWrittenOut) {
    const char* before = std::getenv("HOME");
    // Copied into a string at once, because the setenv() below may invalidate the pointer that
    // getenv() returned.
    const std::string saved = before ? before : "";
    ::setenv("HOME", folder.path().c_str(), 1);
    // Has to exist before the save, since a missing folder is refused.
    std::filesystem::create_directory(folder / "Sync");
    controller();
    chooseFolder("~/Sync");
    controller().savePreferences();
    ::setenv("HOME", saved.c_str(), 1);
    ASSERT_EQ(sync.chosen.size(), 1u);
    EXPECT_EQ(sync.chosen[0].folder, (folder / "Sync").string());
}

TEST_F(SyncTabTest, BadInputIsToldOnTheSyncTabAndNothingIsSaved) {
    // The stream is a temporary, so the file is written and closed by the end of this statement
    // and exists when its row is checked.
    std::ofstream(folder / "a-file") << "x";
    struct Case {
        const char* what;
        Kind kind;
        std::string folderOrAddress, user, password;
        std::string title, textPart;
    };
    // A relative path is refused like a missing folder. The port 99999 lies above 65535, the
    // highest there is. Plain http is refused here because a password would travel unencrypted to
    // another computer; a later test shows when it is accepted.
    const std::vector<Case> cases = {
        {"missing folder", Kind::folder, (folder / "nowhere").string(), "", "", "Sync Folder Not Valid",
         "There is no folder"},
        {"relative folder", Kind::folder, "Sync", "", "", "Sync Folder Not Valid", "There is no folder"},
        {"a file", Kind::folder, (folder / "a-file").string(), "", "", "Sync Folder Not Valid", "is a file"},
        {"other scheme", Kind::webdav, "ftp://dav.example.org/", "anna", "pw", "WebDAV Server Not Valid",
         "is not a WebDAV address"},
        {"no host", Kind::webdav, "https:///files", "anna", "pw", "WebDAV Server Not Valid",
         "is not a WebDAV address"},
        {"a space", Kind::webdav, "https://dav.example.org/my files/", "anna", "pw",
         "WebDAV Server Not Valid", "is not a WebDAV address"},
        {"bad port", Kind::webdav, "https://dav.example.org:99999/", "anna", "pw", "WebDAV Server Not Valid",
         "is not a WebDAV address"},
        {"password in the address", Kind::webdav, "https://anna:pw@dav.example.org/", "", "",
         "WebDAV Server Not Valid", "in its own field"},
        {"password in the clear", Kind::webdav, "http://dav.example.org/", "anna", "pw",
         "WebDAV Server Not Valid", "encrypted connection"},
        {"password without user", Kind::webdav, "https://dav.example.org/", "", "pw",
         "WebDAV Server Not Valid", "user name"},
        {"user without address", Kind::webdav, "", "anna", "", "WebDAV Server Not Valid", "address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New fakes for each row, so that the single sheet and the empty lists checked below
        // belong to this row alone.
        PreferenceFakes fakes;
        FakePreferenceWindow window;
        preferences::PreferenceWindowController prefsWindow(fakes.services(), window);
        prefsWindow.init();
        if (c.kind == Kind::folder) {
            window.select(Choice::syncStore, 0);
            window.type(Field::syncFolder, c.folderOrAddress);
        } else {
            window.select(Choice::syncStore, 1);
            window.type(Field::syncWebDAVAddress, c.folderOrAddress);
            window.type(Field::syncWebDAVUser, c.user);
            window.type(Field::syncWebDAVPassword, c.password);
        }
        window.type(Field::email, "typed@example.org");
        fakes.dialogs.answerNext(services::Button::Default);
        EXPECT_FALSE(prefsWindow.savePreferences());
        ASSERT_EQ(fakes.dialogs.asked.size(), 1u);
        EXPECT_EQ(fakes.dialogs.asked[0].title, c.title);
        EXPECT_NE(fakes.dialogs.asked[0].message.find(c.textPart), std::string::npos)
            << fakes.dialogs.asked[0].message;
        EXPECT_EQ(window.tab, preferences::Tab::sync);
        // Lets through any keyring request that might still be waiting; otherwise a password about
        // to be stored would escape the check for empty secrets.
        fakes.credentials.answer();
        EXPECT_TRUE(fakes.sync.chosen.empty());
        EXPECT_TRUE(fakes.credentials.secrets.empty());
        EXPECT_EQ(fakes.prefs.stringValue("email"), ""); // nothing else either
    }
}

TEST_F(SyncTabTest, AStoreThatWentAwayDoesNotHoldUpTheRestOfTheWindow) {
    // The same missing folder would be refused if it were newly typed. Here the choice is
    // unchanged, so it is not checked again and the store is not told of it.
    sync.stored = {Kind::folder, (folder / "gone").string(), "", ""};
    controller();
    view.type(Field::email, "me@example.org");
    EXPECT_TRUE(controller().savePreferences());
    EXPECT_EQ(prefs.stringValue("email"), "me@example.org");
    EXPECT_TRUE(sync.chosen.empty());
}

TEST_F(SyncTabTest, TheWebDAVPasswordIsStoredUnderItsKeyBeforeTheStoreHearsOfTheChange) {
    controller();
    chooseWebDAV(" https://dav.example.org/remote.php/dav/files/anna/ ", "anna", "s3cret");
    EXPECT_TRUE(controller().savePreferences());
    EXPECT_TRUE(sync.chosen.empty()); // the keyring has not answered yet
    credentials.answer();
    EXPECT_EQ(credentials.secrets.at("webdav:anna@https://dav.example.org/remote.php/dav/files/anna/"),
              "s3cret");
    ASSERT_EQ(sync.chosen.size(), 1u);
    EXPECT_EQ(sync.chosen[0],
              (StoreChoice{Kind::webdav, "", "https://dav.example.org/remote.php/dav/files/anna/", "anna"}));
    EXPECT_TRUE(credentials.stored.empty()); // never the mail password's place

    // The same password again: no keyring prompt and no change.
    controller().savePreferences();
    EXPECT_EQ(credentials.waiting(), 0u);
    EXPECT_EQ(sync.chosen.size(), 1u);

    // A new password for the same account: stored, and the store told so it signs in again.
    view.type(Field::syncWebDAVPassword, "n3w");
    controller().savePreferences();
    credentials.answer();
    EXPECT_EQ(credentials.secrets.at("webdav:anna@https://dav.example.org/remote.php/dav/files/anna/"),
              "n3w");
    // The kind, address and user are the same as before, so the store is told because of the new
    // password and not because of a changed choice.
    EXPECT_EQ(sync.chosen.size(), 2u);

    // Another user: the same password goes under the new key.
    view.type(Field::syncWebDAVUser, "bob");
    controller().savePreferences();
    credentials.answer();
    EXPECT_EQ(credentials.secrets.at("webdav:bob@https://dav.example.org/remote.php/dav/files/anna/"), "n3w");
    ASSERT_EQ(sync.chosen.size(), 3u);
    EXPECT_EQ(sync.chosen[2].user, "bob");
}

TEST_F(SyncTabTest, ARefusedPasswordChangesNothingAndSaysSo) {
    controller();
    chooseWebDAV("https://dav.example.org/", "anna", "s3cret");
    // Set before the save, though the refusal comes with the answer below. The store waits for the
    // password to be kept, so a refusal leaves the old choice in force.
    credentials.refuse = true;
    controller().savePreferences();
    dialogs.answerNext(services::Button::Default);
    credentials.answer();
    EXPECT_TRUE(sync.chosen.empty());
    ASSERT_EQ(sheetTitles(), std::vector<std::string>{"Password Not Saved"});
}

TEST_F(SyncTabTest, AServerOnThisComputerMayBePlainHttpAndAnOpenServerNeedsNoAccount) {
    controller();
    chooseWebDAV("http://127.0.0.1:8080/dav/", "anna", "pw");
    controller().savePreferences();
    credentials.answer();
    ASSERT_EQ(sync.chosen.size(), 1u);
    // No password means nothing to protect and nothing for the keyring, so the store hears of this
    // choice during the save, without a credentials.answer().
    chooseWebDAV("http://files.example.org/dav/", "", "");
    controller().savePreferences();
    ASSERT_EQ(sync.chosen.size(), 2u);
    EXPECT_EQ(sync.chosen[1].address, "http://files.example.org/dav/");
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(SyncTabTest, BrowsingChoosesAFolderAndTheFolderKind) {
    controller();
    // Starts from the other kind, to show that picking a folder also changes the kind.
    view.select(Choice::syncStore, 1);
    dialogs.chooseNextOpenPath(folder.path().string());
    controller().browseSyncFolder();
    ASSERT_EQ(dialogs.openPanels.size(), 1u);
    EXPECT_TRUE(dialogs.openPanels[0].choosesFolders);
    EXPECT_EQ(view.text(Field::syncFolder), folder.path().string());
    EXPECT_EQ(view.selected(Choice::syncStore), 0);
    EXPECT_EQ(view.syncStoreShown, Kind::folder);

    dialogs.chooseNextOpenPath(std::nullopt); // cancelled: the field stays
    controller().browseSyncFolder();
    EXPECT_EQ(view.text(Field::syncFolder), folder.path().string());
}

TEST_F(SyncTabTest, TheSwitchPassesItsPositionAndThenShowsTheStoredChoice) {
    sync.usable = true;
    controller();
    view.check(Box::useSync, true);
    controller().useiCloudSwitchChanged();
    EXPECT_EQ(sync.switched, std::vector<bool>{true});
    // The box goes back to sync.on, which is still false: flipping the switch is a request, and
    // the box follows the stored choice.
    EXPECT_FALSE(view.isOn(Box::useSync)); // until the confirmed switch stores it
    sync.on = true;
    view.check(Box::useSync, false);
    controller().useiCloudSwitchChanged();
    EXPECT_EQ(sync.switched, (std::vector<bool>{true, false}));
    EXPECT_TRUE(view.isOn(Box::useSync));
}

TEST_F(SyncTabTest, TheImportButtonAsksTheApplication) {
    // The controller just posts a notice; the import itself is left to whoever listens for it.
    controller().importMacPreferences();
    EXPECT_EQ(notices.posted, std::vector<std::string>{"importMacPreferences"});
}

} // namespace
