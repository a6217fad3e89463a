// The application's side of the sync states: each goes to the preferences window's picture and to the
// tray, and the sync's questions bring the preferences window up first.

#include "app/SyncDelegate.h"

#include "AppHarness.h"
#include "FakeCloudStore.h"
#include "RecordingStatusMenu.h"
#include "TemporaryFolder.h"
#include "app/AppController.h"
#include "app/UserNotices.h"
#include "sync/SyncController.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// Keeps the states in the order they arrive and counts the showings; other window calls are left
// to the base.
struct RecordingWindow : app::NullPreferencesWindow {
    void showTheWindow() override { ++showings; }
    void iCloudStateChanged(const std::string& state) override { states.push_back(state); }
    int showings = 0;
    std::vector<std::string> states;
};

TEST(SyncDelegate, StatesReachTheWindowAndTheTrayAndQuestionsShowTheWindow) {
    AppHarness h{plist::Date{700000000.0}, {"Europe/Berlin", "en_US"}};
    RecordingStatusMenu menu;
    RecordingWindow window;
    // Controller and delegate are given the same window and menu, so what either does is recorded
    // in one place.
    app::AppController controller(h.appServices({.menu = &menu, .prefsWindow = &window}));
    controller.init();
    TemporaryFolder kept;
    FakeStoreChoice stores;
    cloudsync::SyncController sync({h.clock, h.scheduler, h.log, h.dialogs, h.prefs, stores}, {kept.path()});
    app::UserNotices notices(h.dialogs, h.log);
    app::SyncDelegate delegate(controller, sync, window, menu, notices, h.log);
    // Start-up may already have recorded steps. They are dropped, because the comparison below
    // expects exactly the three from the sync.
    menu.steps.clear();

    for (const char* state : {"yellow_upload", "green", "none"})
        delegate.stateChanged(state);
    EXPECT_EQ(window.states, (std::vector<std::string>{"yellow_upload", "green", "none"}));
    EXPECT_EQ(menu.steps, (std::vector<std::string>{"sync yellow_upload", "sync green", "sync none"}));
    EXPECT_EQ(delegate.state(), "none");

    // Asking for the parent window is what brings it up. A total of one also shows that the three
    // state changes before it did not.
    EXPECT_TRUE(delegate.alertWindowParent());
    EXPECT_EQ(window.showings, 1);
}

} // namespace
