#pragma once

#include "FakeCredentialStore.h"
#include "FakePreferenceWindow.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RecordingSound.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "preferences/PreferenceWindowController.h"
#include "store/RegisteredDefaults.h"

namespace testing_support {

// Everything the preferences window's controller works through, as fakes, with the settings
// registered as at start-up and two alert sounds to choose from.
struct PreferenceFakes {
    PreferenceFakes() {
        prefs.registerDefaults(store::registeredDefaults());
        sound.addResource("round_pop_click.wav");
        sound.addResource("soft_chime.wav");
    }

    preferences::PreferenceServices services() {
        return {
            prefs,      credentials, dialogs, scheduler, clock,    log,       sound, workspace,
            loginItems, notices,     mail,    sync,      calendar, "Dorvane", "1.4", "https://example.org/"};
    }

    MemoryPreferencesStore prefs;
    FakeCredentialStore credentials;
    ScriptedDialogs dialogs;
    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    RecordingLog log;
    RecordingSound sound;
    RecordingWorkspace workspace;
    FakeLoginItems loginItems;
    RecordingPreferenceNotices notices;
    RecordingMailTests mail;
    FakePreferenceSync sync;
    FakePreferenceCalendar calendar;
};

} // namespace testing_support
