#include "FakeCredentialStore.h"
#include "FakePower.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "alerts/AlertWindows.h"
#include "app/AppController.h"
#include "app/AppFeatures.h"
#include "mail/Notifier.h"
#include "scheduling/StatusMenu.h"
#include "sync/SyncNotices.h"

#include <benchmark/benchmark.h>

namespace {

// One whole tick over a queue with nothing due, every display option on.
void BM_Tick(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    testing_support::ManualClock clock(plist::Date{700000000.0});
    testing_support::ManualScheduler scheduler(clock);
    testing_support::RecordingLog log;
    testing_support::ScriptedDialogs dialogs;
    testing_support::MemoryPreferencesStore prefs;
    testing_support::FakeCredentialStore credentials;
    testing_support::FakePower power;
    testing_support::RecordingWorkspace workspace;
    alerts::NullAlertWindows alerts;
    mail::NullNotifier mail;
    cloudsync::NullSyncNotices sync;
    scheduling::NullStatusMenu menu;
    app::NullPreferencesWindow prefsWindow;
    app::NullCalendarSide calendar;
    app::NullApplication application;
    app::NullReminderEditing editor;

    plist::Array due, text, offsets;
    for (std::size_t i = 0; i < n; ++i) {
        due.emplace_back(plist::Date{800000000.0 + static_cast<double>(i) * 60});
        text.emplace_back("Reminder number " + std::to_string(i));
        offsets.emplace_back(plist::Array{0, 0, 15});
    }
    prefs.set("reminderQueue", due);
    prefs.set("reminderDescriptions", text);
    prefs.set("reminderOffsets", offsets);
    for (const char* key :
         {"showItemIndex", "showRichText", "truncateReminders", "useCountdown", "useAbsolute"})
        prefs.set(key, true);

    app::AppController app(app::AppServices{clock,
                                            scheduler,
                                            log,
                                            dialogs,
                                            prefs,
                                            credentials,
                                            power,
                                            workspace,
                                            alerts,
                                            mail,
                                            sync,
                                            menu,
                                            prefsWindow,
                                            calendar,
                                            application,
                                            editor,
                                            {"Europe/Berlin", "en_US"}});
    app.init();
    for (auto _ : state) {
        clock.advance(1);
        app.updateMenu();
    }
    if (!log.lines.empty())
        state.SkipWithError(log.lines.front().c_str());
}

} // namespace

BENCHMARK(BM_Tick)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
