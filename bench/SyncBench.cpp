// The sync's costs: a pass with nothing to do (the main thread's share, and what it asks of a WebDAV
// server), and the upload of 1,000 reminders with rich text (the worker's share, against SabreDAV on
// 127.0.0.1).
#include "DavTestServer.h"
#include "FakeCloudStore.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RichText.h"
#include "ScriptedDialogs.h"
#include "TemporaryFolder.h"
#include "plist/KeyedArchive.h"
#include "store/DataDictionary.h"
#include "store/ReminderQueue.h"
#include "sync/SyncController.h"
#include "sync/WebDavCloudBackend.h"

#include <benchmark/benchmark.h>

using namespace testing_support;

namespace {

constexpr const char* kUser = "ana";
constexpr const char* kPassword = "bench";

store::ReminderQueue richQueue(int n, plist::Date now) {
    store::ReminderQueue queue;
    for (int i = 0; i < n; ++i) {
        store::ReminderEntry e = store::newReminderEntry(now);
        e.description = "Reminder " + std::to_string(i);
        e.rtf = plist::Value(bench::richText(i));
        e.dueDate = plist::Value(plist::Date{now.secondsSince2001 + 60.0 * i});
        queue.append(e);
    }
    return queue;
}

// A machine already in step with the record: every pass finds nothing to do.
struct IdleMachine : cloudsync::SyncControllerDelegate {
    IdleMachine() : controller({clock, scheduler, log, dialogs, prefs, choice}, {kept.path()}) {
        choice.chosen = &store;
        choice.token = "bench";
        controller.setDelegate(this);
        controller.start();
        dialogs.answerNext(services::Button::Alternate);
        dialogs.answerNext(services::Button::Default);
        dialogs.answerNext(services::Button::Default); // merge the queue into the new record
        controller.askUseiCloudIfFirstLaunchWithiCloudOn();
        for (int i = 0; i < 8; ++i) {
            scheduler.advance(3);
            store.deliver();
            scheduler.runPosted();
        }
    }
    void pass() {
        controller.doSync();
        store.deliver();
        scheduler.runPosted();
    }
    bool alertWindowParent() override { return true; }
    void stateChanged(const std::string&) override {}
    std::optional<plist::Dictionary> getDataDictionary() override {
        return store::getDataDictionary(queue, log);
    }
    bool setDataWithDataDictionary(const plist::Value& d) override {
        return store::setDataWithDataDictionary(queue, d, log);
    }
    void mergeDataWithDataDictionary(const plist::Value&, const std::vector<std::string>*) override {}
    void tellUser(const std::string&, const std::string&) override {}

    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    MemoryPreferencesStore prefs;
    RecordingLog log;
    ScriptedDialogs dialogs;
    FakeStoreChoice choice;
    TemporaryFolder kept;
    FakeCloudServer server;
    FakeCloudStore store{server};
    store::ReminderQueue queue = richQueue(1000, plist::Date{700000000});
    cloudsync::SyncController controller;
};

// The main thread's share of a pass with nothing to do: the pass, and the query's answer handled.
void BM_IdlePassMainThread(benchmark::State& state) {
    IdleMachine m;
    for (auto _ : state)
        m.pass();
    state.counters["state_green"] = m.controller.syncState() == "green";
    state.SetLabel(m.controller.syncState() + " / " + m.controller.syncStatusText());
}

struct Server {
    TemporaryFolder folder;
    DavTestServer dav{DavTestServer::Kind::sabre, folder.path(), kUser, kPassword};
    std::string address() const { return dav.url("/bench/"); }
};

cloudsync::CloudRecord recordOf(const store::ReminderQueue& queue) {
    RecordingLog log;
    cloudsync::CloudRecord r;
    r.asset = plist::keyedArchive(plist::Value(*store::getDataDictionary(queue, log)));
    r.deviceId = "bench";
    r.ourModificationDate = plist::Date{700000000};
    return r;
}

// The worker's share of a pass with nothing to do: what the store asks of the server.
void BM_IdleQueryOnWebDav(benchmark::State& state) {
    Server server;
    cloudsync::WebDavCloudBackend backend(server.address(), kUser, kPassword);
    backend.query();
    backend.save(recordOf(richQueue(10, plist::Date{700000000})), true, {});
    backend.query();
    const auto before = backend.requestsMade();
    for (auto _ : state)
        benchmark::DoNotOptimize(backend.query());
    state.counters["requests_per_pass"] =
        static_cast<double>(backend.requestsMade() - before) / static_cast<double>(state.iterations());
}

// An upload of 1,000 reminders with rich text, from the archived asset to the server's answer. CPU time
// is the worker's; real time adds the loopback network and the server.
void BM_Upload1000RichReminders(benchmark::State& state) {
    Server server;
    cloudsync::WebDavCloudBackend backend(server.address(), kUser, kPassword);
    backend.query();
    cloudsync::CloudRecord record = recordOf(richQueue(1000, plist::Date{700000000}));
    auto created = backend.save(record, true, {});
    record.version = created.record.version;
    record.generation = created.record.generation;
    std::uint64_t requests = 0;
    for (auto _ : state) {
        const auto before = backend.requestsMade();
        auto saved = backend.save(record, false, {});
        requests += backend.requestsMade() - before;
        if (saved.error) {
            state.SkipWithError(saved.error->description.c_str());
            break;
        }
        record.version = saved.record.version;
        record.generation = saved.record.generation;
    }
    state.counters["asset_KiB"] = static_cast<double>(record.asset.size()) / 1024;
    state.counters["requests_per_upload"] =
        static_cast<double>(requests) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

// The main thread's share of that upload: the queue archived into the asset.
void BM_ArchiveAssetOf1000RichReminders(benchmark::State& state) {
    const store::ReminderQueue queue = richQueue(1000, plist::Date{700000000});
    for (auto _ : state)
        benchmark::DoNotOptimize(recordOf(queue));
}

} // namespace

BENCHMARK(BM_IdlePassMainThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleQueryOnWebDav)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Upload1000RichReminders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveAssetOf1000RichReminders)->Unit(benchmark::kMillisecond);
