/*
 * Runs WorkspaceQt against real files and desktop entries laid out under XdgFolders, with a
 * launcher that only notes what it was asked to do. Each call goes from a test into the workspace
 * and, if it is accepted, on to the launcher; the tests then compare both the returned bool and
 * the recorded starts or URLs, so a refusal has to be false and leave no trace. Refused scripts
 * and entries are also reported through a handler that a test installs before calling. The last
 * test uses the real launcher and waits for a file written by the script it started.
 */
#include "platform/qt/system/WorkspaceQt.h"

#include "QtTestApplication.h"
#include "XdgFolders.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::WorkspaceQt;
using testing_support::XdgFolders;

// Records what would be started or opened; starts nothing.
class RecordingLauncher : public platform::Launcher {
public:
    // Compared as a whole, so an expected list checks the program, each argument and the order of
    // the starts at once.
    struct Start {
        QString program;
        QStringList arguments;
        bool operator==(const Start&) const = default;
    };
    // Notes the call before answering, so a start that is answered with false is still on record.
    bool startDetached(const QString& program, const QStringList& arguments) override {
        started.push_back({program, arguments});
        return answer;
    }
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return answer;
    }
    std::vector<Start> started;
    std::vector<QUrl> opened;
    // What both calls return; false plays a desktop that declines.
    bool answer = true;
};

// Lets gtest print a start when a comparison fails. The bar between arguments keeps one argument
// with a space apart from two arguments.
std::ostream& operator<<(std::ostream& out, const RecordingLauncher::Start& start) {
    return out << start.program.toStdString() << " " << start.arguments.join('|').toStdString();
}

// gtest builds a new fixture for each test, so recorded calls and handlers do not carry over from
// one test to the next.
class WorkspaceQtTest : public ::testing::Test {
protected:
    WorkspaceQtTest() { testing_support::qtApplication(); }

    // Writes a file outside the applications folder and gives it exactly these permissions,
    // whatever the umask left. The default has no execute bit, which the script and launcher tests
    // rely on.
    QString file(const std::string& name, const std::string& text = "",
                 fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
        QString path = XdgFolders::write(xdg.root() / "files" / name, text);
        fs::permissions(path.toStdString(), perms);
        return path;
    }
    static std::string s(const QString& text) { return text.toStdString(); }

    XdgFolders xdg;
    // Declared before the workspace that is handed it, so it is built first and destroyed last.
    RecordingLauncher launcher;
    WorkspaceQt workspace{launcher};
};

TEST_F(WorkspaceQtTest, OpensOnlyWebAndSoftwareCentreAddressesThatCanBeMadeIntoAUrl) {
    // No value in opened means the address is refused: false is returned and the launcher hears
    // nothing.
    struct Case {
        const char* text;
        std::optional<QString> opened;
    };
    const Case cases[] = {
        {"http://example.com/path?q=1#top", "http://example.com/path?q=1#top"},
        {"https://example.com", "https://example.com"},
        {"  http://example.com/a  ", "http://example.com/a"},
        {"example.com", "http://example.com"},
        {"http://example.com/with space", "http://example.com/with%20space"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"http://", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"ssh://example.com", std::nullopt},
        {"appstream://org.dorvane.dorvane", "appstream://org.dorvane.dorvane"},
        {"appstream:", std::nullopt},
    };
    for (const auto& c : cases) {
        // Emptied for each case, or an earlier address would satisfy or spoil the count for this
        // one.
        launcher.opened.clear();
        EXPECT_EQ(workspace.openURL(c.text), c.opened.has_value()) << c.text;
        if (c.opened) {
            ASSERT_EQ(launcher.opened.size(), 1u) << c.text;
            // Fully encoded, because QUrl's default text form shows %20 as a plain space and would
            // hide whether the address was encoded.
            EXPECT_EQ(launcher.opened[0].toString(QUrl::FullyEncoded), *c.opened) << c.text;
        } else {
            EXPECT_TRUE(launcher.opened.empty()) << c.text;
        }
    }
    launcher.answer = false;
    EXPECT_FALSE(workspace.openURL("http://example.com")) << "the desktop's refusal is the answer";
}

