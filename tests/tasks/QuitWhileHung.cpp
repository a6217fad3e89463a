// Quitting with every kind of background work hung at once: mail on a server that never answers, a
// calendar reading deaf to its cancellation, evolution-data-server stalled in a call that ignores its
// GCancellable, an alert sound on a sound server that accepted the connection and went quiet. The
// runner they share must let the program go within its deadline, whatever they do afterwards.
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "calendar/CalendarPlugin.h"
#include "calendar/CalendarSources.h"
#include "mail/CurlSmtpTransport.h"
#include "platform/qt/system/SoundQt.h"
#include "tasks/TaskRunner.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Accepts connections and never says a word; what it accepted stays open until it goes.
class SilentListener {
public:
    // A TCP port on 127.0.0.1, or a Unix socket at path.
    explicit SilentListener(const std::string& path = {}) {
        if (path.empty()) {
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            socklen_t length = sizeof a;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
            port = ntohs(a.sin_port);
        } else {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
            EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        }
        EXPECT_EQ(::listen(fd_, 8), 0);
        thread_ = std::thread([this] {
            for (;;) {
                const int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0)
                    return;
                std::lock_guard lock(mutex_);
                clients_.push_back(client);
                connected_.notify_all();
            }
        });
    }
    ~SilentListener() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (int c : clients_)
            ::close(c);
    }
    bool waitConnected() {
        std::unique_lock lock(mutex_);
        return connected_.wait_for(lock, 30s, [this] { return !clients_.empty(); });
    }

    int port = 0;

private:
    int fd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable connected_;
    std::vector<int> clients_;
};

// A calendar service whose reading hears neither its abort flag nor stop(), until the test lets it go.
struct Deafness {
    std::mutex mutex;
    std::condition_variable cv;
    bool hanging = false;
    bool released = false;
};
class DeafService : public calendar::CalendarService {
public:
    explicit DeafService(std::shared_ptr<Deafness> d) : d_(std::move(d)) {}
    std::string name() const override { return "deaf desk"; }
    calendar::Fetched fetch(plist::Date, plist::Date, const std::atomic<bool>&) override {
        std::unique_lock lock(d_->mutex);
        d_->hanging = true;
        d_->cv.notify_all();
        d_->cv.wait(lock, [this] { return d_->released; });
        return {};
    }

private:
    std::shared_ptr<Deafness> d_;
};

} // namespace

TEST(QuitWhileHung, EveryWorkerHungStillQuitsWithinTheDeadline) {
    static int argc = 1;
    static char name[] = "quit_while_hung";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);

    const auto folder =
        std::filesystem::temp_directory_path() / ("dorvane-quit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SilentListener smtpServer;
    SilentListener soundServer((folder / "native").string());
    ::setenv("PULSE_SERVER", ("unix:" + (folder / "native").string()).c_str(), 1);
    // Nothing answers on this bus: evolution-data-server's watch gives up at once, its fetch stalls.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);

    testing_support::LoopScheduler loop;
    testing_support::RecordingLog log;
    testing_support::MemoryPreferencesStore prefs;
    auto deafness = std::make_shared<Deafness>();
    std::atomic<bool> edsInFlight{false};
    using Stall = void (*)(int, std::atomic<bool>*);
    Stall stall = nullptr;

    auto runner = std::make_unique<tasks::TaskRunner>(loop, log);
    auto sources = std::make_unique<calendar::CalendarSources>(*runner, loop, log, prefs, nullptr);
    auto smtp = std::make_unique<mail::CurlSmtpTransport>(*runner);
    auto sound = std::make_unique<platform::SoundQt>(log, *runner, [] { return QAudioDevice(); });

    sources->addService(std::make_unique<DeafService>(deafness));
#ifdef DORVANE_EDS_PLUGIN
    std::string problem;
    auto eds = calendar::loadCalendarService(DORVANE_EDS_PLUGIN, "dorvane_eds_calendars", problem);
    ASSERT_TRUE(eds) << problem;
    void* plugin = dlopen(DORVANE_EDS_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(plugin);
    stall = reinterpret_cast<Stall>(dlsym(plugin, "dorvane_eds_stall_for_tests"));
    ASSERT_TRUE(stall);
    stall(2, &edsInFlight); // deaf to its GCancellable too
    sources->addService(std::move(eds));
#endif
    mail::SmtpRequest request;
    request.host = "127.0.0.1";
    request.port = smtpServer.port;
    request.useSSL = false;
    request.from = "me@example.org";
    request.to = "you@example.org";
    request.message = "Subject: hung\r\n\r\nnever sent\r\n";
    request.timeoutSeconds = 120;
    smtp->start(request, [](mail::SmtpOutcome) { ADD_FAILURE() << "mail answered after the quit"; });
    sound->setFinishedHandler([](bool) { ADD_FAILURE() << "sound answered after the quit"; });
    sound->playOnce(*sound->soundResourceNamed("round_pop_click.wav"));

    ASSERT_TRUE(smtpServer.waitConnected());
    ASSERT_TRUE(soundServer.waitConnected());
    {
        std::unique_lock lock(deafness->mutex);
        ASSERT_TRUE(deafness->cv.wait_for(lock, 30s, [&] { return deafness->hanging; }));
    }
#ifdef DORVANE_EDS_PLUGIN
    for (int i = 0; i < 3000 && !edsInFlight; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(edsInFlight);
#endif
    std::this_thread::sleep_for(100ms); // each is well inside its call now

    // The program's quit: the owners go first, then the runner they share.
    const auto before = std::chrono::steady_clock::now();
    sound.reset();
    smtp.reset();
    sources.reset();
    runner.reset();
    const auto took = std::chrono::steady_clock::now() - before;
    // The deadline, and the little the destructors themselves take on a loaded machine.
    EXPECT_LE(took, tasks::kQuitDeadline + 500ms) << "quitting waited on a hung worker";
    EXPECT_GE(took, tasks::kQuitDeadline - 100ms) << "nothing was left hung: the test proves nothing";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("did not stop in time"), std::string::npos);
    EXPECT_NE(log.lines[0].find("calendar source deaf desk"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("sound 1"), std::string::npos) << log.lines[0];
#ifdef DORVANE_EDS_PLUGIN
    EXPECT_NE(log.lines[0].find("evolution-data-server"), std::string::npos) << log.lines[0];
#endif
    // Mail heard its stop through libcurl's progress callback and was not left behind.
    EXPECT_EQ(log.lines[0].find("mail"), std::string::npos) << log.lines[0];

    // What was left behind comes back to nothing that is gone.
    {
        std::lock_guard lock(deafness->mutex);
        deafness->released = true;
        deafness->cv.notify_all();
    }
    if (stall)
        stall(0, nullptr);
    loop.runUntil([] { return false; }, 0.2);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
