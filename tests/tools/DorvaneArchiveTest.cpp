/*
 * Runs the archive tool as a separate process and checks its exit status, standard output and
 * error text. A test names a fixture or builds a file with the program's own writers, saves it
 * under a temporary path, runs show or check on it and removes it. The statuses expected
 * throughout are 0 for success, 1 for a file that is refused or cut short, and 2 for a wrong
 * command line.
 */
#include "plist/BinaryPlist.h"
#include "plist/KeyedArchive.h"
#include "richtext/AttributedStringArchive.h"
#include "sync/CloudRecordFile.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kFixtures = std::string(DORVANE_FIXTURES_DIR) + "/apple-archives/";

// A status of -1 means that there was no exit code: the pipe could not be opened or the process
// did not exit normally. It matches none of the codes the tests expect.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads every byte unchanged; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process id keeps test programs running at the same time apart. Within one process the same
// name gives the same path again, so users remove their file when done.
std::string tempPath(const std::string& name) {
    return testing::TempDir() + "/dorvane-archive-" + std::to_string(::getpid()) + "-" + name;
}

// Arguments are our own fixed paths, quoted; nothing from outside reaches the shell.
Result run(const std::string& arguments) {
    // popen hands back only one stream, so standard output comes through the pipe and standard
    // error takes the way round through a file.
    std::string errPath = tempPath("stderr");
    std::string command = "'" + std::string(DORVANE_ARCHIVE_TOOL) + "' " + arguments + " 2>'" + errPath + "'";
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    // The pipe is read to its end before pclose(), because a child that blocks on a full pipe
    // would never exit.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.out.append(buffer, n);
    // pclose() waits for the process to end, so the error file is complete when it is read below.
    // The value it returns is a packed wait status, and the macros take the exit code out of it.
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = slurp(errPath);
    std::remove(errPath.c_str());
    return result;
}

std::string writeTemp(const std::string& name, const plist::Data& bytes) {
    std::string path = tempPath(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Builds the columns of a reminder file: each key holds an array with one entry per reminder, all
// entries alike. With 2 reminders, reminderOffsets becomes two arrays of three zeros; with 0, all
// the keys are there with empty arrays.
plist::Dictionary dataDictionary(int reminders) {
    const char* keys[] = {"importedUIDs",          "reminderDateTimeCreated",
                          "reminderDateTimeFired", "reminderDateTimeModified",
                          "reminderRecent",        "reminderUUID",
                          "reminderQueue",         "reminderTypes",
                          "reminderIntervals",     "reminderDescriptions",
                          "reminderRTFs",          "reminderSendEmail",
                          "reminderSendSMS",       "reminderTasks",
                          "reminderExtras",        "reminderOffsets"};
    // Paired with keys by position, so an entry added or moved in one table needs the same change
    // in the other.
    plist::Value elements[] = {
        "",
        plist::Date{1},
        plist::Date{-63114076800.0},
        plist::Date{1},
        false,
        "0E984725-C51C-4BF4-9960-E1C80E27ABA0",
        plist::Date{100},
        "regular",
        plist::Array{0, 0, 0, 0},
        "text",
        plist::Data{},
        false,
        false,
        plist::Dictionary{{"nil", "nil"}},
        plist::Dictionary{{"days", plist::Array(7, true)}, {"times", plist::Array{0, 0, 0, 0}}},
        plist::Array{0, 0, 0}};
    plist::Dictionary out;
    for (std::size_t k = 0; k < std::size(keys); ++k)
        out.set(keys[k], plist::Array(static_cast<std::size_t>(reminders), elements[k]));
    return out;
}

} // namespace

TEST(DorvaneArchive, ShowsEveryFixtureAsJson) {
    // With whole set, the output must match to the last newline; otherwise the text only has to
    // occur somewhere, which suits files with long output. A fixture with several rows is shown
    // afresh for each.
    struct Case {
        const char* file;
        std::string expected; // whole output, or a part of it
        bool whole;
    } cases[] = {
        {"plainString.plist", "\"Some string!\"\n", true},
        {"nsData.plist", "{\"$data\": \"U29tZSBkYXRhIQ==\"}\n", true},
        {"simpleArray.plist",
         "[\n  \"value1\",\n  \"value2\",\n  [\n    \"innerValue3\",\n    \"innerValue4\"\n  ]\n]\n", true},
        {"simpleDict.plist",
         "{\n  \"Array key\": [\n    1,\n    2,\n    3\n  ],\n  \"First key\": \"First value\",\n"
         "  \"Second key\": \"Second value\"\n}\n",
         true},
        {"note.plist", "\"$class\": \"Note\"", false},
        {"note.plist", "\"array\": [\n    \"Hello, World!\",\n    42,\n    true\n  ]", false},
        {"note.plist", "\"published\": true", false},
        {"NSAffineTransform.plist",
         "\"$class\": \"NSAffineTransform\",\n  \"NSTransformStruct\": {\"$data\": ", false},
        {"NSMutableAttributedString.plist", "\"NSString\": \"firstsecondthird\"", false},
        {"NSMutableAttributedString.plist", "\"$class\": \"NSColorSpace\",\n          \"NSID\": 7", false},
    };
    for (const auto& c : cases) {
        Result result = run("show '" + kFixtures + c.file + "'");
        EXPECT_EQ(result.status, 0) << c.file << result.err;
        if (c.whole) {
            EXPECT_EQ(result.out, c.expected) << c.file;
        } else {
            EXPECT_NE(result.out.find(c.expected), std::string::npos) << c.file << "\n" << result.out;
        }
    }
}

TEST(DorvaneArchive, ShowsDatesUidsAndEscapedStringsOfPlainPropertyLists) {
    plist::Value value = plist::Dictionary{{"ref", plist::Uid{3}},
                                           {"when", plist::Date{-1.5}},
                                           {"text", "quote \" back \\ tab \t bell \x07 \xC3\xA9"}};
    std::string path = writeTemp("plain.plist", plist::writeBinaryPropertyList(value));
    Result result = run("show '" + path + "'");
    std::remove(path.c_str());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "{\n  \"ref\": {\"$uid\": 3},\n  \"when\": {\"$date\": -1.5},\n"
                          "  \"text\": \"quote \\\" back \\\\ tab \\t bell \\u0007 \xC3\xA9\"\n}\n");
}

