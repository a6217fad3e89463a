/*
 * Opens the About box and the help window and reads their contents through child widgets found by
 * object name, so renaming a widget breaks these tests. The About box hands its Help button to a
 * callback and hides itself, while the help window is a single shared instance. Both can be saved
 * as screenshots when an environment variable names a folder.
 */
#include "platform/qt/windows/AboutDialogQt.h"

#include "QtTestApplication.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Skips its tests unless the shared application is a QApplication, since Qt can't make widgets
// with a lesser one.
class AboutDialogQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qobject_cast<QApplication*>(&testing_support::qtApplication()))
            GTEST_SKIP() << "needs a widget application";
    }
    // Does nothing while the variable is unset or empty. The result of saving is ignored, so a bad
    // folder doesn't fail a test.
    static void screenshot(QWidget& widget, const char* name) {
        if (const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOT_DIR"); !folder.isEmpty())
            widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name));
    }
};

TEST_F(AboutDialogQtTest, ShowsIconVersionLicenceHomePageAndTheLibraries) {
    int helpShown = 0;
    platform::AboutDialogQt about(QStringLiteral("1.4.2"), QStringLiteral("https://example.org/dorvane/"),
                                  [&] { ++helpShown; });
    about.show();
    const auto* icon = about.findChild<QLabel*>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Dorvane 1.4.2"));
    const QString text = about.findChild<QLabel*>(QStringLiteral("about"))->text();
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"https://example.org/dorvane/\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Proprietary software")));
    EXPECT_TRUE(text.contains(QStringLiteral("/usr/share/doc/dorvane/copyright")));
    const QString libraries = about.findChild<QLabel*>(QStringLiteral("libraries"))->text();
    // qVersion gives the version of the Qt library in use at run time, so the expected text
    // follows the installed library.
    EXPECT_TRUE(libraries.contains(QStringLiteral("Qt %1").arg(QLatin1String(qVersion()))));
    for (const char* name : {"ICU ", "libcurl", "libical", "libplist", "QtKeychain", "OpenSSL"})
        EXPECT_TRUE(libraries.contains(QLatin1String(name))) << name;
    // Taken before the click below, which hides the box.
    screenshot(about, "about.png");

    about.helpButton()->click();
    EXPECT_EQ(helpShown, 1);
    EXPECT_FALSE(about.isVisible()) << "the guide takes the About box's place";
}

TEST_F(AboutDialogQtTest, TheHelpWindowShowsTheBuiltInGuideOnceHoweverOftenAskedFor) {
    platform::HelpWindowQt& first = platform::HelpWindowQt::shown();
    platform::HelpWindowQt& again = platform::HelpWindowQt::shown();
    // Comparing addresses shows that asking again gives the same window, not a second one with
    // equal text.
    EXPECT_EQ(&first, &again);
    auto* text = first.findChild<QTextBrowser*>(QStringLiteral("helpText"));
    ASSERT_NE(text, nullptr);
    const QString guide = text->toPlainText();
    EXPECT_TRUE(guide.startsWith(QStringLiteral("Dorvane Help"))) << guide.left(80).toStdString();
    EXPECT_TRUE(guide.contains(QStringLiteral("Ctrl+B"))) << "the editor's keys are told";
    EXPECT_TRUE(guide.contains(QStringLiteral("man dorvane")));
    screenshot(first, "help.png");
    first.close();
}

} // namespace
