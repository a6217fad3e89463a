/*
 * Exercises a settings store that keeps keyed values in one property list file, working on real
 * files in a temporary folder. The fixture's open() builds a store on a fixed path and registers
 * the defaults, so calling it again stands for the next launch. Changes made with set and remove
 * stay in memory until flush writes them, and the tests judge the result largely from the disk:
 * bytes, inode numbers, modes and folder listings. Trouble is followed through the recording log
 * and through the save notice, which receives a filled value when saving fails and an empty one
 * when it works again.
 */
#include "store/PreferencesFile.h"

#include "RecordingLog.h"
#include "TemporaryFolder.h"
#include "plist/BinaryPlist.h"
#include "store/AtomicFile.h"
#include "store/RegisteredDefaults.h"
#include "store/ValueIdentity.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using store::PreferencesFile;

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string rather than an error, so it is the comparison with the expected content that catches a
// missing file.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders first, because an ofstream does not, and replaces earlier content.
// The stream is a temporary that closes at the end of its statement, so the bytes are in the file
// before a store opens it.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Follows symbolic links, as stat does. A failed call is recorded without stopping the test, and
// the zeroed struct is returned then instead of indeterminate values.
struct stat statOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// literal list. Names starting with a dot are included, so a leftover hidden temporary file would
// show up too.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PreferencesFileTest : public ::testing::Test {
protected:
    // An earlier store on the same path is not closed by this, so two can be alive at once. A test
    // that wants to see saved values through a second store has to flush the first one before.
    std::unique_ptr<PreferencesFile> open() {
        auto prefs = std::make_unique<PreferencesFile>(file, log);
        prefs->registerDefaults(store::registeredDefaults());
        return prefs;
    }

    // Members are initialised in declaration order: folder is built from home and file from
    // folder, so these three must stay in this sequence.
    testing_support::TemporaryFolder home;
    // Two levels below the temporary folder, neither of which exists at the start, so a first
    // flush has to create both.
    fs::path folder = home / "config/dorvane";
    fs::path file = folder / "preferences.plist";
    testing_support::RecordingLog log;
};

TEST_F(PreferencesFileTest, FirstLaunchReadsTheDefaultsAndWritesNothing) {
    auto prefs = open();
    EXPECT_EQ(prefs->integerValue("sortType"), 1);
    EXPECT_TRUE(prefs->boolValue("useSSL"));
    EXPECT_FALSE(prefs->boolValue("sendEmail"));
    EXPECT_EQ(prefs->arrayValue("quickRemindMenuArray").size(), 9u);
    EXPECT_EQ(prefs->stringValue("email"), "");
    // Keys read elsewhere without a default.
    EXPECT_FALSE(prefs->value("rateIndex"));
    EXPECT_FALSE(prefs->boolValue("pickSoundRandomly"));
    EXPECT_EQ(prefs->integerValue("contentTypeIndex"), 0);
    EXPECT_EQ(prefs->stringValue("selectedSoundFilename"), "");

    // With nothing pending, flush reports success without touching the disk, so true does not
    // prove that a file exists.
    EXPECT_TRUE(prefs->flush());
    EXPECT_FALSE(fs::exists(home / "config")) << "an idle first launch creates nothing";
    EXPECT_FALSE(prefs->movedAsideTo());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PreferencesFileTest, StoredValuesWinOverDefaultsUntilRemoved) {
    auto prefs = open();
    prefs->set("sortType", 3);
    EXPECT_EQ(prefs->integerValue("sortType"), 3);
    // Removing drops the stored 3 and uncovers the registered 1 again; it does not leave an empty
    // value behind that would hide the default.
    prefs->remove("sortType");
    EXPECT_EQ(prefs->integerValue("sortType"), 1);
    prefs->set("clockoption", 4);
    prefs->set("clockoption", nullptr); // setting nothing removes, as on the Mac
    EXPECT_EQ(prefs->integerValue("clockoption"), 1);
}

