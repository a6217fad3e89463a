// The sort that runs at every clock tick: a badly disordered queue (every entry out of place) and the
// normal case of a queue that is already in order.
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "store/QueueHost.h"
#include "store/QueueSort.h"
#include "store/ReminderQueue.h"

#include <benchmark/benchmark.h>

namespace {

struct QuietHost : store::QueueHost {
    void hideAllAlerts() override {}
    void showAllAlerts() override {}
    void bringToFront() override {}
    void saveDefaults() override {}
    void setDataModificationDate() override {}
};

struct NoDialogs : services::Dialogs {
    services::Button ask(const services::Question&) override { return services::Button::Alternate; }
    void beep() override {}
    std::optional<std::string> choosePathToSave(const services::SavePanel&) override { return std::nullopt; }
    std::optional<std::string> choosePathToOpen(const services::OpenPanel&) override { return std::nullopt; }
};

struct NoLog : services::Log {
    void line(std::string_view) override {}
};

struct FixedClock : services::Clock {
    // The same instant queueOf counts from, so no generated entry is due before now.
    plist::Date now() const override { return plist::Date{700000000.0}; }
};

struct NoPrefs : services::PreferencesStore {
    void registerDefaults(const plist::Dictionary&) override {}
    const plist::Value* find(std::string_view) const override { return nullptr; }
    void set(std::string_view, plist::Value) override {}
    void remove(std::string_view) override {}
    bool flush() override { return true; }
};

struct Rig {
    store::ReminderQueue queue;
    QuietHost host;
    NoDialogs dialogs;
    NoLog log;
    FixedClock clock;
    NoPrefs prefs;
    // Members are built in declaration order, so ctx must follow the services it is given and come
    // before sorter.
    store::StoreContext ctx{queue, host, dialogs, log, clock, prefs};
    store::QueueSorter sorter{ctx};
};

store::ReminderQueue queueOf(std::int64_t n, bool reversed) {
    store::ReminderQueue queue;
    for (std::int64_t i = 0; i < n; ++i) {
        store::ReminderEntry e = store::newReminderEntry(plist::Date{700000000.0});
        // With n = 10000, reversed steps run from 10000 down to 1 and ordered ones from 0 up to
        // 9999; a minute apart, no two due dates tie.
        const double step = static_cast<double>(reversed ? n - i : i);
        e.dueDate = plist::Date{700000000.0 + 60.0 * step};
        e.description = "Reminder number " + std::to_string(i);
        e.rtf = plist::Data(64, 0x2A);
        queue.append(e);
    }
    return queue;
}

void BM_SortReversed(benchmark::State& state) {
    const store::ReminderQueue disordered = queueOf(state.range(0), true);
    Rig rig;
    for (auto _ : state) {
        // Each pass needs a fresh disordered copy, or later passes would time an ordered queue;
        // the pause leaves the copying out of the result.
        state.PauseTiming();
        rig.queue = disordered;
        state.ResumeTiming();
        rig.sorter.doSortByDate();
        benchmark::DoNotOptimize(rig.queue.reminderQueue[0]);
    }
}

void BM_SortSorted(benchmark::State& state) {
    Rig rig;
    // Filled once, before timing: sorting an ordered queue leaves it ordered, so no pass needs a
    // reset.
    rig.queue = queueOf(state.range(0), false);
    for (auto _ : state) {
        rig.sorter.doSortByDate();
        benchmark::DoNotOptimize(rig.queue.reminderQueue[0]);
    }
}

} // namespace

BENCHMARK(BM_SortReversed)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SortSorted)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
