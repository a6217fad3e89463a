#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// A real server program run by a test, ended with the object. It never outlives the test: stop() gives
// it a moment to end on SIGTERM, then kills it, so a server held up by an open connection cannot hang
// the test.
class ServerProcess {
public:
    // argv[0] is looked up on PATH; environment holds "NAME=value" entries set over the test's own; with a
    // log, the program's output and errors are appended to it.
    explicit ServerProcess(std::vector<std::string> argv, std::vector<std::string> environment = {},
                           std::filesystem::path log = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts it (if it is not running) and waits until ready() holds; false when it ended first (a server
    // that could not bind its port must never be mistaken for whoever answers there), could not be
    // started, or was not ready in time.
    bool start(const std::function<bool()>& ready,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Ready once 127.0.0.1:port accepts connections.
    bool start(int port, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // False once the program has ended, whoever ended it.
    bool running() const;
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

private:
    std::vector<std::string> argv_, environment_;
    std::filesystem::path log_;
    mutable pid_t pid_ = -1;
};

// A free TCP port on 127.0.0.1, and whether something accepts connections there.
int freeLoopbackPort();
bool acceptsConnections(int port);

// Runs a program with arguments (no shell) and answers its exit status; -1 when it could not start.
int runProgram(const std::vector<std::string>& argv);

} // namespace testing_support
