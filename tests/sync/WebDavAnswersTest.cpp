// What a WebDAV store does with answers that say less than they should: none that cannot be read is
// taken for "no record", a folder that vanished is not an empty store, and a server without ETags is
// used under its locks or refused with the reason.
#include "WebDavServers.h"
#include "plist/KeyedArchive.h"
#include "store/AtomicFile.h"
#include "sync/CloudRecordFile.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace synctest;
using cloudsync::WebDavCloudBackend;
using Kind = testing_support::DavTestServer::Kind;
using Fault = testing_support::FaultyProxy::Fault;

namespace {

std::set<std::string> storedUUIDs(const std::filesystem::path& root) {
    const auto file = store::readWholeFile(root / "sync" / "dorvane" / cloudsync::kRecordFileName,
                                           cloudsync::kRecordMaxBytes);
    if (file.status != store::FileContents::Status::Read)
        return {};
    auto decoded = cloudsync::decodeRecordFile(file.bytes);
    if (!std::holds_alternative<cloudsync::CloudRecord>(decoded))
        return {};
    const auto ids =
        cloudsync::reminderUUIDs(plist::keyedUnarchive(std::get<cloudsync::CloudRecord>(decoded).asset));
    return {ids.begin(), ids.end()};
}

TEST(WebDavAnswers, AnAnswerThatDoesNotParseIsAnErrorNeverNoRecord) {
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"an HTML page", "<html><head><title>Sign in</title></head><body>Portal</body></html>"},
        {"a cut multistatus",
         "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/x</d:hr"},
        {"no response", "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"></d:multistatus>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        testing_support::DavTestServer server(Kind::sabre, folder.path(), kDavUser, kDavPassword);
        ASSERT_TRUE(server.running());
        testing_support::FaultyProxy proxy(server.port());
        DavPair pair(davFolder(proxy.url("")));
        const std::string first = pair.a.add("First");
        pair.start();
        pair.run(12);
        ASSERT_EQ(pair.b.uuids(), std::set<std::string>{first});
        const std::string second = pair.a.add("Second");
        pair.run(8);
        ASSERT_EQ(storedUUIDs(server.root()), (std::set<std::string>{first, second}));
        // From now on every PROPFIND answers 207 with this body, for both machines.
        std::atomic<int> broken = 0;
        proxy.setRule([&](const std::string& method, const std::string&) {
            Fault f;
            if (method == "PROPFIND") {
                ++broken;
                f = {Fault::Kind::answer, 207, "Content-Type: application/xml", c.body};
            }
            return f;
        });
        const std::string third = pair.b.add("Third");
        pair.run(12);
        EXPECT_GT(broken, 2);
        EXPECT_EQ(pair.b.states.back(), "red");
        EXPECT_NE(pair.b.controller.syncStatusText().find("Query Failed: "), std::string::npos)
            << pair.b.controller.syncStatusText();
        EXPECT_NE(pair.b.controller.syncStatusText().find("PROPFIND 127.0.0.1: the answer"),
                  std::string::npos)
            << pair.b.controller.syncStatusText();
        // Nothing was created over the shared record, and nobody's queue shrank.
        EXPECT_EQ(storedUUIDs(server.root()), (std::set<std::string>{first, second}));
        EXPECT_EQ(pair.a.uuids(), (std::set<std::string>{first, second}));
        // Retried: once the server answers again, all is in step.
        proxy.setRule({});
        pair.run(20);
        EXPECT_EQ(pair.a.uuids(), (std::set<std::string>{first, second, third}));
        EXPECT_EQ(pair.b.uuids(), pair.a.uuids());
    }
}

// The collection that held the record is gone (a share removed, a wrong account): unavailable, and no
// record is made anew; once it is back, nothing made meanwhile is lost.
TEST(WebDavAnswers, ACollectionThatVanishedIsUnavailableNotNew) {
    TemporaryFolder folder;
    testing_support::DavTestServer server(Kind::sabre, folder.path(), kDavUser, kDavPassword);
    ASSERT_TRUE(server.running());
    DavPair pair(davFolder(server.url("")));
    const std::string first = pair.a.add("First");
    pair.start();
    pair.run(12);
    ASSERT_EQ(pair.b.uuids(), std::set<std::string>{first});
    const auto collection = server.root() / "sync" / "dorvane";
    const auto away = server.root() / "elsewhere";
    std::filesystem::rename(collection, away);
    const std::string whileAway = pair.a.add("Made while away");
    pair.run(12);
    EXPECT_FALSE(std::filesystem::exists(collection)) << "the store was made anew";
    EXPECT_EQ(pair.a.states.back(), "red");
    EXPECT_NE(pair.a.controller.syncStatusText().find(
                  "Unavailable: the folder that held the record on 127.0.0.1 is gone"),
              std::string::npos)
        << pair.a.controller.syncStatusText();
    std::filesystem::rename(away, collection);
    pair.run(20);
    EXPECT_EQ(pair.a.uuids(), (std::set<std::string>{first, whileAway}));
    EXPECT_EQ(pair.b.uuids(), pair.a.uuids());
}

// nginx names no ETag: with its locks it is used (the checksum in the record's header tells versions
// apart); without them no save can be made safe, and the Sync tab says why.
TEST(WebDavAnswers, AServerWithoutETagsIsUsedUnderItsLocksOrRefusedWithTheReason) {
    TemporaryFolder folder;
    testing_support::DavTestServer nginx(Kind::nginx, folder.path(), kDavUser, kDavPassword);
    ASSERT_TRUE(nginx.running());
    {
        DavPair pair(davFolder(nginx.url("")));
        const std::string first = pair.a.add("On the desktop");
        pair.start();
        pair.run(12);
        EXPECT_EQ(pair.backendA.mode(), WebDavCloudBackend::Mode::locking);
        EXPECT_EQ(pair.b.uuids(), std::set<std::string>{first});
        const std::string second = pair.b.add("On the laptop");
        const std::string third = pair.a.add("At the same time");
        pair.run(25);
        EXPECT_EQ(pair.a.uuids(), (std::set<std::string>{first, second, third}));
        EXPECT_EQ(pair.b.uuids(), pair.a.uuids());
        EXPECT_EQ(pair.a.states.back(), "green") << pair.a.controller.syncStatusText();
    }
    testing_support::FaultyProxy proxy(nginx.port());
    proxy.setRule([](const std::string& m, const std::string&) {
        Fault f;
        if (m == "LOCK")
            f = {Fault::Kind::answer, 405, {}};
        return f;
    });
    DavPair pair(davFolder(proxy.url("")) + "other/");
    pair.a.add("Never overwritten");
    pair.a.startUsingCloud();
    pair.run(6);
    EXPECT_EQ(pair.backendA.mode(), WebDavCloudBackend::Mode::unsafe);
    EXPECT_NE(
        pair.a.controller.syncStatusText().find("this server does not say when a file changed (no ETag)"),
        std::string::npos)
        << pair.a.controller.syncStatusText();
    EXPECT_EQ(pair.a.controller.syncStatusText().find("non-recoverable"), std::string::npos);
}

} // namespace
