/*
 * Checks that turning the login item on writes a desktop entry which starts the given program with
 * --autostart, and that turning it off removes the entry. Each test points LoginItemsQt at a
 * folder inside a temporary one, so the user's own autostart folder is not touched. What was
 * written is read back through platform::desktop, which covers the quoting in both directions.
 * setLoginItem returns an optional error text, so an empty result, checked with EXPECT_FALSE,
 * means success.
 */
#include "platform/qt/system/LoginItemsQt.h"

#include "QtTestApplication.h"
#include "TemporaryFolder.h"
#include "platform/qt/system/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::LoginItemsQt;

// Neither "config" nor "autostart" exists in a fresh temporary folder, so switching the item on
// has to create both.
QString folderIn(const testing_support::TemporaryFolder& temp) {
    return QString::fromStdString((temp.path() / "config" / "autostart").string());
}

TEST(LoginItemsQt, TheEntryStartsThisProgramAtLoginAndGoesAgain) {
    testing_support::qtApplication();
    testing_support::TemporaryFolder temp;
    LoginItemsQt items(folderIn(temp), QStringLiteral("/opt/dorvane/bin/dorvane"));
    EXPECT_FALSE(items.isLoginItem());
    EXPECT_FALSE(items.setLoginItem(true));
    EXPECT_TRUE(items.isLoginItem());

    const auto entry = platform::desktop::readEntry(items.entryPath());
    ASSERT_TRUE(entry);
    EXPECT_EQ(platform::desktop::commandLine(entry->exec),
              (QStringList{QStringLiteral("/opt/dorvane/bin/dorvane"), QStringLiteral("--autostart")}));
    // The raw text is checked as well, because the parsed entry is used here only for its command
    // line.
    QFile file(items.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* line : {"Type=Application\n", "Name=Dorvane\n", "X-GNOME-Autostart-enabled=true\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;

    EXPECT_FALSE(items.setLoginItem(false));
    EXPECT_FALSE(items.isLoginItem());
    EXPECT_FALSE(items.setLoginItem(false)); // already gone: nothing to do
}

TEST(LoginItemsQt, AnOddProgramPathSurvivesTheEntrysQuoting) {
    testing_support::qtApplication();
    // Between them the paths hold spaces, a dollar sign, a double quote, a backtick, a backslash,
    // an apostrophe and a semicolon. Each must come back from the parsed command line as a single
    // unchanged argument.
    for (const QString& program :
         {QStringLiteral("/home/a b/My Apps/dorvane"), QStringLiteral("/tmp/$HOME/d\"q`/x\\y"),
          QStringLiteral("/tmp/it's;here/dorvane")}) {
        SCOPED_TRACE(program.toStdString());
        testing_support::TemporaryFolder temp;
        LoginItemsQt items(folderIn(temp), program);
        ASSERT_FALSE(items.setLoginItem(true));
        const auto entry = platform::desktop::readEntry(items.entryPath());
        ASSERT_TRUE(entry);
        EXPECT_EQ(platform::desktop::commandLine(entry->exec),
                  (QStringList{program, QStringLiteral("--autostart")}));
    }
    // A percent sign would start a field code.
    EXPECT_EQ(LoginItemsQt::execArgument(QStringLiteral("/opt/100%/dorvane")),
              QStringLiteral("/opt/100%%/dorvane"));
    // An entry holds one key per line, so a path with a line break cannot be written and no text
    // is returned.
    EXPECT_FALSE(LoginItemsQt::entryText(QStringLiteral("/tmp/line\nbreak")));
}

TEST(LoginItemsQt, AFolderThatCannotBeMadeIsToldInWords) {
    testing_support::qtApplication();
    testing_support::TemporaryFolder temp;
    // A file where the folder should be: no folder can be made there, whoever runs the test.
    std::filesystem::create_directories(temp.path() / "config");
    QFile blocker(folderIn(temp));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LoginItemsQt items(folderIn(temp), QStringLiteral("/usr/bin/dorvane"));
    const auto failure = items.setLoginItem(true);
    ASSERT_TRUE(failure);
    // The message has to mention the folder, so that the user can tell what is in the way.
    EXPECT_NE(failure->find("autostart"), std::string::npos) << *failure;
    EXPECT_FALSE(items.isLoginItem());
}

} // namespace
