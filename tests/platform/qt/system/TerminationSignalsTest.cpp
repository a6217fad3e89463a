#include "platform/qt/system/TerminationSignals.h"

#include "QtTestApplication.h"

#include <csignal>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The signals that end a session arrive on the event loop, one call each, in order; a second instance
// never steals them from the first.
TEST(TerminationSignalsTest, EachSignalReachesTheEventLoopOnce) {
    testing_support::qtApplication();
    std::vector<int> received;
    platform::TerminationSignals first([&](int signal) { received.push_back(signal); });
    ASSERT_TRUE(first.active());
    platform::TerminationSignals second([](int) { FAIL() << "the second instance took a signal"; });
    EXPECT_FALSE(second.active());

    ::raise(SIGTERM);
    ::raise(SIGHUP);
    ::raise(SIGINT);
    EXPECT_TRUE(received.empty()); // not inside the handler
    ASSERT_TRUE(testing_support::runUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
}

} // namespace