TEST_F(PreferencesFileTest, EveryValueKindSurvivesAFlushAndAReload) {
    // Picked to break under a careless encoding. -9007199254740993 is -(2^53 + 1), which a double
    // would round to -9007199254740992; the first date lies about 2000 years before the 2001 epoch
    // and so is negative; 700000000.5 carries half a second; the text is not plain ASCII; the blob
    // holds a zero byte; and one nested dictionary is empty.
    const plist::Dictionary values = {
        {"showItemIndex", true},
        {"sortType", 5},
        {"bigInteger", std::int64_t{-9007199254740993}},
        {"ratio", 0.25},
        {"email", "zoë@example.org ✓"},
        {"when", plist::Date{-63114076800.0}},
        {"blob", plist::Data{0, 1, 2, 255}},
        {"reminderQueue", plist::Array{plist::Date{700000000.5}, plist::Date{1.0}}},
        {"nested",
         plist::Dictionary{{"list", plist::Array{1, "two", false}}, {"empty", plist::Dictionary{}}}},
    };
    {
        auto prefs = open();
        for (const auto& [key, value] : values)
            prefs->set(key, value);
        ASSERT_TRUE(prefs->flush());
    }
    // The first store is gone with its scope, so what this one returns for these keys comes from
    // the file.
    auto reloaded = open();
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        auto read = reloaded->value(key);
        ASSERT_TRUE(read);
        EXPECT_TRUE(store::identical(*read, value));
    }
    EXPECT_EQ(readText(file).substr(0, 8), "bplist00");
    // The mask drops the file type bits that st_mode also carries. The file is open to its owner
    // alone, and so are both folder levels that the flush had to create.
    EXPECT_EQ(statOf(file).st_mode & 0777, 0600u);
    EXPECT_EQ(statOf(folder).st_mode & 0777, 0700u);
    EXPECT_EQ(statOf(home / "config").st_mode & 0777, 0700u);
}

TEST_F(PreferencesFileTest, FlushWritesOnlyWhenSomethingChanged) {
    auto prefs = open();
    prefs->set("reminderQueue", plist::Array{plist::Date{10}});
    prefs->set("showItemIndex", true);
    // Writes a baseline file, so that the steps below start with nothing pending and with an inode
    // to compare against.
    ASSERT_TRUE(prefs->flush());
    const ino_t first = statOf(file).st_ino;

    // The flag writes is checked twice: against hasPendingChanges right after the change, and
    // against the disk after the flush.
    struct Step {
        const char* what;
        std::function<void(PreferencesFile&)> change;
        bool writes;
    };
    // The steps run in this order on one store and build on each other. The boolean true must be
    // stored before the number 1 can replace it, and showItemIndex must still be there for the
    // last step to remove it.
    const Step steps[] = {
        {"nothing", [](PreferencesFile&) {}, false},
        {"an equal array", [](PreferencesFile& p) { p.set("reminderQueue", plist::Array{plist::Date{10}}); },
         false},
        {"an equal boolean", [](PreferencesFile& p) { p.set("showItemIndex", true); }, false},
        {"removing an absent key", [](PreferencesFile& p) { p.remove("sms"); }, false},
        {"registering defaults",
         [](PreferencesFile& p) {
             // A registered default changes what reads return but is not part of what gets saved,
             // so it leaves nothing to flush.
             p.registerDefaults({{"sms", "1"}});
         },
         false},
        {"the same number of another kind", [](PreferencesFile& p) { p.set("showItemIndex", 1); }, true},
        {"a different array", [](PreferencesFile& p) { p.set("reminderQueue", plist::Array{}); }, true},
        {"removing a stored key", [](PreferencesFile& p) { p.remove("showItemIndex"); }, true},
    };
    // Holds the inode after the previous step, not the first one. Once a file has been replaced
    // its inode number is free again, and a later file may be given the same number, which would
    // make a real write look like none.
    ino_t last = first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*prefs);
        EXPECT_EQ(prefs->hasPendingChanges(), step.writes);
        ASSERT_TRUE(prefs->flush());
        EXPECT_FALSE(prefs->hasPendingChanges());
        const ino_t now = statOf(file).st_ino; // every write renames a new file into place
        EXPECT_EQ(now != last, step.writes);
        last = now;
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"preferences.plist"}) << "no temporary file left";
    EXPECT_FALSE(open()->value("showItemIndex").value_or(false).asBool());
}

