// The calendar import's costs: reading and expanding a large calendar (on the worker), and applying an
// import to a full queue (on the main thread).
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "calendar/CalendarImport.h"
#include "calendar/IcalEvents.h"
#include "store/QueueHost.h"
#include "store/ReminderQueue.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Dates are counted in seconds from the start of 2001, and each window and due date below is laid
// out from this one, so no result depends on the day the benchmark runs.
constexpr double kNow = 739101600.0; // 2024-06-03 10:00 UTC

// 10,000 events: most single, one in ten repeating every week with an exception.
std::string bigCalendar() {
    std::string t = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane bench//EN\r\n";
    char line[512];
    for (int i = 0; i < 10000; ++i) {
        // Days stop at 28 so that every month has them, and the month moves on after each 28
        // events. Event 30 gets day 1 + 30 % 28 = 3 and month 1 + 30 / 28 = 2: 3 February.
        const int day = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        // Repeating events have i % 10 == 0 and so start at 08:00, the hour their EXDATE names.
        // Event 0 starts on 1 January and loses its first occurrence; event 10 starts on 11
        // January, so the exception matches none of its occurrences. The RRULE has no end, so only
        // the window asked for bounds the expansion.
        std::snprintf(line, sizeof line,
                      "BEGIN:VEVENT\r\nUID:event-%d@bench\r\nDTSTAMP:20240101T000000Z\r\n"
                      "DTSTART;TZID=Europe/Berlin:2024%02d%02dT%02d0000\r\nSUMMARY:Event %d\r\n"
                      "DESCRIPTION:Notes for event %d\r\n%sEND:VEVENT\r\n",
                      i, month, day, 8 + i % 10, i, i,
                      i % 10 == 0 ? "RRULE:FREQ=WEEKLY\r\nEXDATE;TZID=Europe/Berlin:20240101T080000\r\n"
                                  : "");
        t += line;
    }
    return t + "END:VCALENDAR\r\n";
}

