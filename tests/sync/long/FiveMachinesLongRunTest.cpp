// Five machines keep one queue through one real server (nginx: no ETags, saves under its locks) for a
// seeded run of random edits and faults: failed and cut answers, saves the server keeps half of, server
// restarts, the collection taken away for a while, and an older copy of the record put back. Nothing
// made is lost and nothing is doubled.
#include "../WebDavServers.h"
#include "plist/KeyedArchive.h"
#include "store/AtomicFile.h"
#include "sync/CloudRecordFile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace synctest;
using Fault = testing_support::FaultyProxy::Fault;
using Kind = testing_support::DavTestServer::Kind;

namespace {

// Members are destroyed in reverse order, so the machines go first, then the stores and backends
// they were built on, and the scheduler and clock last. Keep that order when adding a member.
struct Fleet {
    explicit Fleet(const std::string& address, int count) {
        // Each object sits behind a unique_ptr, so references taken from back() stay good when the
        // vectors grow.
        for (int i = 0; i < count; ++i) {
            backends.push_back(
                std::make_unique<cloudsync::WebDavCloudBackend>(address, kDavUser, kDavPassword));
            stores.push_back(std::make_unique<ImmediateCloudStore>(scheduler, *backends.back()));
            machines.push_back(std::make_unique<Machine>(clock, scheduler, *stores.back()));
            machines.back()->choice.name = "127.0.0.1";
        }
    }
    // Time is simulated: it moves in half-second steps and posted work runs after each, so run(3)
    // makes six rounds of both.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.5) {
            scheduler.advance(0.5);
            scheduler.runPosted();
        }
    }
    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    std::vector<std::unique_ptr<cloudsync::WebDavCloudBackend>> backends;
    std::vector<std::unique_ptr<ImmediateCloudStore>> stores;
    std::vector<std::unique_ptr<Machine>> machines;
};

// The queue's list can hold a UUID twice while uuids() is a set, so the difference counts the
// extra entries: 12 values with 11 distinct give 1.
std::size_t doubled(const Machine& m) {
    return m.queue.reminderUUID.values().size() - m.uuids().size();
}