TEST_F(PreferencesFileTest, ReadsAnXmlFileFromAMacAndWritesItBackBinary) {
    writeText(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>clockoption</key>
	<integer>3</integer>
	<key>email</key>
	<string>me@example.org</string>
	<key>quickRemindMenuArray</key>
	<array>
		<string>2 Minutes</string>
	</array>
	<key>reminderQueue</key>
	<array>
		<date>2024-03-01T09:30:00Z</date>
	</array>
	<key>reminderRTFs</key>
	<array>
		<data>AAEC</data>
	</array>
	<key>serverPortAD</key>
	<string>587</string>
	<key>useSSL</key>
	<false/>
	<key>showRuler</key>
	<true/>
</dict>
</plist>
)");
    auto prefs = open();
    EXPECT_EQ(prefs->integerValue("clockoption"), 3);
    EXPECT_EQ(prefs->stringValue("email"), "me@example.org");
    EXPECT_EQ(prefs->arrayValue("quickRemindMenuArray"), plist::Array{"2 Minutes"});
    // Dates count seconds from the start of 2001 in UTC. From there to 1 March 2024 are 8460 days,
    // or 730944000 seconds, and 09:30 adds 34200, which makes 730978200.
    EXPECT_EQ(prefs->arrayValue("reminderQueue"), plist::Array{plist::Date{730978200}});
    EXPECT_EQ(prefs->arrayValue("reminderRTFs"), (plist::Array{plist::Data{0, 1, 2}}));
    // The file holds the port as a string, and integerValue converts it to a number.
    EXPECT_EQ(prefs->integerValue("serverPortAD"), 587);
    // The registered default is true, so this shows that a stored false counts as a value and is
    // not taken for a missing one.
    EXPECT_FALSE(prefs->boolValue("useSSL"));
    EXPECT_TRUE(prefs->boolValue("showRuler"));
    EXPECT_TRUE(prefs->boolValue("showRichText")) << "defaults fill what the file lacks";

    // The change is what makes flush write at all; without one the XML file would stay as it is.
    prefs->set("sortType", 2);
    ASSERT_TRUE(prefs->flush());
    auto bytes = readText(file);
    // Parsed with the binary reader directly rather than through a store, which would accept XML
    // as well. The span only points into bytes, so that string has to outlive the call.
    auto root = plist::readBinaryPropertyList(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // Eight keys from the XML plus sortType. Defaults such as showRichText are not copied into the
    // file, so a default changed later still takes effect for keys that were not stored.
    EXPECT_EQ(root.asDictionary().size(), 9u);
    EXPECT_EQ(root.asDictionary().at("clockoption"), 3);
}

// The content is built from string literals, which end at the first zero byte, so a case with an
// embedded zero would need an explicit length.
struct BrokenFile {
    const char* what;
    std::string content;
};

TEST_F(PreferencesFileTest, AnUnreadableFileIsMovedAsideAndTheDefaultsApply) {
    const std::string secret = "hunter2-do-not-log";
    // The contents fail at different depths: no known format, no bytes at all, a binary header
    // with too little after it, well-formed XML whose root is not a dictionary, and XML that stops
    // inside a tag. An empty file counts as broken here, unlike an absent one, which is a normal
    // first launch.
    const BrokenFile cases[] = {
        {"garbage", "this is not a property list " + secret},
        {"empty", ""},
        {"truncated binary", "bplist00\xd1\x01\x02"},
        {"array root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>" + secret +
                           "</string></array></plist>"},
        {"broken xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>passwordAD</key><string>" +
                           secret + "</string><key>x</"},
    };
    for (const BrokenFile& broken : cases) {
        SCOPED_TRACE(broken.what);
        // Starts each case with an empty folder and log, so that a file set aside or a line logged
        // by the previous case cannot satisfy the checks.
        fs::remove_all(folder);
        log.lines.clear();
        writeText(file, broken.content);

        auto prefs = open();
        // Stops the test here on failure, because the lines below dereference the optional.
        ASSERT_TRUE(prefs->movedAsideTo());
        EXPECT_EQ(prefs->movedAsideTo()->parent_path(), folder);
        EXPECT_TRUE(prefs->movedAsideTo()->filename().string().starts_with("preferences.plist.broken-"));
        EXPECT_EQ(readText(*prefs->movedAsideTo()), broken.content);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(prefs->integerValue("sortType"), 1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.anyContains("could not be read"));
        EXPECT_FALSE(log.anyContains(secret));

        // A new file can be saved under the original name, since the broken one was moved away and
        // not copied.
        prefs->set("sortType", 2);
        ASSERT_TRUE(prefs->flush());
        EXPECT_EQ(readText(*prefs->movedAsideTo()), broken.content) << "the broken file is kept as it was";
    }
}

// What could not be read is not broken: it is neither set aside nor saved over, and saving says why.
TEST_F(PreferencesFileTest, AFileThatCannotBeReadIsKeptAndNotSavedOver) {
    // The lambdas only describe the obstacle; they run inside the loop, after the folder has been
    // cleared.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a folder in its place", [&] { fs::create_directories(file); }},
        {"larger than any settings file",
         [&] {
             fs::create_directories(folder);
             // A valid binary header, so that the start of the file gives no reason to call it
             // garbage and its size is what stands out.
             writeText(file, "bplist00");
             fs::resize_file(file, std::uintmax_t{600} << 20); // sparse: costs no disk
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(folder);
        make();
        // fs::file_size is meant for regular files, so the folder case uses 0 here and again
        // below; for that case the check that the path still exists does the work.
        const auto sizeBefore = fs::is_regular_file(file) ? fs::file_size(file) : 0;
        auto prefs = open();
        std::vector<std::optional<PreferencesFile::SaveTrouble>> notices;
        prefs->setSaveNotice([&](const auto& trouble) { notices.push_back(trouble); });
        EXPECT_FALSE(prefs->movedAsideTo());
        EXPECT_EQ(prefs->integerValue("sortType"), 1) << "the defaults apply meanwhile";
        prefs->set("sortType", 2);
        EXPECT_FALSE(prefs->flush());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0]->reason.find("could not be read"), std::string::npos) << notices[0]->reason;
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::is_regular_file(file) ? fs::file_size(file) : 0, sizeBefore);
        // A single name means that neither a broken- copy nor a temporary file was left beside it.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"preferences.plist"}) << "nothing set aside";
    }
}

