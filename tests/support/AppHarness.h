#pragma once

#include "FakeCredentialStore.h"
#include "FakePower.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "alerts/AlertWindows.h"
#include "app/AppFeatures.h"
#include "app/AppServices.h"
#include "dates/Locality.h"
#include "mail/Notifier.h"
#include "scheduling/StatusMenu.h"
#include "sync/SyncNotices.h"

namespace testing_support {

// The parts of the application a test or benchmark brings itself; a part left null is one that does
// nothing.
struct AppParts {
    alerts::AlertWindows* alerts = nullptr;
    mail::Notifier* mail = nullptr;
    cloudsync::SyncNotices* sync = nullptr;
    scheduling::StatusMenu* menu = nullptr;
    app::PreferencesWindow* prefsWindow = nullptr;
    app::ReminderEditing* editor = nullptr;
};

// Everything else AppController runs on, in virtual time with stored settings in memory. The services
// refer to the harness and the parts brought: make the controller after both, so it goes first.
struct AppHarness {
    AppHarness(plist::Date start, dates::Locality zone) : clock(start), scheduler(clock), locality(zone) {}

    app::AppServices appServices(const AppParts& parts = {}) {
        return app::AppServices{clock,
                                scheduler,
                                log,
                                dialogs,
                                prefs,
                                credentials,
                                power,
                                workspace,
                                parts.alerts ? *parts.alerts : nullAlerts,
                                parts.mail ? *parts.mail : nullMail,
                                parts.sync ? *parts.sync : nullSync,
                                parts.menu ? *parts.menu : nullMenu,
                                parts.prefsWindow ? *parts.prefsWindow : nullPrefsWindow,
                                calendar,
                                application,
                                parts.editor ? *parts.editor : nullEditor,
                                locality};
    }

    ManualClock clock;
    ManualScheduler scheduler;
    RecordingLog log;
    ScriptedDialogs dialogs;
    MemoryPreferencesStore prefs;
    FakeCredentialStore credentials;
    FakePower power;
    RecordingWorkspace workspace;
    app::NullCalendarSide calendar;
    app::NullApplication application;
    dates::Locality locality;

    alerts::NullAlertWindows nullAlerts;
    mail::NullNotifier nullMail;
    cloudsync::NullSyncNotices nullSync;
    scheduling::NullStatusMenu nullMenu;
    app::NullPreferencesWindow nullPrefsWindow;
    app::NullReminderEditing nullEditor;
};

} // namespace testing_support
