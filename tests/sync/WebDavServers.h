#pragma once

// Two machines syncing through a real WebDAV server on 127.0.0.1, for the WebDAV store's tests.
#include "DavTestServer.h"
#include "FaultyProxy.h"
#include "ImmediateCloudStore.h"
#include "SyncTestSupport.h"
#include "sync/WebDavCloudBackend.h"

#include <memory>
#include <string>

namespace synctest {

inline constexpr const char* kDavUser = "ana";
inline constexpr const char* kDavPassword = "pass word:1";

// The folder the stores use: two levels the server does not have yet, so the first save makes them.
inline std::string davFolder(const std::string& base) {
    return base + "/sync/dorvane/";
}

// Machines a and b, each with its own backend on the same address, passes run in virtual time.
class DavPair {
public:
    DavPair(const std::string& address, cloudsync::WebDavCloudBackend::Options options = {})
        : backendA(address, kDavUser, kDavPassword, options), backendB(address, kDavUser, kDavPassword, options) {
        a.choice.name = b.choice.name = "127.0.0.1";
    }

    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.5) {
            scheduler.advance(0.5);
            scheduler.runPosted();
        }
    }
    void start() {
        a.startUsingCloud();
        b.startUsingCloud();
    }

    cloudsync::WebDavCloudBackend backendA, backendB;
    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    ImmediateCloudStore storeA{scheduler, backendA};
    ImmediateCloudStore storeB{scheduler, backendB};
    Machine a{clock, scheduler, storeA};
    Machine b{clock, scheduler, storeB};
};

} // namespace synctest
