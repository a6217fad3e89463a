/*
 * Stores n reminders and the display options in the harness's preferences, starts an application
 * controller on them, and times updateMenu while the harness's clock moves on one second per pass.
 */
#include "AppHarness.h"
#include "app/AppController.h"

#include <benchmark/benchmark.h>

namespace {

// One whole tick over a queue with nothing due, every display option on.
void BM_Tick(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    testing_support::AppHarness h(plist::Date{700000000.0}, {"Europe/Berlin", "en_US"});

    plist::Array due, text, offsets;
    for (std::size_t i = 0; i < n; ++i) {
        // The first due date is 100,000,000 seconds after the clock's start, so at one second per
        // pass no realistic run reaches it.
        due.emplace_back(plist::Date{800000000.0 + static_cast<double>(i) * 60});
        text.emplace_back("Reminder number " + std::to_string(i));
        offsets.emplace_back(plist::Array{0, 0, 15});
    }
    h.prefs.set("reminderQueue", due);
    h.prefs.set("reminderDescriptions", text);
    h.prefs.set("reminderOffsets", offsets);
    for (const char* key :
         {"showItemIndex", "showRichText", "truncateReminders", "useCountdown", "useAbsolute"})
        h.prefs.set(key, true);

    app::AppController app(h.appServices());
    app.init();
    for (auto _ : state) {
        h.clock.advance(1);
        app.updateMenu();
    }
    // Any logged line turns the result into an error, so a tick that went wrong is not reported as
    // a valid time.
    if (!h.log.lines.empty())
        state.SkipWithError(h.log.lines.front().c_str());
}

} // namespace

BENCHMARK(BM_Tick)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
