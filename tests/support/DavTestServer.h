#pragma once

#include "ServerProcess.h"
#include "SmtpTestServer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A WebDAV server of the test's own on 127.0.0.1, serving a folder under the given one with basic auth:
// Apache's mod_dav_fs (run as the test's own process with its own configuration), SabreDAV under
// `php -S` (which answers as Nextcloud does), or `rclone serve webdav` (which ignores conditional
// requests but locks), or nginx with its dav and dav-ext modules (no ETags in its PROPFIND answers, no
// conditions, but exclusive locks).
class DavTestServer {
public:
    enum class Kind { apache, sabre, rclone, nginx };

    // certificate: Apache only, served over https with it.
    DavTestServer(Kind kind, const std::filesystem::path& folder, std::string user, std::string password,
                  const TestCertificate* certificate = nullptr);
    ~DavTestServer();
    DavTestServer(const DavTestServer&) = delete;
    DavTestServer& operator=(const DavTestServer&) = delete;

    bool running() const { return process_->running(); }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (https with a certificate)
    std::string url(const std::string& path) const;
    // The folder served as "/".
    const std::filesystem::path& root() const { return root_; }

    void stop();
    // Again on the same port; true once it accepts connections.
    bool start();

    static const char* name(Kind kind);

private:
    std::vector<std::string> command() const;

    Kind kind_;
    std::filesystem::path folder_, root_;
    std::string user_, password_;
    int port_ = 0;
    bool tls_ = false;
    std::unique_ptr<ServerProcess> process_;
};

} // namespace testing_support
