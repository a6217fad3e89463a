#pragma once

// Two machines syncing through a real WebDAV server on 127.0.0.1, for the WebDAV store's tests.
#include "DavTestServer.h"
#include "FaultyProxy.h"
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

// Machines a and b, each with its own backend on the same address.
struct DavPair : TwoMachines<cloudsync::WebDavCloudBackend> {
    explicit DavPair(const std::string& address)
        : TwoMachines(address, std::string(kDavUser), std::string(kDavPassword)) {
        a.choice.name = b.choice.name = "127.0.0.1";
    }
    void start() {
        a.startUsingCloud();
        b.startUsingCloud();
    }
};

} // namespace synctest