TEST(FiveMachinesLongRun, SeededFaultsThroughOneServerLoseAndDoubleNothing) {
    TemporaryFolder folder;
    testing_support::DavTestServer server(Kind::nginx, folder.path(), kDavUser, kDavPassword);
    ASSERT_TRUE(server.running());
    testing_support::FaultyProxy proxy(server.port());
    Fleet fleet(davFolder(proxy.url("")), 5);
    // These paths reach the server's own disk, past the proxy, so the test can read and swap the
    // record without meeting a fault.
    const std::filesystem::path collection = server.root() / "sync" / "dorvane";
    const std::filesystem::path record = collection / cloudsync::kRecordFileName;
    // Edits and faults draw from separate generators, so the number of requests made doesn't shift
    // the draws that choose the edits.
    std::mt19937 random(20270104);
    std::set<std::string> created, deleted;
    // Every machine already holds a reminder of its own when it joins, so each start has to merge
    // two sides. No fault rule is set yet.
    for (auto& m : fleet.machines) {
        created.insert(m->add("Start"));
        m->startUsingCloud();
        fleet.run(4);
    }
    fleet.run(20);
    std::mt19937 faults(1234567);
    // Locks are spared: a lost UNLOCK holds the record for the lock's whole time-out, which is right but
    // slow to sit through here.
    proxy.setRule([&faults](const std::string& method, const std::string& path) {
        Fault f;
        if (method == "LOCK" || method == "UNLOCK")
            return f;
        // The bands are tried in order, and a roll whose method doesn't fit falls through to the
        // next. A roll of 7 cuts a PUT of the record, becomes the HTML answer for a PROPFIND, and
        // leaves a GET alone.
        const int roll = static_cast<int>(faults() % 100);
        if (roll < 3)
            f = {Fault::Kind::answer, 503, {}};
        else if (roll < 5)
            f.kind = Fault::Kind::cutAnswer;
        else if (roll < 6)
            f.kind = Fault::Kind::refuse;
        else if (roll < 8 && method == "PUT" && path.find(cloudsync::kRecordFileName) != std::string::npos)
            f.kind = Fault::Kind::cutBody; // the server keeps half a record
        else if (roll < 9 && method == "PROPFIND")
            f = {Fault::Kind::answer, 207, "Content-Type: application/xml", "<html>proxy error</html>"};
        return f;
    });
    plist::Data olderCopy;
    std::map<std::string, int> events;
    for (int round = 0; round < 1000; ++round) {
        Machine& m = *fleet.machines[random() % fleet.machines.size()];
        const int roll = static_cast<int>(random() % 100);
        if (roll < 12) {
            created.insert(m.add("Round " + std::to_string(round)));
        } else if (roll < 17 && !m.uuids().empty()) {
            // This is a copy, so the iterator stays valid while remove() changes the queue.
            const auto uuids = m.uuids();
            auto it = uuids.begin();
            std::advance(it, static_cast<long>(random() % uuids.size()));
            deleted.insert(*it);
            m.remove(*it);
        }
        // Rounds 60, 310, 560 and 810. A cut PUT may have left half a record, so only bytes that
        // decode replace the copy already held.
        if (round % 250 == 60) { // kept for later: an older copy of the record
            const auto file = store::readWholeFile(record, cloudsync::kRecordMaxBytes);
            if (file.status == store::FileContents::Status::Read &&
                std::holds_alternative<cloudsync::CloudRecord>(cloudsync::decodeRecordFile(file.bytes)))
                olderCopy = file.bytes;
        }
        // Rounds 200, 450, 700 and 950, each 140 rounds after a copy was due. The side file shares
        // the record's folder, so rename swaps it in as one step.
        if (round % 250 == 200 && !olderCopy.empty()) { // put back in place by rename
            const auto side = collection / "restored.tmp";
            if (store::writeFileAtomically(side, olderCopy, 0644).ok &&
                ::rename(side.c_str(), record.c_str()) == 0)
                ++events["older copy put back"];
        }
        // Twenty times, from round 25 to 975. The fleet runs on while the server is down, so its
        // requests fail.
        if (round % 50 == 25) { // the server restarts
            server.stop();
            fleet.run(3);
            ASSERT_TRUE(server.start());
            ++events["restarts"];
        }
        if (round % 250 == 130) { // the collection is taken away for a while, then comes back
            const auto away = server.root() / "away";
            std::filesystem::rename(collection, away);
            // The new reminder gives a machine something to save while there is nowhere to put it.
            created.insert(fleet.machines[0]->add("Made while the collection was away"));
            fleet.run(15);
            EXPECT_FALSE(std::filesystem::exists(collection)) << "the store was made anew while it was away";
            std::filesystem::rename(away, collection);
            ++events["collection away"];
        }
        fleet.run(3);
    }
    // With the faults off, the fleet gets two simulated minutes to settle before it is compared.
    proxy.setRule({});
    fleet.run(120);
    // These counts show that each planned disturbance really took place.
    EXPECT_EQ(events["older copy put back"], 4);
    EXPECT_EQ(events["restarts"], 20);
    EXPECT_EQ(events["collection away"], 4);
    const Machine& first = *fleet.machines[0];
    for (const std::string& uuid : created) {
        if (deleted.count(uuid))
            continue;
        for (std::size_t i = 0; i < fleet.machines.size(); ++i)
            EXPECT_TRUE(fleet.machines[i]->uuids().count(uuid)) << uuid << " lost on machine " << i;
    }
    for (std::size_t i = 0; i < fleet.machines.size(); ++i) {
        // This also catches a deleted reminder that lingers on some machines, which the loop above
        // skips.
        EXPECT_EQ(fleet.machines[i]->uuids(), first.uuids())
            << "machine " << i << ": " << fleet.machines[i]->controller.syncStatusText();
        EXPECT_EQ(doubled(*fleet.machines[i]), 0u) << "machine " << i;
    }
    const auto file = store::readWholeFile(record, cloudsync::kRecordMaxBytes);
    ASSERT_EQ(file.status, store::FileContents::Status::Read);
    auto decoded = cloudsync::decodeRecordFile(file.bytes);
    ASSERT_TRUE(std::holds_alternative<cloudsync::CloudRecord>(decoded));
    const auto stored =
        cloudsync::reminderUUIDs(plist::keyedUnarchive(std::get<cloudsync::CloudRecord>(decoded).asset));
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), first.uuids());
    // The set comparison hides repeats, so the sizes are compared too.
    EXPECT_EQ(stored.size(), first.uuids().size());
    // The floors here and below fail a run that passed only because little happened.
    EXPECT_GT(created.size() - deleted.size(), 30u);
    EXPECT_GT(proxy.methods().size(), 15000u);
    std::size_t ignoredOlder = 0, unavailable = 0;
    for (const auto& m : fleet.machines) {
        // This matches the log's wording, so rewording that message means changing it here.
        ignoredOlder += m->log.countContaining("is older than the one last synced");
        // Despite its name, this sums the passes of all the machines, and is printed as such.
        unavailable += m->controller.passCount();
    }
    EXPECT_GT(ignoredOlder, 0u) << "no machine met the older copy";
    std::printf("%zu created, %zu deleted, %zu kept, %zu requests, %zu passes, %zu older copies ignored\n",
                created.size(), deleted.size(), first.uuids().size(), proxy.methods().size(), unavailable,
                ignoredOlder);
}

} // namespace