TEST(DorvaneArchive, RefusesTheCycleAndBrokenFilesWithOneLine) {
    // It starts like a binary property list but is only ten bytes long, too short for the trailer
    // the format ends with.
    std::string garbage = writeTemp("garbage", plist::Data{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2});
    // show accepts simpleDict and note in the fixture test above; check refuses them because they
    // are readable archives but not reminder files.
    for (const std::string& arguments :
         {"show '" + kFixtures + "circularReference.plist'",
          "check '" + kFixtures + "circularReference.plist'", "check '" + kFixtures + "simpleDict.plist'",
          "check '" + kFixtures + "note.plist'", "show '" + garbage + "'",
          std::string("show '/nonexistent/file'")}) {
        Result result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_TRUE(result.out.empty()) << arguments;
        // Must stop here when the text is empty, since the next line subtracts 1 from its size.
        ASSERT_FALSE(result.err.empty()) << arguments;
        // The first newline is also the last character, so the message is exactly one finished
        // line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << arguments << ": " << result.err;
    }
    std::remove(garbage.c_str());
    EXPECT_NE(run("show '" + kFixtures + "circularReference.plist'").err.find("cycle"), std::string::npos);
}

TEST(DorvaneArchive, ChecksReminderFilesAndCountsTheirReminders) {
    // An empty file is valid too, and only a count of 1 takes the singular.
    for (int count : {0, 1, 3}) {
        std::string path = writeTemp("file.dorvane", plist::keyedArchive(dataDictionary(count)));
        Result result = run("check '" + path + "'");
        std::remove(path.c_str());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, std::to_string(count) + (count == 1 ? " reminder\n" : " reminders\n"));
    }
}

