// The helper every server test starts its server program with: it must never hang a test nor mistake
// an ended program for a running one.
#include "ServerProcess.h"

#include "TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace testing_support;
using namespace std::chrono_literals;

TEST(ServerProcess, AProgramThatEndsAtStartIsNotReadyNorRunning) {
    ServerProcess quitter({"sh", "-c", "exit 3"});
    EXPECT_FALSE(quitter.start([] { return false; }));
    EXPECT_FALSE(quitter.running());

    ServerProcess missing({"/nonexistent/server"});
    EXPECT_FALSE(missing.start([] { return true; }));
    EXPECT_FALSE(missing.running());
}

TEST(ServerProcess, ItsOutputGoesToTheLogWithItsOwnEnvironmentOverTheTests) {
    TemporaryFolder folder;
    setenv("DORVANE_SERVER_PROBE", "the test's", 1);
    setenv("DORVANE_SERVER_KEPT", "kept", 1);
    ServerProcess talker({"sh", "-c", "echo \"$DORVANE_SERVER_PROBE\"; echo \"$DORVANE_SERVER_KEPT\" >&2"},
                         {"DORVANE_SERVER_PROBE=its own"}, folder / "server.log");
    EXPECT_FALSE(talker.start([] { return false; })); // waits until it has ended
    std::ostringstream log;
    log << std::ifstream(folder / "server.log").rdbuf();
    EXPECT_EQ(log.str(), "its own\nkept\n");
}

TEST(ServerProcess, AServerThatIgnoresSigtermIsKilledAfterTheGrace) {
    TemporaryFolder folder;
    const auto armed = folder / "armed";
    // Ignored signals stay ignored across exec, so sleep keeps ignoring SIGTERM.
    ServerProcess stubborn({"sh", "-c", "trap '' TERM; touch \"$0\"; exec sleep 120", armed.string()});
    ASSERT_TRUE(stubborn.start([&] { return std::filesystem::exists(armed); }));
    stubborn.stop(200ms);
    EXPECT_FALSE(stubborn.running());
}

TEST(ServerProcess, StartWaitsForThePortAndStopEndsTheServer) {
    TemporaryFolder folder;
    const int port = freeLoopbackPort();
    ServerProcess web({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                       folder.path().string(), std::to_string(port)});
    ASSERT_TRUE(web.start(port));
    EXPECT_TRUE(web.running());
    web.stop();
    EXPECT_FALSE(web.running());
}
