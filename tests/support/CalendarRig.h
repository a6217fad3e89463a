#pragma once

// For tests that link the calendar import: the sources and the import over a queue, in real time, as
// the tests against real servers and services drive them.
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "QuietQueueHost.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "calendar/CalendarImport.h"
#include "calendar/CalendarSources.h"
#include "store/ReminderQueue.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testing_support {

struct CalendarRig {
    CalendarRig() { prefs.set("importEventsFromCalendar", true); }

    // The import shows dates in Berlin; the sources read floating times in zone ("": the system's).
    // tickSeconds stands for the sources' minute.
    void makeStore(calendar::CalendarSources::PasswordLookup passwords, std::string zone = "",
                   double tickSeconds = 60.0) {
        sources = std::make_unique<calendar::CalendarSources>(loop, log, prefs, std::move(passwords),
                                                              std::move(zone), tickSeconds);
        import = std::make_unique<calendar::CalendarImport>(
            calendar::CalendarImportServices{loop, loop, log, dialogs, prefs, *sources, {
                                                 "Europe/Berlin",
                                                 "en_US"
                                             }});
        import->bind(queue, host);
    }

    // Imports as the preferences' button does; the summary.
    std::string importNow(double timeoutSeconds = 60) {
        std::string summary;
        import->importNow([&](const std::string& s) { summary = s;
    });
    EXPECT_TRUE(loop.runUntil([&] { return !summary.empty(); }, timeoutSeconds));
    return summary;
}

LoopScheduler loop;
RecordingLog log;
ScriptedDialogs dialogs;
MemoryPreferencesStore prefs;
store::ReminderQueue queue;
QuietQueueHost host;
std::unique_ptr<calendar::CalendarSources> sources;
std::unique_ptr<calendar::CalendarImport> import;
}; // namespace testing_support

} // namespace testing_support