TEST_F(PreferencesFileTest, ALinkedSettingsFileIsWrittenThroughItsLinkAndADanglingOneIsReported) {
    const fs::path dotfiles = home / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(folder);
    {
        // Writes straight to the target path, giving the link a valid settings file to point at.
        auto first = std::make_unique<PreferencesFile>(dotfiles / "dorvane.plist", log);
        first->set("sortType", 3);
        ASSERT_TRUE(first->flush());
    }
    // A relative link target is resolved from the folder that holds the link: up from
    // config/dorvane by two levels, then into dotfiles.
    fs::create_symlink("../../dotfiles/dorvane.plist", file);

    auto prefs = open();
    EXPECT_EQ(prefs->integerValue("sortType"), 3);
    prefs->set("sortType", 4);
    ASSERT_TRUE(prefs->flush());
    // symlink_status looks at the link itself, where status would follow it. Renaming a new file
    // onto this path would replace the link, so the save has to land on the file it points to.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << "still the dotfile manager's link";
    EXPECT_EQ(PreferencesFile(dotfiles / "dorvane.plist", log).integerValue("sortType"), 4);
    EXPECT_EQ(namesIn(dotfiles), std::vector<std::string>{"dorvane.plist"}) << "no temporary file left";

    fs::remove(dotfiles / "dorvane.plist"); // now the link leads nowhere
    auto dangling = open();
    std::vector<std::optional<PreferencesFile::SaveTrouble>> notices;
    dangling->setSaveNotice([&](const auto& trouble) { notices.push_back(trouble); });
    dangling->set("sortType", 5);
    EXPECT_FALSE(dangling->flush());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0]->reason.find("which does not exist"), std::string::npos) << notices[0]->reason;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << "never replaced by a file of ours";
    // The failed save did not create the missing target through the link either.
    EXPECT_FALSE(fs::exists(dotfiles / "dorvane.plist"));
}

