/*
 * Supplies a set of fake editor services, from which a derived fixture builds a controller through
 * context() and whose members it then reads to see what that controller did.
 */
#pragma once

#include "FakeEditorWindows.h"
#include "ManualClock.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "dates/CalendarDate.h"
#include "editor/EditorContext.h"
#include "store/RegisteredDefaults.h"

#include <gtest/gtest.h>

namespace editor_test {

inline const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

// Takes the fields as Berlin wall time, so 10:00 on 4 March 2024 is 09:00 UTC.
inline plist::Date at(int year, int month, int day, int hour, int minute, int second = 0) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, kBerlin.timeZoneId)
        .date();
}

// The editor's services with the registered settings, a Berlin clock at 2024-03-04 10:00 and scripted
// windows and panels.
class EditorTest : public ::testing::Test {
protected:
    EditorTest() : clock(at(2024, 3, 4, 10, 0)) { prefs.registerDefaults(store::registeredDefaults()); }

    // The callback captures this to count calls in frontCalls, so a context and whatever keeps its
    // callback must not outlive the fixture.
    editor::EditorContext context() {
        return editor::EditorContext{clock, prefs, dialogs, log, windows, [this] { ++frontCalls; }, kBerlin};
    }

    testing_support::ManualClock clock;
    testing_support::MemoryPreferencesStore prefs;
    testing_support::ScriptedDialogs dialogs;
    testing_support::RecordingLog log;
    testing_support::FakeEditorWindows windows;
    int frontCalls = 0;
};

} // namespace editor_test
