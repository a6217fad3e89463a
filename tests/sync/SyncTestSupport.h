#pragma once

#include "FakeCloudStore.h"
#include "ImmediateCloudStore.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "TemporaryFolder.h"
#include "store/DataDictionary.h"
#include "store/ReminderQueue.h"
#include "sync/QueueMerge.h"
#include "sync/SyncController.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace synctest {

using namespace testing_support;

// One machine: its settings, its queue and its sync controller, with the delegate's side done as the
// application controller does it.
struct Machine : cloudsync::SyncControllerDelegate {
    Machine(ManualClock& clock, ManualScheduler& scheduler, cloudsync::CloudStore& store)
        : clock(clock), controller({clock, scheduler, log, dialogs, prefs, choice}, {kept.path() / "kept"}) {
        choice.chosen = &store;
        choice.token = "folder-token";
        controller.setDelegate(this);
    }

    bool alertWindowParent() override { return hasWindow; }
    void stateChanged(const std::string& state) override { states.push_back(state); }
    std::optional<plist::Dictionary> getDataDictionary() override {
        return store::getDataDictionary(queue, log);
    }
    bool setDataWithDataDictionary(const plist::Value& d) override {
        return store::setDataWithDataDictionary(queue, d, log);
    }
    void mergeDataWithDataDictionary(const plist::Value& d, const std::vector<std::string>* only) override {
        if (cloudsync::mergeDataWithDataDictionary(queue, d, log, only).merged > 0)
            controller.setDataModificationDate();
    }
    void tellUser(const std::string& message, const std::string& informative) override {
        told.push_back(message + " " + informative);
    }

    std::string add(const std::string& text) {
        store::ReminderEntry e = store::newReminderEntry(clock.now());
        e.description = text;
        e.dueDate = plist::Value(plist::Date{clock.now().secondsSince2001 + 3600});
        queue.append(e);
        controller.setDataModificationDate();
        return e.uuid.asString();
    }
    void edit(const std::string& uuid, const std::string& text) {
        if (auto i = queue.indexOfUUID(uuid)) {
            queue.reminderDescriptions[*i] = plist::Value(text);
            queue.reminderDateTimeModified[*i] = plist::Value(clock.now());
            controller.setDataModificationDate();
        }
    }
    std::string textOf(const std::string& uuid) const {
        auto i = queue.indexOfUUID(uuid);
        return i ? queue.reminderDescriptions[*i].asString() : std::string();
    }
    void remove(const std::string& uuid) {
        if (auto i = queue.indexOfUUID(uuid)) {
            queue.remove(*i);
            controller.setDataModificationDate();
        }
    }
    std::set<std::string> uuids() const {
        std::set<std::string> out;
        for (const auto& u : queue.reminderUUID.values())
            out.insert(u.asString());
        return out;
    }
    // Start-up with the cloud chosen at the invitation.
    void startUsingCloud() {
        controller.start();
        dialogs.answerNext(services::Button::Alternate); // the store, not "Local Only"
        dialogs.answerNext(services::Button::Default);   // OK
        if (!queue.empty())
            dialogs.answerNext(services::Button::Default); // Merge
        controller.askUseiCloudIfFirstLaunchWithiCloudOn();
    }

    ManualClock& clock;
    MemoryPreferencesStore prefs;
    RecordingLog log;
    ScriptedDialogs dialogs;
    FakeStoreChoice choice;
    TemporaryFolder kept;
    store::ReminderQueue queue;
    cloudsync::SyncController controller;
    std::vector<std::string> states;
    std::vector<std::string> told;
    bool hasWindow = true;
};

// Two machines, each with its own blocking store of the same kind on one shared place (made from the
// same arguments), their passes run in virtual time.
template <class Backend> struct TwoMachines {
    template <class... Args>
    explicit TwoMachines(const Args&... args) : backendA(args...), backendB(args...) {}

    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.5) {
            scheduler.advance(0.5);
            scheduler.runPosted();
        }
    }

    Backend backendA, backendB;
    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    ImmediateCloudStore storeA{scheduler, backendA};
    ImmediateCloudStore storeB{scheduler, backendB};
    Machine a{clock, scheduler, storeA};
    Machine b{clock, scheduler, storeB};
};

} // namespace synctest
