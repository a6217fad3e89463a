/*
 * Checks that one holder of a folder's lock serves every later start for that folder, through the
 * socket dorvane.socket inside it. Each test gets a temporary folder of its own, so no lock or
 * socket is shared between tests. The test's thread claims, then listens, then waits in runUntil
 * or runFor, because the listener answers on that same thread. Later starts therefore run on a
 * second thread, in a forked child or as separate probe processes. What they hand over is
 * collected by a handler and compared.
 */
#include "platform/qt/system/SingleInstance.h"

#include "QtTestApplication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstance;
using Claim = platform::SingleInstance::Claim;
using testing_support::qtApplication;
using testing_support::runUntil;

namespace {

// Each request adds one list, an empty one too, so received.size() counts requests and not files.
// The handler points back to this object, which must stay in place while requests are served.
struct Requests {
    std::vector<QStringList> received;
    SingleInstance::Handler handler() {
        return [this](const QStringList& files) { received.push_back(files); };
    }
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        // A fatal failure in SetUp keeps gtest from running the test body.
        ASSERT_TRUE(folder.isValid());
    }

    // A later start, in a thread of its own so that this one can serve it; the claim's answer.
    Claim claimFromAnotherStart(const QStringList& files, int waitMs = 3000) {
        // The lambda borrows files and waitMs by reference, which holds because get() below waits
        // for the thread before this function returns.
        auto answer = std::async(std::launch::async,
                                 [&] { return SingleInstance(folder.path()).claim(files, waitMs); });
        // Polls with a zero wait so that the listener keeps running in between. The limit lies 5 s
        // above the claim's own: a claim given 500 ms gets 5500 ms here.
        runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                 waitMs + 5000);
        return answer.get();
    }

    // A raw connection that sends these bytes and stays open.
    int rawClient(const QByteArray& bytes = {}) {
        // The caller owns the descriptor and has to close it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(folder.filePath("dorvane.socket"));
        // The path must leave room for a final zero in sun_path; that zero comes from the cleared
        // address.
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // On Linux this succeeds as soon as the connection is queued, so the listener on this same
        // thread need not accept it first.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!bytes.isEmpty()) {
            EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        }
        return fd;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesOverAndEnds) {
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim({}), Claim::instance);
    Requests requests;
    ASSERT_TRUE(first.listen(requests.handler()));

    EXPECT_EQ(claimFromAnotherStart({}), Claim::handedOver);
    ASSERT_TRUE(runUntil([&] { return requests.received.size() == 1; }));
    EXPECT_TRUE(requests.received[0].isEmpty()); // just come forward

    const QString odd =
        QStringLiteral("/data/two\nlines \u00e9t\u00e9.dorvane"); // the old line protocol broke here
    // The relative name is expected back as an absolute path, since an instance started in another
    // directory would resolve it differently.
    EXPECT_EQ(claimFromAnotherStart({"/data/week.dorvane", "relative name.dorvane", odd}), Claim::handedOver);
    ASSERT_TRUE(runUntil([&] { return requests.received.size() == 2; }));
    EXPECT_EQ(
        requests.received[1],
        (QStringList{"/data/week.dorvane", QDir::current().absoluteFilePath("relative name.dorvane"), odd}));
}

TEST_F(SingleInstanceTest, ALaterStartHandsAMacImportOverAfterItsFiles) {
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim({}), Claim::instance);
    // Both handlers write into one list, which makes the order between files and import visible.
    std::vector<QString> events;
    ASSERT_TRUE(first.listen([&](const QStringList& files) { events.push_back("open " + files.join(' ')); }));
    first.setImportHandler([&](const QString& path) { events.push_back("import " + path); });
    auto later = std::async(std::launch::async, [&] {
        return SingleInstance(folder.path())
            .claim({QStringLiteral("/tmp/a.dorvane")}, QStringLiteral("/tmp/Mac.plist"));
    });
    // The result is not checked here: after a time-out the comparison of events fails and shows
    // what did arrive.
    runUntil([&] { return events.size() == 2; });
    EXPECT_EQ(later.get(), Claim::handedOver);
    EXPECT_EQ(events, (std::vector<QString>{"open /tmp/a.dorvane", "import /tmp/Mac.plist"}));
}

TEST_F(SingleInstanceTest, AHolderThatNeverAnswersIsNoReasonToRunASecondCopy) {
    SingleInstance holder(folder.path());
    ASSERT_EQ(holder.claim({}), Claim::instance); // holds the lock but does not listen
    EXPECT_EQ(claimFromAnotherStart({"/a.dorvane"}, 500), Claim::noAnswer);
}

TEST_F(SingleInstanceTest, TheLockOfAnInstanceThatEndedIsFreeAndItsSocketIsReplaced) {
    {
        SingleInstance ended(folder.path());
        ASSERT_EQ(ended.claim({}), Claim::instance);
    }
    // An empty plain file is enough, as bind refuses any path that already exists.
    QFile stale(folder.filePath("dorvane.socket")); // as a crashed instance leaves it
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance instance(folder.path());
    ASSERT_EQ(instance.claim({}), Claim::instance);
    Requests requests;
    ASSERT_TRUE(instance.listen(requests.handler()));
    EXPECT_EQ(claimFromAnotherStart({}), Claim::handedOver);
    EXPECT_TRUE(runUntil([&] { return requests.received.size() == 1; }));
}

