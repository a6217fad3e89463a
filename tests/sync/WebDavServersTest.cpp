// The WebDAV store against real servers started on 127.0.0.1: Apache's mod_dav_fs, SabreDAV (as
// Nextcloud answers), rclone (which ignores conditions, so it is written to under a lock) and nginx
// (no ETags either: under the lock, the record's own checksum tells its versions apart).
#include "WebDavServers.h"

#include "store/AtomicFile.h"
#include "sync/CloudRecordFile.h"
#include "sync/WorkerCloudStore.h"
#include "tasks/TaskRunner.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace synctest;
using cloudsync::WebDavCloudBackend;
using Kind = testing_support::DavTestServer::Kind;

namespace {

class WebDavServer : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()) << "the server did not start"; }

    std::string address() const { return davFolder(server.url("")); }
    cloudsync::CloudRecord record(plist::Data asset, const std::string& device) const {
        cloudsync::CloudRecord r;
        r.asset = std::move(asset);
        r.deviceId = device;
        r.ourModificationDate = plist::Date{700000000};
        return r;
    }
    bool probeFilesLeft() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(server.root(), ec))
            if (e.path().filename().string().rfind(".dorvane-probe-", 0) == 0)
                return true;
        return false;
    }

    TemporaryFolder folder;
    testing_support::DavTestServer server{GetParam(), folder.path(), kDavUser, kDavPassword};
};

// Passes on only half of the first save of the record, and no answer.
testing_support::FaultyProxy::Rule cutFirstRecordPut(std::atomic<int>& cuts) {
    return [&cuts](const std::string& method, const std::string& path) {
        testing_support::FaultyProxy::Fault f;
        if (method == "PUT" && path.find(cloudsync::kRecordFileName) != std::string::npos && cuts-- > 0)
            f.kind = testing_support::FaultyProxy::Fault::Kind::cutBody;
        return f;
    };
}

void expectWholeRecord(const std::filesystem::path& root) {
    const auto file = store::readWholeFile(root / "sync" / "dorvane" / cloudsync::kRecordFileName,
                                           cloudsync::kRecordMaxBytes);
    ASSERT_EQ(file.status, store::FileContents::Status::Read);
    const auto decoded = cloudsync::decodeRecordFile(file.bytes);
    EXPECT_TRUE(std::holds_alternative<cloudsync::CloudRecord>(decoded))
        << std::get<cloudsync::RecordProblem>(decoded).reason;
}

std::string kindName(const ::testing::TestParamInfo<Kind>& info) {
    return testing_support::DavTestServer::name(info.param);
}

TEST_P(WebDavServer, ProbesTheServerAndSavesOnlyOverTheVersionItRead) {
    WebDavCloudBackend one(address(), kDavUser, kDavPassword), two(address(), kDavUser, kDavPassword);
    const auto nothing = one.query();
    ASSERT_TRUE(nothing.error);
    EXPECT_EQ(nothing.error->code, cloudsync::kUnknownItem) << nothing.error->description;
    EXPECT_EQ(one.mode(), GetParam() == Kind::rclone || GetParam() == Kind::nginx
                              ? WebDavCloudBackend::Mode::locking
                              : WebDavCloudBackend::Mode::conditional);
    EXPECT_FALSE(probeFilesLeft());

    const auto created = one.save(record({1, 2, 3}, "one"), true, {}); // makes the missing folders too
    ASSERT_FALSE(created.error) << created.error->description;
    EXPECT_EQ(created.record.generation, 1u);
    const auto second = two.save(record({4}, "two"), true, {});
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->code, cloudsync::kServerRecordChanged); // exactly one creates

    const auto found = two.query();
    ASSERT_FALSE(found.error) << found.error->description;
    EXPECT_EQ(found.record.deviceId, "one");
    auto update = record({5, 6}, "two");
    update.version = found.record.version;
    update.generation = found.record.generation;
    const auto saved = two.save(update, false, {});
    ASSERT_FALSE(saved.error) << saved.error->description;
    EXPECT_EQ(saved.record.generation, 2u);

    auto stale = record({7}, "one");
    stale.version = created.record.version;
    stale.generation = 1;
    const auto refused = one.save(stale, false, {});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, cloudsync::kServerRecordChanged);

    // Saved again within the second (Apache's weak ETag), from the version the last save answered.
    auto again = record({8, 9, 10}, "two");
    again.version = saved.record.version;
    again.generation = saved.record.generation;
    const auto quick = two.save(again, false, {});
    ASSERT_FALSE(quick.error) << quick.error->description;
    const auto fetched = one.fetch();
    ASSERT_FALSE(fetched.error) << fetched.error->description;
    EXPECT_EQ(fetched.record.asset, (plist::Data{8, 9, 10}));
    EXPECT_EQ(fetched.record.generation, 3u);
    EXPECT_EQ(fetched.record.version, quick.record.version);
}