TEST_F(PreferencesFileTest, MovingAsideNeverReplacesAnExistingFile) {
    fs::create_directories(folder);
    writeText(folder / "preferences.plist.broken-1", "older");
    std::vector<fs::path> moved;
    for (const char* content : {"first", "second"}) {
        writeText(file, content);
        // The same suffix is used on both rounds to force a clash: the first meets the older file,
        // the second also meets what the first round produced. The returned path is therefore the
        // only reliable way to find the moved file.
        auto target = store::moveAsideWithoutReplacing(file, "broken-1");
        ASSERT_TRUE(target);
        moved.push_back(*target);
    }
    EXPECT_EQ(readText(folder / "preferences.plist.broken-1"), "older");
    EXPECT_EQ(readText(moved[0]), "first");
    EXPECT_EQ(readText(moved[1]), "second");
    EXPECT_NE(moved[0], moved[1]);
}

TEST_F(PreferencesFileTest, AFailedFlushKeepsTheChangesPending) {
    // One way to make saving impossible, with its undo.
    struct Blocker {
        const char* what;
        std::function<bool()> block; // false: cannot be arranged for this user
        std::function<void()> unblock;
    };
    const Blocker blockers[] = {
        {"a file where the folder should be",
         [&] {
             // Puts a regular file at the path of the settings folder, so the folder can neither
             // be created nor entered.
             writeText(folder, "in the way");
             return true;
         },
         [&] { fs::remove(folder); }},
        {"a read-only folder",
         [&] {
             fs::create_directories(folder);
             // Read and execute still allow listing the folder and opening files in it, but
             // without write permission no new file can be created there.
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             return ::geteuid() != 0; // permissions do not stop the superuser
         },
         [&] { fs::permissions(folder, fs::perms::owner_all); }},
    };
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.what);
        fs::remove_all(home / "config");
        log.lines.clear();
        // Opened before the obstacle is set up, so loading is a plain first launch and only saving
        // meets trouble.
        auto prefs = open();
        std::vector<std::optional<store::PreferencesFile::SaveTrouble>> notices;
        prefs->setSaveNotice([&](const auto& trouble) { notices.push_back(trouble); });
        prefs->set("email", "someone@example.org");
        // The obstacle is undone even when the case is skipped, so the next round or the cleanup
        // finds normal permissions.
        if (!blocker.block()) {
            blocker.unblock();
            continue;
        }
        EXPECT_FALSE(prefs->flush());
        // Changes the value between two failed attempts, so that the later success has to save the
        // newest value and not the one from the first attempt.
        prefs->set("email", "someone@example.net");
        EXPECT_FALSE(prefs->flush()); // every tick tries again, but says nothing new
        EXPECT_TRUE(prefs->hasPendingChanges());
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& l) { return l.starts_with("Preferences not saved"); }),
                  1);
        // The common start of both addresses, so neither value may appear in the log.
        EXPECT_FALSE(log.anyContains("someone@example"));
        ASSERT_EQ(notices.size(), 1u);
        ASSERT_TRUE(notices[0]);
        // The notice names the settings folder, and saving() stays false until a flush succeeds.
        EXPECT_EQ(notices[0]->folder, folder);
        EXPECT_FALSE(notices[0]->reason.empty());
        EXPECT_FALSE(prefs->saving());

        blocker.unblock();
        ASSERT_TRUE(prefs->flush());
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_FALSE(notices[1]); // working again
        EXPECT_TRUE(prefs->saving());
        // Read through a new store, so the value comes from the disk and not from the memory of
        // the one that failed.
        EXPECT_EQ(open()->stringValue("email"), "someone@example.net");
    }
}