TEST_F(SingleInstanceTest, CarelessAndHostileClientsLeaveTheListenerServing) {
    // Limits small enough to be passed quickly: ten silent connections against 4 clients, 8000
    // bytes against 4096.
    SingleInstance instance(folder.path(), {.clients = 4, .requestBytes = 4096, .requestTimeoutMs = 300});
    ASSERT_EQ(instance.claim({}), Claim::instance);
    Requests requests;
    ASSERT_TRUE(instance.listen(requests.handler()));

    std::vector<int> held;
    for (int i = 0; i < 10; ++i)
        held.push_back(rawClient());                                           // connect and say nothing
    // The explicit 4 is needed because the bytes start with zeros, where a C string would end.
    held.push_back(rawClient(QByteArray("\x00\x00\x00\x08", 4) + "nonsense")); // not a request
    held.push_back(rawClient(QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(8000, 'x'))); // too large
    testing_support::runFor(100);
    // Together with the 100 ms before, 600 ms pass, twice the request time-out.
    testing_support::runFor(500); // past the time-out: the silent ones are dropped
    EXPECT_EQ(claimFromAnotherStart({"/after.dorvane"}), Claim::handedOver);
    ASSERT_TRUE(runUntil([&] { return requests.received.size() == 1; }));
    EXPECT_EQ(requests.received[0], QStringList{"/after.dorvane"});
    // Closed only now, so the handover above had to succeed while the careless clients still held
    // their ends open.
    for (int fd : held)
        ::close(fd);
}

TEST_F(SingleInstanceTest, MoreConnectionsThanDescriptorsLeaveTheSocketWorking) {
    // Neither the client limit nor the 60 s time-out may end the flood's connections, so that
    // descriptors are what runs out.
    SingleInstance instance(folder.path(),
                            {.clients = 100000, .requestBytes = 4096, .requestTimeoutMs = 60000});
    ASSERT_EQ(instance.claim({}), Claim::instance);
    Requests requests;
    ASSERT_TRUE(instance.listen(requests.handler()));

    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Inherited descriptors leave gaps below the highest open one: count free numbers, not the top.
    std::set<int> open;
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        open.insert(entry.toInt());
    int limit = 0;
    // With 0, 1, 2, 3 and 5 open, the loop counts 4 and 6 as free and stops at limit 7, the first
    // number no longer allowed.
    for (int free = 0; free < 2; ++limit) // two left for the listener: the flood outruns them for sure
        free += open.count(limit) ? 0 : 1;
    rlimit tight = saved;
    // Only the soft limit drops; the hard one stays, so the process may raise it again afterwards.
    tight.rlim_cur = rlim_t(limit);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder.filePath("dorvane.socket"));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const pid_t flooder = ::fork();
    // The child closes its copy of release[1] first, or its read below would never see the end of
    // the pipe when the parent closes the other copy.
    if (flooder == 0) { // no Qt and no allocation here: plain system calls only
        ::close(release[1]);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        for (int i = 0; i < 300; ++i) {
            // Must not block: once the queue is full, a blocking connect would wait for the
            // parent, which itself waits in read for the child.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address); // in progress
        }
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1); // hold every connection until told
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    testing_support::runFor(500); // the instance meets the flood with no descriptor to spare
    EXPECT_TRUE(QFile::exists(folder.filePath("dorvane.socket")));
    ::close(release[1]);
    ::waitpid(flooder, nullptr, 0);
    testing_support::runFor(200);
    // Restored before the next claim, because that later start needs descriptors in this same
    // process.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    for (int fd : {ready[0], ready[1], release[0]})
        ::close(fd);

    EXPECT_EQ(claimFromAnotherStart({"/later.dorvane"}), Claim::handedOver);
    ASSERT_TRUE(runUntil([&] { return !requests.received.empty(); }));
    EXPECT_EQ(requests.received.back(), QStringList{"/later.dorvane"});
}

TEST_F(SingleInstanceTest, TwentySimultaneousStartsLeaveOneInstanceWithEveryFile) {
    const QString log = folder.filePath("probe.log");
    const QString probe = QStringLiteral(DORVANE_SINGLE_INSTANCE_PROBE);
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 20; ++i) {
        auto start = std::make_unique<QProcess>();
        // The probe that becomes the instance does not log its own file, so it waits for 20 - 1 =
        // 19 requests.
        start->start(probe, {folder.path(), QStringLiteral("/files/%1.dorvane").arg(i), log, "19"});
        starts.push_back(std::move(start));
    }
    int handedOver = 0;
    for (auto& start : starts) {
        // 30 s outlasts the probe's own limits of 10 s for the claim and 20 s for serving.
        ASSERT_TRUE(start->waitForFinished(30000));
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
        handedOver += start->exitCode() == 0 ? 1 : 0;
    }
    EXPECT_EQ(handedOver, 20); // the instance itself ends with 0 once it had all 19 requests

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.count("instance"), 1);
    lines.removeAll("instance");
    // Needed beside the exit codes, since a probe whose 20 s ran out also ends with 0.
    EXPECT_EQ(lines.size(), 19);
    lines.removeDuplicates();
    // If one file came twice and another got lost, the count above would still be 19, but this one
    // 18.
    EXPECT_EQ(lines.size(), 19); // every file once, from every start but the instance's own
}