TEST(DorvaneArchive, RefusesAReminderFileWithADamagedElementNamingItsPlace) {
    plist::Dictionary dict = dataDictionary(2);
    // Damages the second of two entries. The message counts from zero and so names
    // reminderOffsets[1], which shows that every entry is checked and not just the first.
    dict.at("reminderOffsets").asArray()[1] = "";
    std::string path = writeTemp("damaged.dorvane", plist::keyedArchive(dict));
    Result result = run("check '" + path + "'");
    std::remove(path.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(result.err, "dorvane-archive: not a reminder file: data dictionary: reminderOffsets[1] is a "
                          "string, not an array of three numbers\n");
}

TEST(DorvaneArchive, ChecksReminderFilesOfOtherArchivers) {
    // This file is a fixture and not the output of keyedArchive(), so the reader cannot pass
    // merely by matching our own writer.
    Result result =
        run("check '" + std::string(DORVANE_FIXTURES_DIR) + "/keyed-archives/references.dorvane'");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 reminders\n");
}

// The man page is made from these.
TEST(DorvaneArchive, HelpAndVersionGoToStandardOutput) {
    // Help that was asked for is a success: status 0, with the text on standard output and nothing
    // on standard error.
    for (const char* arguments : {"--help", "-h"}) {
        Result result = run(arguments);
        EXPECT_EQ(result.status, 0) << arguments;
        EXPECT_TRUE(result.out.starts_with("Usage: dorvane-archive show FILE\n")) << result.out;
        EXPECT_NE(result.out.find("check FILE"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
    for (const char* arguments : {"--version", "-v"}) {
        Result result = run(arguments);
        EXPECT_EQ(result.status, 0) << arguments;
        // Only the start is compared, so a new version number does not break the test.
        EXPECT_TRUE(result.out.starts_with("dorvane-archive ")) << result.out;
    }
}

TEST(DorvaneArchive, UsageErrorsExitWithTwo) {
    // In turn: no command, a missing file, an unknown command, one file too many, and an option
    // followed by something it does not take.
    for (const char* arguments : {"", "show", "frobnicate x", "show a b", "--help x"}) {
        Result result = run(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_NE(result.err.find("usage:"), std::string::npos) << arguments;
    }
}

// Files Dorvane writes share equal texts and data: both commands read them, and show prints a shared
// value wherever it appears.
TEST(DorvaneArchive, ReadsFilesWhoseRemindersShareLargeTextsAndPictures) {
    // One text of 1 MiB, used 40 times, makes about 40 MiB of output, which show must still print
    // in full.
    const std::string text(std::size_t{1} << 20, 't');
    plist::Dictionary settings{{"reminderDescriptions", plist::Array(40, text)}};
    const std::string settingsPath = writeTemp("settings.plist", plist::writeBinaryPropertyList(settings));
    Result shown = run("show '" + settingsPath + "'");
    std::remove(settingsPath.c_str());
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::size_t copies = 0;
    // Stepping by the whole length counts each copy once. As the text is a single repeated letter,
    // a smaller step could find overlapping matches inside one copy.
    for (std::size_t at = 0; (at = shown.out.find(text, at)) != std::string::npos; at += text.size())
        ++copies;
    EXPECT_EQ(copies, 40u);

    plist::Dictionary queue = dataDictionary(12);
    // Twelve pictures of 4 MiB are 48 MiB of data, or about 64 MiB once printed as base64.
    queue.set("reminderRTFs", plist::Array(12, plist::Data(std::size_t{4} << 20, 0x5a)));
    const std::string queuePath = writeTemp("pictures.dorvane", plist::keyedArchive(queue));
    Result checked = run("check '" + queuePath + "'");
    // The output is thrown away to spare this process from holding it; the exit status still comes
    // through.
    Result all = run("show '" + queuePath + "' >/dev/null");
    std::remove(queuePath.c_str());
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "12 reminders\n");
    EXPECT_EQ(all.status, 0) << all.err;
}

// A small file whose shared text would print as gigabytes is cut short with a message.
TEST(DorvaneArchive, StopsShowingWhatSharedValuesWouldRepeatBeyondReason) {
    const std::string text(std::size_t{1} << 20, 't');
    // The 400 uses of one 1 MiB text would print as about 400 MiB. Together with the test above,
    // this places the limit between roughly 64 and 400 MiB, so a new limit has to stay in that
    // range.
    const std::string path =
        writeTemp("repeated.plist", plist::writeBinaryPropertyList(plist::Array(400, text)));
    Result result = run("show '" + path + "' >/dev/null");
    std::remove(path.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("print as more than"), std::string::npos) << result.err;
}

// The cloud's record shows its header and the queue it holds; a damaged one is refused in one line.
TEST(DorvaneArchive, ShowsASyncRecordWithTheQueueItHolds) {
    cloudsync::CloudRecord record;
    record.generation = 7;
    record.deviceId = "laptop";
    record.ourModificationDate = plist::Date{700000000};
    // The asset is a complete keyed archive of its own, so reminderQueue can appear in the output
    // only if show opens it as well.
    record.asset = plist::keyedArchive(dataDictionary(2));
    plist::Data bytes = cloudsync::encodeRecordFile(record);
    const std::string path = writeTemp("record.dorvanesync", bytes);
    Result shown = run("show '" + path + "'");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"generation\": 7"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"deviceId\": \"laptop\""), std::string::npos);
    EXPECT_NE(shown.out.find("\"reminderQueue\""), std::string::npos);

    // Flipping one bit changes the byte whatever its value was, while the length of the file and
    // its header stay the same.
    bytes.back() ^= 1; // the asset no longer matches its digest
    const std::string damaged = writeTemp("damaged.dorvanesync", bytes);
    Result refused = run("show '" + damaged + "'");
    std::remove(path.c_str());
    std::remove(damaged.c_str());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not a readable sync record"), std::string::npos) << refused.err;
}
