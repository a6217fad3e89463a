#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// An HTTP proxy of the test's own on 127.0.0.1 in front of a server on another loopback port, one
// request per connection. For each request the test's rule decides: pass it on, answer with a status of
// its own (codes the real servers will not give), pass it on and cut the answer halfway (the server
// took it; the client never hears), or pass on only the first half of its body, as all there is, and
// answer nothing (what a server stopped mid-write leaves, and the client never hears).
class FaultyProxy {
public:
    struct Fault {
        enum class Kind {
            none,
            answer,
            cutAnswer,
            cutBody,
            refuse,
            stall
        }; // stall: no answer until the proxy ends
        Kind kind = Kind::none;
        int status = 0;
        std::string header;    // one extra header line for an answer, e.g. "Retry-After: 1"
        std::string body = {}; // an answer's body: an HTML page, a cut multistatus
    };
    using Rule = std::function<Fault(const std::string& method, const std::string& path)>;

    explicit FaultyProxy(int targetPort);
    ~FaultyProxy();
    FaultyProxy(const FaultyProxy&) = delete;
    FaultyProxy& operator=(const FaultyProxy&) = delete;

    void setRule(Rule rule);
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    // The methods seen, in order.
    std::vector<std::string> methods() const;
    void clearMethods();

private:
    void serve(int client);

    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    Rule rule_;
    std::vector<std::string> methods_;
    std::thread acceptor_;
    std::condition_variable done_;
    int active_ = 0; // connections being served
};

} // namespace testing_support
