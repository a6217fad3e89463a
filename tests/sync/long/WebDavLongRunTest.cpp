// Hundreds of passes of two machines through SabreDAV behind a proxy that fails requests at random, with
// random edits on both sides: nothing created is lost.
#include "../WebDavServers.h"

#include <gtest/gtest.h>
#include <random>

using namespace synctest;
using Fault = testing_support::FaultyProxy::Fault;

namespace {

using Kind = testing_support::DavTestServer::Kind;

class WebDavLongRun : public ::testing::TestWithParam<Kind> {};

TEST_P(WebDavLongRun, RandomFaultsAndEditsOnBothSidesLoseNoReminder) {
    TemporaryFolder folder;
    testing_support::DavTestServer server(GetParam(), folder.path(), kDavUser, kDavPassword);
    ASSERT_TRUE(server.running());
    testing_support::FaultyProxy proxy(server.port());
    DavPair pair(davFolder(proxy.url("")));
    std::mt19937 edits(7);
    std::set<std::string> created, deleted;
    created.insert(pair.a.add("First"));
    pair.start();
    pair.run(12);
    std::mt19937 faults(20270101);
    // Locks are spared: a lost UNLOCK holds the record for the lock's whole time-out, which is right but
    // slow to sit through here.
    proxy.setRule([&faults](const std::string& method, const std::string&) {
        Fault f;
        if (method == "LOCK" || method == "UNLOCK")
            return f;
        const int roll = static_cast<int>(faults() % 100);
        if (roll < 4)
            f = {Fault::Kind::answer, 503, {}};
        else if (roll < 6)
            f = {Fault::Kind::answer, 507, {}};
        else if (roll < 7)
            f = {Fault::Kind::answer, 429, "Retry-After: 0"};
        else if (roll < 10)
            f.kind = Fault::Kind::cutAnswer;
        else if (roll < 12)
            f.kind = Fault::Kind::refuse;
        else if (roll < 14 && method == "PUT")
            f.kind = Fault::Kind::cutBody; // the server keeps half a record
        return f;
    });
    const auto removeOne = [&](Machine& m) {
        const auto uuids = m.uuids();
        if (uuids.empty())
            return;
        auto it = uuids.begin();
        std::advance(it, static_cast<long>(edits() % uuids.size()));
        deleted.insert(*it);
        m.remove(*it);
    };
    for (int pass = 0; pass < 1000; ++pass) {
        const int roll = static_cast<int>(edits() % 100);
        if (roll < 15)
            created.insert(pair.a.add("a " + std::to_string(pass)));
        else if (roll < 30)
            created.insert(pair.b.add("b " + std::to_string(pass)));
        else if (roll < 34)
            removeOne(pair.a);
        else if (roll < 38)
            removeOne(pair.b);
        pair.run(3);
    }
    proxy.setRule({});
    pair.run(90);
    for (const std::string& uuid : created) {
        if (deleted.count(uuid))
            continue;
        EXPECT_TRUE(pair.a.uuids().count(uuid)) << uuid << " lost on a";
        EXPECT_TRUE(pair.b.uuids().count(uuid)) << uuid << " lost on b";
    }
    EXPECT_EQ(pair.a.uuids(), pair.b.uuids());
    EXPECT_GT(pair.a.controller.passCount(), 1000u);
    EXPECT_GT(created.size() - deleted.size(), 100u);
    EXPECT_GT(proxy.methods().size(), 2000u);
}

// SabreDAV honours conditions (and locks); rclone only locks.
INSTANTIATE_TEST_SUITE_P(Servers, WebDavLongRun, ::testing::Values(Kind::sabre, Kind::rclone),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(testing_support::DavTestServer::name(info.param));
                         });

} // namespace
