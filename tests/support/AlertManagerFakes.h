#pragma once

#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RecordingSound.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "alerts/AlertManager.h"

namespace testing_support {

// Everything an AlertManager needs but its views, as fakes; for tests that link the alerts library.
struct AlertManagerFakes {
    alerts::AlertServices services(alerts::AlertViewFactory& views,
                                   dates::Locality locality = {"America/New_York", "en_US"}) {
        return {scheduler, dialogs, log, workspace, prefs, sound, views, std::move(locality)};
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    ScriptedDialogs dialogs;
    RecordingLog log;
    RecordingWorkspace workspace;
    MemoryPreferencesStore prefs;
    RecordingSound sound;
};

} // namespace testing_support
