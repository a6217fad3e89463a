#include "ServerProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The test's environment with the given entries set over it (getenv finds the first of a name only).
std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& mine : entries)
            replaced = replaced || mine.compare(0, name.size(), name) == 0;
        if (!replaced)
            out.push_back(entry);
    }
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment,
            const std::filesystem::path& log) {
    if (argv.empty())
        return -1;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
    }
    auto args = pointers(argv);
    auto envp = pointers(environment);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

} // namespace

int freeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    const int error = errno;
    close(s);
    if (!bound)
        throw std::system_error(error, std::generic_category(), "no free port on 127.0.0.1");
    return ntohs(a.sin_port);
}

bool acceptsConnections(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

int runProgram(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv, environmentWith({}), {});
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ServerProcess::ServerProcess(std::vector<std::string> argv, std::vector<std::string> environment,
                             std::filesystem::path log)
    : argv_(std::move(argv)), environment_(std::move(environment)), log_(std::move(log)) {}

ServerProcess::~ServerProcess() {
    stop();
}

bool ServerProcess::start(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    if (!running())
        pid_ = spawn(argv_, environmentWith(environment_), log_);
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

bool ServerProcess::start(int port, std::chrono::milliseconds timeout) {
    return start([port] { return acceptsConnections(port); }, timeout);
}

bool ServerProcess::running() const {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_)
        pid_ = -1;
    return pid_ > 0;
}

void ServerProcess::stop(std::chrono::milliseconds grace) {
    if (!running())
        return;
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0); // SIGKILL cannot be caught or ignored: this wait ends
        pid_ = -1;
    }
}

} // namespace testing_support
