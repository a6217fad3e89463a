// 10,000 scripted adds sent at once to a real Dorvane, with a tray menu request (ShowMenu, what a
// keyboard shortcut or a click asks for) every 100 ms meanwhile, each from a connection of its own.
// Run inside a private session bus: dbus-run-session -- build/release/bench/ScriptBurstBench
// Counters: the burst's wall time, adds per second, and the menu requests' median and longest answer.
#include "TemporaryFolder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

const QString kService = QStringLiteral("org.dorvane.Dorvane");
const QString kPath = QStringLiteral("/org/dorvane/Dorvane");
const QString kInterface = QStringLiteral("org.dorvane.Dorvane.Reminders");

// User and system time of a process so far, from /proc.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The program's name stands in brackets and may itself hold spaces or brackets, so the split
    // starts after the last closing one. The first field is then the process state, and 11 and 12
    // are user and system time.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Both times are in clock ticks: at 100 ticks a second, 150 and 50 make 2.0 s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

void BM_ScriptedBurst(benchmark::State& state) {
    const int adds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TemporaryFolder home;
        for (const char* sub : {"config", "runtime", "data", "cache"})
            std::filesystem::create_directories(home / sub);
        // The XDG base directory rules want the runtime folder open to its owner only.
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The first element names its type so that the braced ones after it are read as the same
        // kind of pair.
        for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                        {"XDG_RUNTIME_DIR", "runtime"},
                                        {"XDG_DATA_HOME", "data"},
                                        {"XDG_CACHE_HOME", "cache"}})
            environment.insert(QLatin1String(name), QString::fromStdString((home / sub).string()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Declared after home and so destroyed before it: QProcess kills a program still running,
        // and only then does its folder go.
        QProcess dorvane;
        dorvane.setProcessEnvironment(environment);
        dorvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        dorvane.start(QStringLiteral(DORVANE_PROGRAM), {});
        QDBusConnection bus = QDBusConnection::sessionBus();
        // A started process cannot be called at once; this waits for its bus name, for at most 30
        // s.
        QDeadlineTimer up(30000);
        while (!bus.interface()->isServiceRegistered(kService).value() && !up.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QDBusConnection menuBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("menu"));
        // The menu's connection is known to Dorvane before the burst, as a tray host's is.
        menuBus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowMenu")),
                     QDBus::Block, 30000);
        state.ResumeTiming();

        QElapsedTimer burst;
        burst.start();
        const QVariant due =
            QVariant::fromValue(QDBusVariant(double(QDateTime::currentSecsSinceEpoch() + 86400)));
        int answered = 0;
        int failed = 0;
        std::vector<double> menuMs;
        QElapsedTimer sinceMenu;
        bool menuPending = false;
        int menuSent = 0;
        QTimer menuTimer;
        QObject::connect(&menuTimer, &QTimer::timeout, [&] {
            // One request is open at a time, because sinceMenu times just one. Ticks that find it
            // unanswered are skipped: an answer after 350 ms lets three pass and the next request
            // goes out at 400 ms, so menu_sent may be lower than the burst's length suggests.
            if (menuPending)
                return;
            menuPending = true;
            ++menuSent;
            sinceMenu.start();
            auto* w = new QDBusPendingCallWatcher(menuBus.asyncCall(
                QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowMenu")),
                60000));
            // The watcher is captured by value, as the pointer is a local of a timer call that has
            // long returned. The signal also comes for an error or a timeout, which clears the
            // flag and is timed like an answer.
            QObject::connect(w, &QDBusPendingCallWatcher::finished, [&, w] {
                menuMs.push_back(double(sinceMenu.nsecsElapsed()) / 1e6);
                menuPending = false;
                // Deleted later, since the watcher is still sending the signal that runs this.
                w->deleteLater();
            });
        });
        menuTimer.start(100);
        std::vector<QDBusPendingCallWatcher*> calls;
        calls.reserve(adds);
        // Sent in slices from the event loop, as fast as it goes, so the menu requests go out meanwhile.
        int sent = 0;
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, [&] {
            // 250 adds for each turn of the event loop, so 10,000 take 40 turns.
            for (const int end = std::min(adds, sent + 250); sent < end; ++sent) {
                // Multiplying by 7919 scatters the dues over 100,000 s: adds 0, 1 and 13 get
                // offsets 0, 7919 and 2947. The factor shares no divisor with 100000, so no two of
                // the 10,000 offsets are equal.
                const int i = sent;
                QDBusMessage add = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                                  QStringLiteral("AddReminder"));
                // Dues spread out of order, so the adds land all over the queue.
                const double seconds =
                    double(QDateTime::currentSecsSinceEpoch() + 3600 + (i * 7919) % 100000);
                // The QDBusVariant wrapper sends the due as a D-Bus variant holding a double; a
                // bare double would change the call's signature.
                add << QStringLiteral("Burst %1").arg(i) << QVariant::fromValue(QDBusVariant(seconds))
                    << QVariantMap();
                auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(add, 120000));
                QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                                 [&](QDBusPendingCallWatcher* w) {
                                     ++answered;
                                     failed += w->isError();
                                 });
                calls.push_back(watcher);
            }
            if (sent == adds)
                sender.stop();
        });
        // An interval of 0 fires each time the loop has handled its waiting events, so answers and
        // menu ticks get their turn between slices.
        sender.start(0);
        QDeadlineTimer deadline(120000);
        while (answered < adds && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Taken before the wait for the last menu answer, which would otherwise count as part of
        // the burst.
        const double seconds = double(burst.nsecsElapsed()) / 1e9;
        menuTimer.stop();
        // The last request gets its answer in before the figures are made up; its handler also
        // writes to locals of this round.
        QDeadlineTimer last(30000);
        while (menuPending && !last.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.PauseTiming();
        for (auto* w : calls)
            delete w;
        std::sort(menuMs.begin(), menuMs.end());
        state.counters["burst_s"] = seconds;
        state.counters["adds_per_s"] = adds / seconds;
        state.counters["failed"] = failed;
        state.counters["menu_requests"] = double(menuMs.size());
        state.counters["menu_sent"] = menuSent;
        // The middle of the sorted times, the upper one for an even count: the third of four. -1
        // stands for no answers at all.
        state.counters["menu_median_ms"] = menuMs.empty() ? -1 : menuMs[menuMs.size() / 2];
        state.counters["menu_max_ms"] = menuMs.empty() ? -1 : menuMs.back();
        // Read before the signal, as the entry in /proc goes when the process does.
        state.counters["dorvane_cpu_s"] = cpuSeconds(dorvane.processId());
        // Quitting saves the burst's last changes: what SIGTERM must not lose.
        ::kill(pid_t(dorvane.processId()), SIGTERM);
        dorvane.waitForFinished(30000);
        // Drops the named connection, so that another round would open a new one under the same
        // name.
        QDBusConnection::disconnectFromBus(QStringLiteral("menu"));
        state.ResumeTiming();
    }
}
// Real time, because the work waited for is done in another process and does not show in this
// one's CPU time.
BENCHMARK(BM_ScriptedBurst)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// Written out because the timers, the event loop and the bus calls need a QCoreApplication, which
// has to exist before the first benchmark runs.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