TEST_P(WebDavServer, OfTwoSimultaneousSavesExactlyOneWins) {
    WebDavCloudBackend one(address(), kDavUser, kDavPassword), two(address(), kDavUser, kDavPassword);
    ASSERT_FALSE(one.save(record({0}, "one"), true, {}).error);
    for (int round = 0; round < 4; ++round) {
        const auto seenOne = one.query(), seenTwo = two.query();
        ASSERT_FALSE(seenOne.error || seenTwo.error);
        ASSERT_EQ(seenOne.record.version, seenTwo.record.version);
        cloudsync::CloudAnswer answerOne, answerTwo;
        auto mine = record({1, static_cast<std::uint8_t>(round)}, "one"),
             theirs = record({2, static_cast<std::uint8_t>(round)}, "two");
        mine.version = theirs.version = seenOne.record.version;
        mine.generation = theirs.generation = seenOne.record.generation;
        std::thread first([&] { answerOne = one.save(mine, false, {}); });
        std::thread second([&] { answerTwo = two.save(theirs, false, {}); });
        first.join();
        second.join();
        ASSERT_NE(answerOne.error.has_value(), answerTwo.error.has_value()) << "round " << round;
        const auto& lost = answerOne.error ? answerOne : answerTwo;
        EXPECT_TRUE(lost.error->code == cloudsync::kServerRecordChanged ||
                    lost.error->code == cloudsync::kZoneBusy)
            << lost.error->description;
        const auto fetched = one.fetch();
        EXPECT_EQ(fetched.record.asset, answerOne.error ? theirs.asset : mine.asset);
    }
}

TEST_P(WebDavServer, TwoMachinesShareOneQueueAndKeepSimultaneousChanges) {
    DavPair pair(address());
    const std::string first = pair.a.add("On the desktop");
    pair.start();
    pair.run(12);
    EXPECT_EQ(pair.b.uuids(), std::set<std::string>{first});
    EXPECT_EQ(pair.a.controller.syncStatusText(), "Connected to 127.0.0.1");
    // Both change at once: one upload wins, the other machine merges and wins next.
    const std::string second = pair.b.add("On the laptop");
    const std::string third = pair.a.add("At the same time");
    pair.run(30);
    EXPECT_EQ(pair.a.uuids(), (std::set<std::string>{first, second, third}));
    EXPECT_EQ(pair.b.uuids(), pair.a.uuids());
    pair.a.remove(second);
    pair.run(15);
    EXPECT_EQ(pair.b.uuids(), (std::set<std::string>{first, third}));
}

TEST_P(WebDavServer, AWrongPasswordIsNotAuthenticated) {
    WebDavCloudBackend backend(address(), kDavUser, "not the password");
    const auto answer = backend.query();
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, cloudsync::kNotAuthenticated) << answer.error->description;
    EXPECT_EQ(answer.error->description.find("not the password"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavServer,
                         ::testing::Values(Kind::apache, Kind::sabre, Kind::rclone, Kind::nginx), kindName);

// Answers the real servers will not give, from a proxy in front of SabreDAV.
class WebDavFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }
    // Answers requests of the method (any: "*") for the record (or for anything: onlyRecord false).
    void answerWith(const std::string& method, int status, std::string header = {}, bool onlyRecord = false) {
        proxy.setRule([=](const std::string& m, const std::string& path) {
            testing_support::FaultyProxy::Fault f;
            if ((m == method || method == "*") &&
                (!onlyRecord || path.find(cloudsync::kRecordFileName) != std::string::npos))
                f = {testing_support::FaultyProxy::Fault::Kind::answer, status, header};
            return f;
        });
    }
    void heal() { proxy.setRule({}); }

    TemporaryFolder folder;
    testing_support::DavTestServer server{Kind::sabre, folder.path(), kDavUser, kDavPassword};
    testing_support::FaultyProxy proxy{server.port()};
};