TEST_F(WorkspaceQtTest, OpensAnExistingFileByItsFileUrl) {
    // The space in the name shows that the path is turned into a proper file URL and not just
    // pasted behind a scheme.
    const QString path = file("notes with space.txt", "hi");
    EXPECT_TRUE(workspace.openFile(s(path)));
    EXPECT_EQ(launcher.opened, std::vector<QUrl>{QUrl::fromLocalFile(path)});
    launcher.opened.clear();
    // A missing file and an empty path are turned down before the launcher is asked, even though
    // it would answer true.
    EXPECT_FALSE(workspace.openFile(s(path) + ".missing"));
    EXPECT_FALSE(workspace.openFile(""));
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(WorkspaceQtTest, PlaysAFileWithTheDefaultPlayerForItsAudioType) {
    // The two entries differ in their field code: %U takes URLs and %f takes a plain path, which
    // the expected arguments below tell apart.
    xdg.application("org.example.Player.desktop", "player --play %U");
    xdg.application("org.example.Flac.desktop", "flacplayer %f");
    const QString song = file("my song.mp3", "ID3\x03");
    const QString flac = file("track.flac", "fLaC");
    // Asked of the MIME database because the name it gives to FLAC depends on the data installed
    // on the machine; the defaults list must use the same name.
    const QString flacType = QMimeDatabase().mimeTypeForFile(flac).name();
    // The first default for audio/mpeg is not installed, so the lookup has to go on to the second
    // one in the list.
    XdgFolders::write(
        fs::path(xdg.configHome()) / "mimeapps.list",
        "[Default Applications]\naudio/mpeg=org.example.Missing.desktop;org.example.Player.desktop\n" +
            flacType.toStdString() + "=org.example.Flac.desktop\n");

    EXPECT_TRUE(workspace.openFileWithMusicPlayer(s(song)));
    EXPECT_TRUE(workspace.openFileWithMusicPlayer(s(flac)));
    // A text file has no player listed for its own type; it still starts the one listed for
    // audio/mpeg.
    const QString notes = file("notes.txt");
    EXPECT_TRUE(workspace.openFileWithMusicPlayer(s(notes)));
    using Start = RecordingLauncher::Start;
    EXPECT_EQ(launcher.started,
              (std::vector<Start>{
                  {"player", {"--play", QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded)}},
                  {"flacplayer", {flac}},
                  {"player", {"--play", QUrl::fromLocalFile(notes).toString(QUrl::FullyEncoded)}}}));
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(WorkspaceQtTest, WithoutAUsablePlayerTheFileOpensWithItsDefaultApplication) {
    // The quote in the command is never closed, so it cannot be split into arguments and the entry
    // gives no player. The file then goes to openUrl instead of startDetached.
    xdg.application("org.example.Broken.desktop", "player \"unterminated");
    XdgFolders::write(fs::path(xdg.configHome()) / "mimeapps.list",
                      "[Default Applications]\naudio/mpeg=org.example.Broken.desktop\n");
    const QString song = file("song.mp3");
    EXPECT_TRUE(workspace.openFileWithMusicPlayer(s(song)));
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_EQ(launcher.opened, std::vector<QUrl>{QUrl::fromLocalFile(song)});

    launcher.opened.clear();
    // The fallback does not apply to a file that is not there: nothing is started and nothing
    // opened.
    EXPECT_FALSE(workspace.openFileWithMusicPlayer(s(song) + ".missing"));
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(WorkspaceQtTest, LaunchesAnApplicationByEntryIdEntryFileProgramPathOrProgramName) {
    // The quoted path has a space and must stay one program name. With no file to pass, %U
    // disappears and only --new-window is left.
    const QString entry =
        xdg.application("org.example.Calc.desktop", R"("/opt/Calc App/calc" --new-window %U)");
    // Installed in the right folder, but its type is Link, so it is no application to start.
    xdg.application("org.example.Link.desktop", "calc", "Type=Link\n");
    const QString program = file("tool", "#!/bin/sh\n", fs::perms::owner_all);
    const QString notExecutable = file("data.bin", "x");
    // Looked up here because the folder that holds sh differs between systems.
    const QString sh = QStandardPaths::findExecutable("sh");
    using Start = RecordingLauncher::Start;
    struct Case {
        std::string application;
        std::optional<Start> started;
    };
    // The first three name the same entry by id, by id with its suffix and by full path, and must
    // give the same start. The one beginning with ../ would lead back to that entry if it were
    // joined to a folder as a path; an id may not do that, so it is refused.
    const Case cases[] = {
        {"org.example.Calc", Start{"/opt/Calc App/calc", {"--new-window"}}},
        {"org.example.Calc.desktop", Start{"/opt/Calc App/calc", {"--new-window"}}},
        {s(entry), Start{"/opt/Calc App/calc", {"--new-window"}}},
        {s(program), Start{program, {}}},
        {"sh", Start{sh, {}}},
        {"org.example.Link", std::nullopt},
        {s(notExecutable), std::nullopt},
        {s(program) + ".missing", std::nullopt},
        {xdg.root().string() + "/missing.desktop", std::nullopt},
        {"org.example.Nothing", std::nullopt},
        {"../applications/org.example.Calc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        launcher.started.clear();
        EXPECT_EQ(workspace.launchApplication(c.application), c.started.has_value()) << c.application;
        EXPECT_EQ(launcher.started, c.started ? std::vector<Start>{*c.started} : std::vector<Start>{})
            << c.application;
    }
}

TEST_F(WorkspaceQtTest, RunsOnlyScriptsTheUserMayExecuteAndSaysWhyOthersAreRefused) {
    using Start = RecordingLauncher::Start;
    // Readable and writable but not executable, the state of a file that was merely saved.
    const auto readWrite = fs::perms::owner_read | fs::perms::owner_write;
    std::vector<QString> refused;
    workspace.setRefusalHandler([&](const QString& path, const QString&) { refused.push_back(path); });
    struct Case {
        const char* name;
        std::string text;
        fs::perms perms;
        bool runs;
    };
    // Only the execute bit decides: the second case has no #! line and runs, while the third has
    // one and does not. The ELF text is a separate literal because a hex escape takes every hex
    // digit that follows, and E is one.
    const Case cases[] = {
        {"executable", "#!/bin/sh\necho hi\n", fs::perms::owner_all, true},
        {"binary-like",
         "\x7f"
         "ELF",
         fs::perms::owner_all, true},
        {"text.sh", "#!/bin/sh\necho hi\n", readWrite, false}, // came with a file: not without the x bit
        {"plain.txt", "echo hi\n", readWrite, false},
        {"empty", "", readWrite, false},
    };
    for (const auto& c : cases) {
        const QString path = file(c.name, c.text, c.perms);
        launcher.started.clear();
        refused.clear();
        EXPECT_EQ(workspace.runScript(s(path)), c.runs) << c.name;
        // The script itself is the program, with no shell in front and no arguments.
        const std::vector<Start> expected = c.runs ? std::vector<Start>{{path, {}}} : std::vector<Start>{};
        EXPECT_EQ(launcher.started, expected) << c.name;
        // A refused script is reported exactly once, by the path that was passed in.
        EXPECT_EQ(refused, c.runs ? std::vector<QString>{} : std::vector<QString>{path}) << c.name;
    }
    refused.clear();
    EXPECT_FALSE(workspace.runScript(xdg.root().string() + "/files/missing"));
    EXPECT_FALSE(workspace.runScript(xdg.root().string())) << "a folder";
    EXPECT_FALSE(workspace.runScript(""));
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_TRUE(refused.empty()) << "nothing there is no refusal";
}

TEST_F(WorkspaceQtTest, ALauncherFromOutsideTheApplicationFoldersRunsOnlyWhenTrusted) {
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool --go\n";
    const QString installed = xdg.application("org.example.Tool.desktop", "/opt/tool --go");
    // The same text as the trusted copy and the same command as the installed entry, so only the
    // place and the permissions can explain the different answers.
    const QString downloaded = file("Downloads/tool.desktop", entry);
    // The execute bit is what makes an entry outside the application folders count as trusted.
    const QString trusted = file("Downloads/trusted.desktop", entry, fs::perms::owner_all);
    std::vector<QString> refused;
    workspace.setRefusalHandler([&](const QString& path, const QString&) { refused.push_back(path); });

    EXPECT_TRUE(workspace.launchApplication(s(installed)));
    EXPECT_FALSE(workspace.launchApplication(s(downloaded)));
    EXPECT_TRUE(workspace.launchApplication(s(trusted)));
    EXPECT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(refused, std::vector<QString>{downloaded});
}

TEST_F(WorkspaceQtTest, AScriptReallyRunsWithoutOurStandardInput) {
    // Built without the recording launcher, so this one starts real processes.
    WorkspaceQt real;
    // The script writes down where its standard input leads. It writes to a temporary name and
    // then renames, so the marker never appears half written to the test that waits for it.
    const std::string body =
        "#!/bin/sh\nreadlink /proc/self/fd/0 > \"$0.tmp\" && mv \"$0.tmp\" \"$0.marker\"\n";
    const QString executable = file("executable", body, fs::perms::owner_all);
    for (const QString& script : {executable}) {
        ASSERT_TRUE(real.runScript(s(script))) << s(script);
        const std::string marker = s(script) + ".marker";
        // The script runs detached and may still be busy when runScript returns, so the test polls
        // for the marker.
        ASSERT_TRUE(testing_support::runUntil([&] { return fs::exists(marker); })) << s(script);
        std::ifstream in(marker);
        std::string stdinTarget;
        std::getline(in, stdinTarget);
        EXPECT_EQ(stdinTarget, "/dev/null");
    }
}

} // namespace
