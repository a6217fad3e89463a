// Main-thread time of one save of a large queue (one array changed, as a tick after an edit saves):
// written in place, as the settings file was, against handed to the worker.
#include "LoopScheduler.h"
#include "RecordingLog.h"
#include "TemporaryFolder.h"
#include "store/PreferencesFile.h"
#include "tasks/TaskRunner.h"

#include <benchmark/benchmark.h>

namespace {

// n reminders with 2 KB of rich text each: 10,000 make a settings file of about 20 MB.
plist::Dictionary largeQueue(std::size_t n) {
    plist::Array due, text, rtfs;
    for (std::size_t i = 0; i < n; ++i) {
        due.emplace_back(plist::Date{800000000.0 + static_cast<double>(i) * 60});
        text.emplace_back("Reminder number " + std::to_string(i));
        rtfs.emplace_back(plist::Data(2048, static_cast<std::uint8_t>(i)));
    }
    return {{"reminderQueue", due}, {"reminderDescriptions", text}, {"reminderRTFs", rtfs}};
}

void fill(store::PreferencesFile& prefs, const plist::Dictionary& values) {
    for (const auto& [key, value] : values)
        prefs.set(key, value);
}

// One array changed: the caller's copy of it is part of the save in both forms.
void changeOne(store::PreferencesFile& prefs, const plist::Dictionary& values, std::int64_t round) {
    plist::Array due = values.at("reminderQueue").asArray();
    due.front() = plist::Date{700000000.0 + static_cast<double>(round)};
    prefs.set("reminderQueue", std::move(due));
}

void BM_SaveOnMainThread(benchmark::State& state) {
    testing_support::TemporaryFolder home;
    testing_support::RecordingLog log;
    const plist::Dictionary values = largeQueue(static_cast<std::size_t>(state.range(0)));
    store::PreferencesFile prefs(home / "preferences.plist", log);
    fill(prefs, values);
    std::int64_t round = 0;
    for (auto _ : state) {
        changeOne(prefs, values, ++round);
        if (!prefs.flush())
            state.SkipWithError("not saved");
    }
}

void BM_SaveHandedToWorker(benchmark::State& state) {
    testing_support::TemporaryFolder home;
    testing_support::RecordingLog log;
    testing_support::LoopScheduler scheduler;
    tasks::TaskRunner runner{scheduler, log};
    const plist::Dictionary values = largeQueue(static_cast<std::size_t>(state.range(0)));
    store::PreferencesFile prefs(home / "preferences.plist", log);
    prefs.writeInBackground(runner);
    fill(prefs, values);
    std::int64_t round = 0;
    for (auto _ : state) {
        changeOne(prefs, values, ++round);
        prefs.flush();
        state.PauseTiming(); // the disk's part runs on the runner; each round starts with it idle
        prefs.waitForSaves();
        scheduler.runUntil([] { return true; }, 0);
        state.ResumeTiming();
    }
    if (!prefs.saving())
        state.SkipWithError("not saved");
}

// What the earlier save also did on the main thread before writing: copy every stored value.
void BM_CopyOfAllSettings(benchmark::State& state) {
    const plist::Dictionary values = largeQueue(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        plist::Value copy(values);
        benchmark::DoNotOptimize(copy);
    }
}

} // namespace

BENCHMARK(BM_SaveOnMainThread)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveHandedToWorker)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyOfAllSettings)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
