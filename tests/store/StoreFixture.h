/*
 * Provides the common ground for queue tests: a queue, fakes for its surroundings, and a context
 * that bundles them for the actions under test. What an action asks of the application lands in
 * the host's call list, and tests set up and inspect the fakes directly. GoogleTest builds a new
 * fixture for each test, so no state carries over.
 */
#pragma once

#include "ManualClock.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "store/QueueHost.h"
#include "store/ReminderQueue.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace store_testing {

// Records what the queue's operations asked of the application controller, in order.
class RecordingHost : public store::QueueHost {
public:
    void hideAllAlerts() override { calls.push_back("hide"); }
    void showAllAlerts() override { calls.push_back("show"); }
    void bringToFront() override { calls.push_back("front"); }
    void saveDefaults() override {
        // Recorded before the hook runs, so "save" precedes anything the hook itself causes.
        calls.push_back("save");
        if (onSave)
            onSave();
    }
    void setDataModificationDate() override { calls.push_back("modified"); }

    std::vector<std::string> calls;
    std::function<void()> onSave;
};

class StoreFixture : public ::testing::Test {
protected:
    // An entry whose every field tells which entry it is, so mixed-up fields show.
    store::ReminderEntry entryNamed(const std::string& text, double due) {
        store::ReminderEntry e = store::newReminderEntry(clock.now());
        e.description = text;
        e.dueDate = plist::Date{due};
        // The bytes are simply those of the text, which makes them easy to compare.
        e.rtf = plist::Data(text.begin(), text.end());
        e.importedUID = "uid-" + text;
        return e;
    }

    testing_support::ManualClock clock{plist::Date{700000000.0}};
    testing_support::MemoryPreferencesStore prefs;
    testing_support::RecordingLog log;
    testing_support::ScriptedDialogs dialogs;
    RecordingHost host;
    store::ReminderQueue queue;
    // Stays last because members are initialized in declaration order and the context is built
    // from those above.
    store::StoreContext ctx{queue, host, dialogs, log, clock, prefs};
};

} // namespace store_testing
