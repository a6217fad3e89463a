#include "AppHarness.h"
#include "RecordingStatusMenu.h"
#include "TemporaryFolder.h"
#include "app/AppController.h"
#include "dates/CalendarDate.h"
#include "plist/XmlPlist.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

// The settings the controller keeps at hand, and the tray icon, follow an import at once.
TEST(MacImportApp, TheControllerTakesTheImportedSettingsAtOnce) {
    testing_support::AppHarness harness(
        dates::CalendarDate::dateWithYear(2026, 12, 20, 10, 0, 0, kBerlin.timeZoneId).date(), kBerlin);
    testing_support::RecordingStatusMenu menu;
    struct Window : app::NullPreferencesWindow {
        void settingsReplaced() override { ++refills; }
        int refills = 0;
    } window;
    app::AppController controller(harness.appServices({.menu = &menu, .prefsWindow = &window}));
    controller.init();
    ASSERT_FALSE(controller.showItemIndex());

    testing_support::TemporaryFolder folder;
    const plist::Dictionary file{
        {"reminderQueue", plist::Array{}}, {"dataVersion", "2.4"}, {"showItemIndex", true},
        {"showRichText", false},           {"sortType", 4},        {"clockoption", 3}};
    std::ofstream(folder / "mac.plist") << plist::writeXmlPropertyList(file);
    harness.dialogs.answerNext(services::Button::Default); // Import
    menu.steps.clear();
    controller.importMacPreferences((folder / "mac.plist").string());

    EXPECT_TRUE(controller.showItemIndex());
    EXPECT_FALSE(controller.showRichText());
    EXPECT_EQ(controller.sorter().sortType, 4);
    EXPECT_NE(std::find(menu.steps.begin(), menu.steps.end(), "item 3"), menu.steps.end());
    EXPECT_EQ(harness.prefs.written.at("clockoption"), plist::Value(3));
    // The preferences window shows the imported settings, so its next save does not put the old back.
    EXPECT_EQ(window.refills, 1);
}

} // namespace