TEST_F(WebDavFaults, StatusCodesBecomeTheStoresErrorNumbers) {
    WebDavCloudBackend backend(davFolder(proxy.url("")), kDavUser, kDavPassword);
    ASSERT_EQ(backend.query().error->code, cloudsync::kUnknownItem);
    const struct {
        int status;
        int code;
    } cases[] = {{401, cloudsync::kNotAuthenticated},     {403, cloudsync::kPermissionFailure},
                 {404, cloudsync::kUnknownItem},          {503, cloudsync::kServiceUnavailable},
                 {507, cloudsync::kQuotaExceeded},        {500, cloudsync::kServiceUnavailable},
                 {400, cloudsync::kServerRejectedRequest}};
    for (const auto& c : cases) {
        answerWith("PROPFIND", c.status);
        const auto answer = backend.query();
        ASSERT_TRUE(answer.error) << c.status;
        EXPECT_EQ(answer.error->code, c.code) << c.status << ": " << answer.error->description;
    }
    heal();
    EXPECT_EQ(backend.query().error->code, cloudsync::kUnknownItem);

    // Nobody listening: the network is unavailable.
    WebDavCloudBackend nowhere(
        davFolder("http://127.0.0.1:" + std::to_string(testing_support::freeLoopbackPort())), kDavUser,
        kDavPassword);
    EXPECT_EQ(nowhere.query().error->code, cloudsync::kNetworkUnavailable);
}

