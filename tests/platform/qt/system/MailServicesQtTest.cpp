/*
 * Exercises three desktop services: the command that opens the network settings and the network
 * state, the running of shell scripts, and the lookup of the user's own address and name. The
 * tests replace what these services read from the machine, through a program finder passed in,
 * environment variables and temporary folders. Scripts run as separate processes, so their effects
 * are awaited with runUntil and not checked at once.
 */
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "XdgFolders.h"
#include "platform/qt/system/NetworkQt.h"
#include "platform/qt/system/ScriptRunnerQt.h"
#include "platform/qt/system/UserIdentityQt.h"

#include <QDir>
#include <QFile>
#include <QNetworkInformation>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace testing_support;
using Status = services::UserIdentity::Status;

TEST(NetworkQt, OpensTheNetworkSettingsOfTheDesktopInUse) {
    const std::set<QString> installed = {"gnome-control-center", "systemsettings5", "nm-connection-editor"};
    // Stands in for a search of the PATH: it returns a full path for the programs in the set and
    // an empty string for others, so the result does not depend on what the machine has installed.
    const auto find = [&](const QString& program) {
        return installed.count(program) ? "/usr/bin/" + program : QString();
    };
    // The desktop may be a colon-separated list such as "ubuntu:GNOME", which must still be
    // recognised as GNOME. XFCE and an empty value both end at the connection editor, which takes
    // no argument.
    struct Case {
        const char* desktop;
        QStringList command;
    } cases[] = {
        {"KDE", {"/usr/bin/systemsettings5", "kcm_networkmanagement"}},
        {"ubuntu:GNOME", {"/usr/bin/gnome-control-center", "network"}},
        {"XFCE", {"/usr/bin/nm-connection-editor"}},
        {"", {"/usr/bin/nm-connection-editor"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::NetworkQt::settingsCommand(c.desktop, find), c.command) << c.desktop;
    // With no program found the command is empty, even for a desktop that is known.
    EXPECT_TRUE(
        platform::NetworkQt::settingsCommand("GNOME", [](const QString&) { return QString(); }).isEmpty());
}

TEST(NetworkQt, WithoutNetworkManagerTheStateIsUnknownNeverOffline) {
    qtApplication();
    platform::NetworkQt network;
    // This machine may or may not run NetworkManager; without it the answer must not be "offline".
    if (QNetworkInformation::instance() == nullptr)
        EXPECT_EQ(network.state(), services::Network::State::unknown);
    else
        SUCCEED() << "NetworkManager answers here";
}

TEST(ScriptRunnerQt, RunsTheTextWithShAndRemovesItsFile) {
    qtApplication();
    XdgFolders folders;
    TemporaryFolder runtime;
    folders.set("XDG_RUNTIME_DIR", runtime.path().string());
    RecordingLog log;
    platform::ScriptRunnerQt runner(log);
    const QString out = QString::fromStdString((runtime / "out").string());
    // The script writes its own path, $0, into the output file; that is how the test learns the
    // name of the temporary script.
    ASSERT_TRUE(runner.runShellScript("printf '%s' \"$0\" > '" + out.toStdString() + "'\n"));
    // The shell creates the file before printf fills it, so existence alone would be too early to
    // read it.
    ASSERT_TRUE(runUntil([&] { return QFile::exists(out) && QFile(out).size() > 0; }, 5000));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString scriptPath = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(scriptPath.startsWith(QString::fromStdString(runtime.path().string()) + "/dorvane-script-"))
        << scriptPath.toStdString();
    EXPECT_TRUE(runUntil([&] { return !QFile::exists(scriptPath); }, 5000)) << "the script's file is removed";
}

class UserIdentityQtTest : public ::testing::Test {
protected:
    // Shuts out the real user's settings: HOME moves into the temporary folders, EMAIL is removed,
    // and GIT_CONFIG_NOSYSTEM keeps git from reading the machine-wide configuration.
    UserIdentityQtTest() {
        qtApplication();
        folders.set("HOME", (folders.root() / "home").string());
        std::filesystem::create_directories(folders.root() / "home");
        saved = qEnvironmentVariableIsSet("EMAIL") ? qgetenv("EMAIL") : QByteArray();
        qunsetenv("EMAIL");
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
    }
    // The environment is shared by the whole process, so EMAIL is put back for later tests; a null
    // saved means that it was not set before.
    ~UserIdentityQtTest() override {
        if (!saved.isNull())
            qputenv("EMAIL", saved);
        qunsetenv("GIT_CONFIG_NOSYSTEM");
    }

    XdgFolders folders;
    QByteArray saved;
    // Constructed before the fixture's constructor body changes the environment, so the tests rely
    // on it reading the sources at each call.
    platform::UserIdentityQt identity;
};

// Adds the sources from weakest to strongest and leaves the earlier ones in place, so each step
// also checks precedence: the KDE profile beats EMAIL, and EMAIL beats git.
TEST_F(UserIdentityQtTest, FindsTheUsersOwnAddressWhereTheDesktopKeepsIt) {
    EXPECT_EQ(identity.ownEmailAddress().status, Status::noCard);

    // Skipped where git is not installed; the steps after it do not depend on it.
    if (!QStandardPaths::findExecutable("git").isEmpty()) {
        XdgFolders::write(folders.root() / "home" / ".gitconfig",
                          "[user]\n\tname = Ada\n\temail = ada@git.example\n");
        const auto own = identity.ownEmailAddress();
        EXPECT_EQ(own.status, Status::found);
        EXPECT_EQ(own.address, "ada@git.example");
        EXPECT_EQ(own.source, "your git configuration");
    }
    qputenv("EMAIL", "ada@env.example");
    EXPECT_EQ(identity.ownEmailAddress().address, "ada@env.example");

    // The Profile key names the section to read: "Default" leads to [PROFILE_Default].
    XdgFolders::write(std::filesystem::path(folders.configHome()) / "emaildefaults",
                      "[Defaults]\nProfile=Default\n\n[PROFILE_Default]\nEmailAddress=ada@kde.example\n");
    EXPECT_EQ(identity.ownEmailAddress().address, "ada@kde.example");

    // With the other two sources deleted, a value that is no address must count as nothing found
    // and not be passed on.
    qputenv("EMAIL", "not an address");
    std::filesystem::remove(std::filesystem::path(folders.configHome()) / "emaildefaults");
    std::filesystem::remove(folders.root() / "home" / ".gitconfig");
    EXPECT_EQ(identity.ownEmailAddress().status, Status::noCard);
}

TEST_F(UserIdentityQtTest, HasAFullNameOrTheLoginName) {
    EXPECT_FALSE(identity.fullUserName().empty());
}

} // namespace