void BM_ParseAndExpand10000Events(benchmark::State& state) {
    const std::string text = bigCalendar();
    std::size_t found = 0;
    for (auto _ : state) {
        // The window is the week after kNow: single events of other months fall outside it, while
        // weekly ones begun earlier have to be carried forward into it.
        auto r = calendar::icalEventsBetween(text, plist::Date{kNow}, plist::Date{kNow + 7 * 86400.0}, "c",
                                             "Europe/Berlin");
        found = r.events.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["events"] = static_cast<double>(found);
}
BENCHMARK(BM_ParseAndExpand10000Events)->Unit(benchmark::kMillisecond);

// Answers the import's calls to its host with nothing, so no alert, window or save adds to the
// measured time.
struct Host : store::QueueHost {
    void hideAllAlerts() override {}
    void showAllAlerts() override {}
    void bringToFront() override {}
    void saveDefaults() override {}
    void setDataModificationDate() override {}
};

class Store : public services::CalendarStore {
public:
    std::vector<services::CalendarInfo> calendars() const override { return {{"c", "Bench", "bench"}}; }
    // Calls done before it returns, with no thread or scheduler in between. The range and the flag
    // are ignored: a copy of the whole list is handed over, and events stays filled for the next
    // fetch.
    void fetchEvents(plist::Date, plist::Date, bool,
                     std::function<void(std::vector<services::SourceEvents>)> done) override {
        done({{"bench", "Bench", events, true, {}, 0}});
    }
    // Dropped, since the benchmarks fill the list before the import starts and have no later
    // change to report.
    void setChangeHandler(std::function<void()>) override {}
    std::vector<services::CalendarEvent> events;
};

// 500 new events into a queue of 1,000 entries, 500 of them imported earlier from other events.
void BM_Import500IntoQueueOf1000(benchmark::State& state) {
    testing_support::ManualClock clock(plist::Date{kNow});
    testing_support::ManualScheduler scheduler(clock);
    testing_support::RecordingLog log;
    testing_support::ScriptedDialogs dialogs;
    testing_support::MemoryPreferencesStore prefs;
    prefs.set("calendarAccessGranted", true);
    Store store;
    for (int i = 0; i < 500; ++i)
        store.events.push_back({"Event " + std::to_string(i), "notes", plist::Date{kNow + 60.0 * (i + 1)},
                                plist::Date{kNow - 86400}, "uid-" + std::to_string(i), "c"});
    store::ReminderQueue base;
    // Entries lie an hour apart and the events a minute apart over the first 500 minutes, so the
    // new ones fall among the first entries instead of all going to the end.
    for (int i = 0; i < 1000; ++i) {
        store::ReminderEntry e = store::newReminderEntry(plist::Date{kNow});
        e.dueDate = plist::Date{kNow + 3600.0 * i};
        e.description = "Reminder " + std::to_string(i);
        // Only odd entries carry an imported identifier. These begin with "old-" and the store's
        // begin with "uid-", so no event matches an entry.
        if (i % 2)
            e.importedUID =
                "old-" + std::to_string(i) + "-2024-01-01 00:00:00 +0000-2024-06-04 10:00:00 +0000-Old";
        base.append(e);
    }
    Host host;
    for (auto _ : state) {
        state.PauseTiming();
        // Applying changes the queue, so each round starts from a fresh copy; on a used one the
        // second round would find the events already there. The copy, the import and its start are
        // made with the timer paused.
        store::ReminderQueue queue = base;
        calendar::CalendarImport import(
            {clock, scheduler, log, dialogs, prefs, store, {"Europe/Berlin", "en_US"}});
        import.bind(queue, host);
        import.start();
        log.lines.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(import.applyEventList());
    }
}
BENCHMARK(BM_Import500IntoQueueOf1000)->Unit(benchmark::kMillisecond);

// What a source's answer costs the main thread at the cap: 2,000 events merged into a queue that holds
// them already (every one an update) beside 2,000 entries of the user's, with the check for events gone.
void BM_MergeASourceAtTheCap(benchmark::State& state) {
    testing_support::ManualClock clock(plist::Date{kNow});
    testing_support::ManualScheduler scheduler(clock);
    testing_support::RecordingLog log;
    testing_support::ScriptedDialogs dialogs;
    testing_support::MemoryPreferencesStore prefs;
    prefs.set("calendarAccessGranted", true);
    Store store;
    for (int i = 0; i < 2000; ++i) {
        services::CalendarEvent e{"Event " + std::to_string(i),       "notes",
                                  plist::Date{kNow + 60.0 * (i + 1)}, plist::Date{kNow - 86400},
                                  "uid-" + std::to_string(i),         "c"};
        e.sourceIdentifier = "bench";
        store.events.push_back(e);
    }
    store::ReminderQueue queue;
    for (int i = 0; i < 2000; ++i) {
        store::ReminderEntry e = store::newReminderEntry(plist::Date{kNow});
        e.dueDate = plist::Date{kNow + 3600.0 * i};
        e.description = "Reminder " + std::to_string(i);
        queue.append(e);
    }
    Host host;
    // One import and one queue serve all rounds here, because the state left by the first apply is
    // what the later ones have to work against.
    calendar::CalendarImport import(
        {clock, scheduler, log, dialogs, prefs, store, {"Europe/Berlin", "en_US"}});
    import.bind(queue, host);
    import.start();
    import.applyEventList(); // imported once; every later run updates
    for (auto _ : state) {
        log.lines.clear();
        benchmark::DoNotOptimize(import.applyEventList());
    }
    // 2,000 entries and 2,000 events held once each make 4,000; a larger figure would mean that
    // updates were appended as new entries.
    state.counters["queue"] = static_cast<double>(queue.size());
}
BENCHMARK(BM_MergeASourceAtTheCap)->Unit(benchmark::kMillisecond);

// A generated feed of 70,000 events in the week, read on a source's own thread (one event at a time).
void BM_Parse70000EventFeed(benchmark::State& state) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane bench//EN\r\n";
    char line[256];
    for (int i = 0; i < 70000; ++i) {
        // One event for each second of 4 June from midnight UTC. The last, i = 69999, falls at
        // 19:26:39, so the hours do not wrap and all events lie inside the window of 2 to 10 June.
        std::snprintf(
            line, sizeof line,
            "BEGIN:VEVENT\r\nUID:gen-%d\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240604T%02d%02d%02dZ\r\n"
            "SUMMARY:Generated %d\r\nEND:VEVENT\r\n",
            i, (i / 3600) % 24, (i / 60) % 60, i % 60, i);
        text += line;
    }
    text += "END:VCALENDAR\r\n";
    std::size_t found = 0;
    for (auto _ : state) {
        auto r = calendar::icalEventsBetween(text, plist::Date{kNow - 86400}, plist::Date{kNow + 7 * 86400.0},
                                             "c", "Europe/Berlin");
        found = r.events.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["events"] = static_cast<double>(found);
    state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
}
BENCHMARK(BM_Parse70000EventFeed)->Unit(benchmark::kMillisecond);

// A 50 MB feed of ten years of events, as a long-lived shared calendar grows; run alone to read its
// peak memory ("--benchmark_filter=50MB" under /usr/bin/time -v): the text and one event at a time.
void BM_Parse50MBFeedOfTenYears(benchmark::State& state) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane bench//EN\r\n";
    char line[512];
    for (int i = 0; text.size() < (50u << 20); ++i) {
        // The dates repeat after 10 years * 12 months * 28 days = 3,360 events. Those of 2024 have
        // i % 10 == 9 and start at 17:00 in Berlin, 15:00 UTC, so the window from 2 June 10:00 to
        // 18 June 10:00 UTC holds the starts of 16 in every 3,360. The backslash before the comma
        // is iCalendar's escape for it.
        std::snprintf(line, sizeof line,
                      "BEGIN:VEVENT\r\nUID:year-%d@bench\r\nDTSTAMP:20240101T000000Z\r\n"
                      "DTSTART;TZID=Europe/Berlin:%04d%02d%02dT%02d0000\r\nSUMMARY:Event %d\r\n"
                      "DESCRIPTION:Notes for event %d\\, with a little more text to read\r\nEND:VEVENT\r\n",
                      i, 2015 + i % 10, 1 + (i / 10) % 12, 1 + (i / 120) % 28, 8 + i % 10, i, i);
        text += line;
    }
    text += "END:VCALENDAR\r\n";
    std::size_t found = 0;
    for (auto _ : state) {
        auto r = calendar::icalEventsBetween(text, plist::Date{kNow - 86400},
                                             plist::Date{kNow + 15 * 86400.0}, "c", "Europe/Berlin");
        found = r.events.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["events"] = static_cast<double>(found);
    state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
}
BENCHMARK(BM_Parse50MBFeedOfTenYears)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
