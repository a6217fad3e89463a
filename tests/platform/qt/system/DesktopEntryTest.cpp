#include "platform/qt/system/DesktopEntry.h"

#include "XdgFolders.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

namespace desktop = platform::desktop;
using testing_support::XdgFolders;

TEST(DesktopEntryCommandLine, SplitsByTheQuotingRulesAndExpandsFieldCodes) {
    const QStringList song{"/music/a b.mp3"};
    struct Case {
        const char* exec; // as written in the file
        QStringList files;
        std::optional<QStringList> expected;
    };
    const Case cases[] = {
        {"player", {}, QStringList{"player"}},
        {"player   --new\t-x", {}, QStringList{"player", "--new", "-x"}},
        {"player %U", {}, QStringList{"player"}},
        {"player %f --enqueue", song, QStringList{"player", "/music/a b.mp3", "--enqueue"}},
        {"player %U", song, QStringList{"player", "file:///music/a%20b.mp3"}},
        {"player --file=%f", song, QStringList{"player", "--file=/music/a b.mp3"}},
        {"player", song, QStringList{"player", "/music/a b.mp3"}}, // no file code: added at the end
        {"player \"%f\"", song, QStringList{"player", "%f", "/music/a b.mp3"}}, // quoted: not a code
        {R"("/opt/My App/run" --name "two words")",
         {},
         QStringList{"/opt/My App/run", "--name", "two words"}},
        {R"(sh -c "echo \"hi\" \$HOME \`x\`")", {}, QStringList{"sh", "-c", R"(echo "hi" $HOME `x`)"}},
        {R"(tool "a\\\\b")", {}, QStringList{"tool", R"(a\b)"}},
        {R"(tool a\sb)", {}, QStringList{"tool", "a", "b"}},
        {"tool 100%%", {}, QStringList{"tool", "100%"}},
        {"tool --icon %i --caption=%c %k %d %m", {}, QStringList{"tool", "--icon", "--caption="}},
        {"tool \"\" end", {}, QStringList{"tool", "", "end"}},
        {"tool ; rm -rf ~ $(x) | y > z",
         {},
         QStringList{"tool", ";", "rm", "-rf", "~", "$(x)", "|", "y", ">", "z"}},
        {"tool \"unterminated", {}, std::nullopt},
        {"", {}, std::nullopt},
        {"   ", {}, std::nullopt},
        {"%f", {}, std::nullopt},
        {"\"\" arg", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::commandLine(c.exec, c.files), c.expected) << c.exec;
}

TEST(DesktopEntryValue, UndoesTheStringEscapes) {
    EXPECT_EQ(desktop::unescapeValue(R"(a\sb\nc\td\re\\f\qg\)"), "a b\nc\td\re\\f\\qg\\");
}

class DesktopEntryFiles : public ::testing::Test {
protected:
    XdgFolders xdg;
};

TEST_F(DesktopEntryFiles, ReadsOnlyVisibleApplicationsWithAnExec) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<QString> exec;
    };
    const Case cases[] = {
        {"plain.desktop", "[Desktop Entry]\nName=A\nType=Application\nExec = calc %U\n", "calc %U"},
        {"later-group.desktop",
         "# comment\n[Desktop Entry]\nType=Application\nExec=right\n[Desktop Action New]\nExec=wrong\n",
         "right"},
        {"hidden.desktop", "[Desktop Entry]\nType=Application\nExec=calc\nHidden=true\n", std::nullopt},
        {"link.desktop", "[Desktop Entry]\nType=Link\nURL=http://example.com\nExec=calc\n", std::nullopt},
        {"no-exec.desktop", "[Desktop Entry]\nType=Application\n", std::nullopt},
        {"other-group.desktop", "[Something Else]\nType=Application\nExec=calc\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString file = XdgFolders::write(xdg.root() / c.name, c.text);
        const auto entry = desktop::readEntry(file);
        EXPECT_EQ(entry ? std::optional<QString>(entry->exec) : std::nullopt, c.exec) << c.name;
    }
    EXPECT_FALSE(desktop::readEntry(QString::fromStdString((xdg.root() / "missing.desktop").string())));
}

TEST_F(DesktopEntryFiles, FindsAnIdInTheUsersFolderFirstThenTheSystemsAndInSubfolders) {
    const QString mine = xdg.application("org.example.Calc.desktop", "mine");
    XdgFolders::write(std::filesystem::path(xdg.dataDir()) / "applications/org.example.Calc.desktop", "x");
    const QString system =
        XdgFolders::write(std::filesystem::path(xdg.dataDir()) / "applications/kde/edit.desktop", "x");

    EXPECT_EQ(desktop::findEntryFile("org.example.Calc"), mine);
    EXPECT_EQ(desktop::findEntryFile("org.example.Calc.desktop"), mine);
    EXPECT_EQ(desktop::findEntryFile("kde-edit"), system);
    EXPECT_EQ(desktop::findEntryFile("org.example.Missing"), std::nullopt);
    EXPECT_EQ(desktop::findEntryFile("../home-data/applications/org.example.Calc"), std::nullopt);
    EXPECT_EQ(desktop::findEntryFile(".desktop"), std::nullopt);
}

TEST_F(DesktopEntryFiles, RanksDefaultApplicationsAsTheMimeappsFilesDo) {
    xdg.set("XDG_CURRENT_DESKTOP", "KDE:Plasma");
    XdgFolders::write(std::filesystem::path(xdg.configHome()) / "kde-mimeapps.list",
                      "[Default Applications]\naudio/mpeg=desktop-player.desktop\n");
    XdgFolders::write(
        std::filesystem::path(xdg.configHome()) / "mimeapps.list",
        "[Added Associations]\naudio/mpeg=added.desktop\n"
        "[Default Applications]\naudio/flac=other.desktop\naudio/mpeg=mine.desktop;second.desktop;\n");
    XdgFolders::write(std::filesystem::path(xdg.dataDir()) / "applications/mimeapps.list",
                      "[Default Applications]\naudio/mpeg=mine.desktop;system.desktop\n");
    XdgFolders::write(std::filesystem::path(xdg.dataDir()) / "applications/mimeinfo.cache",
                      "[MIME Cache]\naudio/mpeg=declared.desktop;\n");
    EXPECT_EQ(desktop::applicationsFor("audio/mpeg"),
              (QStringList{"desktop-player.desktop", "mine.desktop", "second.desktop", "system.desktop",
                           "declared.desktop"}));
    EXPECT_EQ(desktop::applicationsFor("video/mp4"), QStringList{});
}

} // namespace