TEST_F(WebDavFaults, ClosingTheStoreDuringAStalledRequestDoesNotWaitForIt) {
    proxy.setRule([](const std::string&, const std::string&) {
        return testing_support::FaultyProxy::Fault{testing_support::FaultyProxy::Fault::Kind::stall, 0, {}};
    });
    const auto started = std::chrono::steady_clock::now();
    {
        ManualClock clock{plist::Date{700000000}};
        ManualScheduler scheduler{clock};
        RecordingLog log;
        tasks::TaskRunner runner{scheduler, log};
        cloudsync::WorkerCloudStore store(
            runner, scheduler,
            std::make_unique<WebDavCloudBackend>(davFolder(proxy.url("")), kDavUser, kDavPassword));
        store.query([](cloudsync::CloudAnswer) { ADD_FAILURE() << "an answer after the store was closed"; });
        while (proxy.methods().empty() &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(proxy.methods().empty());
        // Closed here (settings changed, or quitting), with the request under way.
    }
    // Well inside the request's own 30 s time-out: the transfer was abandoned, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
}

TEST_F(WebDavFaults, RateLimitingIsWaitedOutWithoutAsking) {
    WebDavCloudBackend backend(davFolder(proxy.url("")), kDavUser, kDavPassword);
    ASSERT_EQ(backend.query().error->code, cloudsync::kUnknownItem);
    answerWith("PROPFIND", 429, "Retry-After: 1");
    EXPECT_EQ(backend.query().error->code, cloudsync::kRequestRateLimited);
    heal();
    proxy.clearMethods();
    EXPECT_EQ(backend.query().error->code, cloudsync::kRequestRateLimited); // still waiting, not asked
    EXPECT_TRUE(proxy.methods().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(backend.query().error->code, cloudsync::kUnknownItem);
}

TEST_F(WebDavFaults, A507ShowsTheQuotaAndALaterUploadSucceeds) {
    DavPair pair(davFolder(proxy.url("")));
    const std::string kept = pair.a.add("Kept through a full disk");
    answerWith("PUT", 507, {}, true);
    pair.a.startUsingCloud();
    pair.run(6);
    EXPECT_EQ(pair.a.controller.syncState(), "red_upload");
    EXPECT_EQ(pair.a.controller.syncStatusText(),
              "Database creation failed: Saving a record would exceed quota (PUT 127.0.0.1: HTTP 507)");
    heal();
    pair.run(9);
    pair.b.startUsingCloud();
    pair.run(12);
    EXPECT_EQ(pair.b.uuids(), std::set<std::string>{kept});
}

TEST_F(WebDavFaults, A401IsShownAsNotAuthenticated) {
    DavPair pair(davFolder(proxy.url("")));
    pair.a.startUsingCloud();
    pair.run(6);
    answerWith("*", 401);
    pair.a.add("Made while signed out");
    pair.run(6);
    EXPECT_EQ(pair.a.controller.syncStatusText(),
              "Query Failed: Not authenticated (writing without being logged in, no user record) (PROPFIND "
              "127.0.0.1: HTTP 401 (the user name or password was refused))");
    heal();
    pair.run(9);
    EXPECT_EQ(pair.a.controller.syncState(), "green");
}

TEST_F(WebDavFaults, ASaveWhoseAnswerWasCutOffIsNotLost) {
    DavPair pair(davFolder(proxy.url("")));
    pair.start();
    pair.run(12);
    proxy.setRule([](const std::string& m, const std::string& path) {
        testing_support::FaultyProxy::Fault f;
        if (m == "PUT" && path.find("DataDictionaryData") != std::string::npos)
            f.kind = testing_support::FaultyProxy::Fault::Kind::cutAnswer;
        return f;
    });
    const std::string made = pair.a.add("Uploaded, answer lost");
    pair.run(3.5);
    heal();
    const std::string later = pair.b.add("Made meanwhile elsewhere");
    pair.run(30);
    EXPECT_EQ(pair.a.uuids(), (std::set<std::string>{made, later}));
    EXPECT_EQ(pair.b.uuids(), pair.a.uuids());
}

// The server kept only half of a save and its answer never came: the header is ours, the body is not whole.
TEST_F(WebDavFaults, ASaveThatLandedCutAndUnansweredIsSavedAgain) {
    DavPair pair(davFolder(proxy.url("")));
    pair.start();
    pair.run(12);
    std::atomic<int> cuts = 1;
    proxy.setRule(cutFirstRecordPut(cuts));
    const std::string made = pair.a.add("Cut on the way");
    pair.run(30);
    EXPECT_LT(cuts, 1) << "no save was cut";
    EXPECT_EQ(pair.b.uuids(), std::set<std::string>{made}) << pair.b.controller.syncStatusText();
    EXPECT_EQ(pair.a.uuids(), pair.b.uuids());
    expectWholeRecord(server.root());
}

TEST(WebDavLocking, AServerThatIgnoresConditionsAndCannotLockIsRefusedAsUnsafe) {
    TemporaryFolder folder;
    testing_support::DavTestServer rclone(Kind::rclone, folder.path(), kDavUser, kDavPassword);
    ASSERT_TRUE(rclone.running());
    testing_support::FaultyProxy proxy(rclone.port());
    proxy.setRule([](const std::string& m, const std::string&) {
        testing_support::FaultyProxy::Fault f;
        if (m == "LOCK")
            f = {testing_support::FaultyProxy::Fault::Kind::answer, 405, {}};
        return f;
    });
    DavPair pair(davFolder(proxy.url("")));
    pair.a.add("Never overwritten");
    pair.a.startUsingCloud();
    pair.run(6);
    EXPECT_EQ(pair.backendA.mode(), WebDavCloudBackend::Mode::unsafe);
    EXPECT_NE(pair.a.controller.syncStatusText().find("127.0.0.1 is unsafe for two computers"),
              std::string::npos)
        << pair.a.controller.syncStatusText();
    EXPECT_FALSE(std::filesystem::exists(rclone.root() / "sync" / "dorvane" / cloudsync::kRecordFileName));
}

TEST(WebDavAddress, IsCheckedAndPutInOneForm) {
    const struct {
        const char* address;
        const char* canonical; // "" when refused
    } cases[] = {
        {"https://Cloud.Example.org/remote.php/dav/files/ana/Dorvane",
         "https://cloud.example.org/remote.php/dav/files/ana/Dorvane/"},
        {"https://cloud.example.org:443/dav/", "https://cloud.example.org/dav/"},
        {"  http://127.0.0.1:8080/dav  ", "http://127.0.0.1:8080/dav/"},
        {"https://ana:secret@cloud.example.org/dav/", ""},
        {"ftp://cloud.example.org/dav/", ""},
        {"cloud.example.org/dav", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto parsed = cloudsync::parseWebDavAddress(c.address);
        if (*c.canonical) {
            ASSERT_TRUE(std::holds_alternative<cloudsync::WebDavAddress>(parsed)) << c.address;
            EXPECT_EQ(std::get<cloudsync::WebDavAddress>(parsed).canonical, c.canonical);
        } else {
            EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << c.address;
        }
    }
    // The password never crosses the network in the clear: plain http only on this computer.
    WebDavCloudBackend remote("http://cloud.example.org/dav/", "ana", "secret");
    EXPECT_NE(remote.query().error->description.find("https://"), std::string::npos);
    EXPECT_EQ(remote.requestsMade(), 0u);
}

} // namespace

namespace {

class WebDavRestart : public ::testing::TestWithParam<Kind> {};

TEST_P(WebDavRestart, AServerRestartedDuringTransfersLosesNothing) {
    TemporaryFolder folder;
    testing_support::DavTestServer server(GetParam(), folder.path(), kDavUser, kDavPassword);
    ASSERT_TRUE(server.running());
    DavPair pair(davFolder(server.url("")));
    std::set<std::string> made{pair.a.add("Before")};
    pair.start();
    pair.run(12);
    std::atomic<bool> restarting = true;
    std::thread restarts([&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            server.stop(); // whatever request is under way is cut
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            server.start();
        }
        restarting = false;
    });
    for (int i = 0; restarting; ++i) {
        if (i < 40)
            made.insert((i % 2 ? pair.a : pair.b).add("During " + std::to_string(i)));
        pair.run(3);
    }
    restarts.join();
    ASSERT_TRUE(server.running());
    // A save cut between its LOCK and UNLOCK leaves a lock that the other computer waits out in real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while ((pair.a.uuids() != made || pair.b.uuids() != made) && std::chrono::steady_clock::now() < until) {
        pair.run(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pair.a.uuids(), made) << pair.a.controller.syncStatusText();
    EXPECT_EQ(pair.b.uuids(), made) << pair.b.controller.syncStatusText();
}

// A server stopped while it wrote the record, where it keeps what arrived: the record is really cut.
TEST_P(WebDavRestart, ARecordLeftCutByARestartIsReplacedAndNothingIsLost) {
    TemporaryFolder folder;
    testing_support::DavTestServer server(GetParam(), folder.path(), kDavUser, kDavPassword);
    ASSERT_TRUE(server.running());
    testing_support::FaultyProxy proxy(server.port());
    DavPair pair(davFolder(proxy.url("")));
    std::set<std::string> made{pair.a.add("Before")};
    pair.start();
    pair.run(12);
    std::atomic<int> cuts = 1;
    proxy.setRule(cutFirstRecordPut(cuts));
    made.insert(pair.a.add("Cut by the restart"));
    pair.run(3);
    server.stop();
    made.insert(pair.b.add("Made while the server was down"));
    pair.run(3);
    ASSERT_TRUE(server.start());
    pair.run(40);
    EXPECT_LT(cuts, 1) << "no save was cut";
    EXPECT_EQ(pair.a.uuids(), made) << pair.a.controller.syncStatusText();
    EXPECT_EQ(pair.b.uuids(), made) << pair.b.controller.syncStatusText();
    expectWholeRecord(server.root());
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavRestart,
                         ::testing::Values(Kind::apache, Kind::sabre, Kind::rclone, Kind::nginx), kindName);

TEST(WebDavTls, TheServersCertificateIsVerified) {
    TemporaryFolder folder;
    const auto certificate = testing_support::TestCertificate::make(folder.path());
    testing_support::DavTestServer server(Kind::apache, folder.path(), kDavUser, kDavPassword, &certificate);
    ASSERT_TRUE(server.running());
    WebDavCloudBackend untrusted(davFolder(server.url("")), kDavUser, kDavPassword);
    const auto refused = untrusted.query();
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, cloudsync::kNetworkFailure);
    EXPECT_NE(refused.error->description.find("certificate"), std::string::npos)
        << refused.error->description;
    WebDavCloudBackend::Options options;
    options.caFile = certificate.certificate.string();
    WebDavCloudBackend trusted(davFolder(server.url("")), kDavUser, kDavPassword, options);
    const auto answer = trusted.query();
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, cloudsync::kUnknownItem) << answer.error->description; // there, and empty
}

} // namespace