// A save that would make a file larger than the next start reads keeps the good file, keeps the
// changes, and says once what to do; once the settings fit again they are saved.
TEST_F(PreferencesFileTest, ASaveLargerThanCanBeReadBackKeepsTheOldFileAndTellsTheUserOnce) {
    // 65536 bytes, passed as the third constructor argument in place of the normal limit, so that
    // a few hundred short texts are enough to exceed it.
    constexpr std::size_t kLimit = 64 << 10;
    {
        PreferencesFile prefs(file, log, kLimit);
        prefs.set("reminderDescriptions", plist::Array{"small"});
        ASSERT_TRUE(prefs.flush());
    }
    const std::string good = readText(file);

    PreferencesFile prefs(file, log, kLimit);
    std::vector<std::optional<PreferencesFile::SaveTrouble>> notices;
    prefs.setSaveNotice([&](const auto& trouble) { notices.push_back(trouble); });
    for (int i = 1; i <= 3; ++i) { // growing on: still one notice
        plist::Array texts;
        // The first round already makes 100 texts of just over 1000 bytes, about 100 kB against a
        // limit of 65536. The appended number makes them all different, so that equal texts stored
        // once cannot shrink the file below the limit.
        for (int k = 0; k < i * 100; ++k)
            texts.push_back(std::string(1000, static_cast<char>('a' + k % 26)) + std::to_string(k));
        prefs.set("reminderDescriptions", texts);
        EXPECT_FALSE(prefs.flush());
        EXPECT_TRUE(prefs.hasPendingChanges());
    }
    EXPECT_EQ(readText(file), good) << "the file that can be read is kept";
    ASSERT_EQ(notices.size(), 1u);
    ASSERT_TRUE(notices[0]);
    EXPECT_TRUE(notices[0]->tooLarge);
    // The limit is 0.065536 million bytes, which appears as 0.1 with one decimal.
    EXPECT_NE(notices[0]->reason.find("more than can be read back (at most 0.1 MB)"), std::string::npos)
        << notices[0]->reason;
    EXPECT_EQ(prefs.arrayValue("reminderDescriptions").size(), 300u) << "the changes stay in memory";

    prefs.set("reminderDescriptions", plist::Array{"small again"});
    EXPECT_TRUE(prefs.flush());
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_FALSE(notices[1]);
    PreferencesFile reread(file, log, kLimit);
    EXPECT_EQ(reread.arrayValue("reminderDescriptions"), (plist::Array{"small again"}));
}

// The way back: a file set aside is put back only when it reads, the settings it replaces are kept, and
// the store that put it back saves nothing over it.
TEST_F(PreferencesFileTest, ASetAsideFileIsPutBackOnlyWhenItReadsAndNothingIsSavedOverIt) {
    {
        PreferencesFile good(file, log);
        good.set("sortType", 4);
        ASSERT_TRUE(good.flush());
    }
    const std::string goodBytes = readText(file);
    const fs::path kept = folder / "preferences.plist.broken-20270101-120000";
    // Takes the good file out of the way under a set-aside name, so that the text written next
    // becomes what the store finds at start.
    fs::rename(file, kept);
    writeText(file, "not settings");
    const fs::path garbage = folder / "garbage.plist";
    writeText(garbage, "not settings either");

    auto prefs = open(); // sets "not settings" aside and starts from the defaults
    ASSERT_TRUE(prefs->movedAsideTo());
    // Left unflushed on purpose: restoreFrom is called while this change is pending.
    prefs->set("sortType", 2);

    store::RestoreOutcome refused = prefs->restoreFrom(garbage);
    EXPECT_FALSE(refused.restored);
    EXPECT_NE(refused.problem.find("garbage.plist cannot be used"), std::string::npos) << refused.problem;
    EXPECT_FALSE(prefs->restored());
    // No flush is called in between, so by the time a refused restoreFrom returns, the pending 2
    // has to be on disk.
    EXPECT_EQ(PreferencesFile(file, log).integerValue("sortType"), 2) << "saving goes on as before";

    store::RestoreOutcome outcome = prefs->restoreFrom(kept);
    ASSERT_TRUE(outcome.restored) << outcome.problem;
    ASSERT_TRUE(outcome.replacedKeptAs);
    EXPECT_TRUE(outcome.replacedKeptAs->filename().string().starts_with("preferences.plist.replaced-"));
    // The replaced settings remain a complete file that a store can open, holding the 2 that was
    // current before the restore.
    EXPECT_EQ(PreferencesFile(*outcome.replacedKeptAs, log).integerValue("sortType"), 2);
    EXPECT_EQ(readText(file), goodBytes);
    EXPECT_EQ(readText(kept), goodBytes) << "the kept file stays where it was";

    // After a successful restore a change is still accepted and flush returns true, yet the file
    // stays untouched. Destroying the store as well before the comparison covers a save made on
    // the way out.
    prefs->set("sortType", 3);
    EXPECT_TRUE(prefs->flush());
    prefs.reset();
    EXPECT_EQ(readText(file), goodBytes) << "the running store saves nothing over what was put back";
}

// Values that share their parts are compared and written part by part, never path by path: a tree
// of 2^100 paths is no change when set again, and a small file when saved.
TEST_F(PreferencesFileTest, SharedValuesAreComparedAndSavedWithoutExpandingThem) {
    // Each level is an array holding the previous tree twice. With 100 levels that is 2^100 paths
    // to the text, but only 100 arrays and one text of 1000 characters as distinct parts.
    const auto doubling = [](int levels) {
        plist::Value tree = std::string(1000, 'x');
        for (int i = 0; i < levels; ++i)
            tree = plist::Array{tree, tree};
        return tree;
    };
    auto prefs = open();
    prefs->set("shared", doubling(100));
    ASSERT_TRUE(prefs->flush());
    // Leaves room for the one text and the 100 small arrays, but not for even ten copies of the
    // text.
    EXPECT_LT(fs::file_size(file), 8192u);
    // Builds a second tree, separate from the stored one, so equality cannot be settled at the top
    // by noticing the same object.
    prefs->set("shared", doubling(100));
    EXPECT_FALSE(prefs->hasPendingChanges()) << "an equal value is no change";
    // One level less: the two trees agree all the way down to where one has an array and the other
    // the text.
    prefs->set("shared", doubling(99));
    EXPECT_TRUE(prefs->hasPendingChanges());
}

TEST(PreferencesPath, FollowsTheXdgConfigFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG folder is used as given. An empty or relative one is ignored in favour of
    // .config under the home folder, as a relative path would depend on the directory the program
    // was started from.
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf/dorvane/preferences.plist"},
        {"", "/home/u", "/home/u/.config/dorvane/preferences.plist"},
        {"relative/conf", "/home/u", "/home/u/.config/dorvane/preferences.plist"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::preferencesPathFor(c.xdg, c.home), fs::path(c.expected)) << c.xdg;
}

} // namespace
