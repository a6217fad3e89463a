// Runs on a private session bus (dbus-run-session), on which the tests put a StatusNotifierWatcher of
// their own where they need one.
#include "QtTestApplication.h"
#include "platform/qt/tray/TrayHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using testing_support::runUntil;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// A watcher on its own connection that keeps every question until the test answers it: a stuck one.
class HeldWatcher : public QDBusVirtualObject {
public:
    HeldWatcher()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("held-watcher"))) {
        bus.registerVirtualObject(kWatcherPath, this);
        bus.registerService(kWatcherService);
    }
    ~HeldWatcher() override {
        bus.unregisterService(kWatcherService);
        bus.unregisterObject(kWatcherPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("held-watcher"));
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        held.push_back(message);
        return true;
    }
    void answerHost(bool registered) {
        for (const QDBusMessage& question : held)
            bus.send(question.createReply(QVariant::fromValue(QDBusVariant(registered))));
        held.clear();
    }
    void announceHost() {
        bus.send(QDBusMessage::createSignal(kWatcherPath, kWatcherService,
                                            QStringLiteral("StatusNotifierHostRegistered")));
    }

    QDBusConnection bus;
    std::vector<QDBusMessage> held;
};

struct Probe {
    Probe() : probe(platform::desktopTrayProbe()) {
        probe.onChange([this] { ++changes; });
    }
    platform::TrayProbe probe;
    int changes = 0;
};

TEST(TrayHostProbe, NoWatcherIsKnownFromTheBusAndAWatcherThatComesLaterIsSeen) {
    Probe p;
    ASSERT_TRUE(runUntil([&] { return p.probe.noWatcher(); }));
    EXPECT_FALSE(p.probe.sniHostRegistered());
    EXPECT_GE(p.changes, 1);

    HeldWatcher watcher; // NameOwnerChanged
    ASSERT_TRUE(runUntil([&] { return !p.probe.noWatcher() && !watcher.held.empty(); }));
    EXPECT_FALSE(p.probe.sniHostRegistered());
    watcher.answerHost(true);
    ASSERT_TRUE(runUntil([&] { return p.probe.sniHostRegistered(); }));
}

// A stuck watcher holds the question; the probe answers from what it knows and never waits for it.
TEST(TrayHostProbe, AStuckWatcherNeverHoldsTheCallerAndItsLateAnswerCounts) {
    HeldWatcher watcher;
    Probe p;
    ASSERT_TRUE(runUntil([&] { return !watcher.held.empty(); })) << "the host was asked about";
    const int before = p.changes;
    EXPECT_FALSE(p.probe.sniHostRegistered()) << "answered while the question is still held";
    EXPECT_FALSE(p.probe.noWatcher());
    watcher.answerHost(true);
    ASSERT_TRUE(runUntil([&] { return p.probe.sniHostRegistered(); }));
    EXPECT_GT(p.changes, before);
}

TEST(TrayHostProbe, AHostAnnouncedByTheWatcherCountsAtOnce) {
    HeldWatcher watcher;
    Probe p;
    ASSERT_TRUE(runUntil([&] { return !watcher.held.empty(); }));
    watcher.answerHost(false);
    watcher.announceHost();
    ASSERT_TRUE(runUntil([&] { return p.probe.sniHostRegistered(); }));
}

// The panel crashed or its extension was switched off: the host is gone with its watcher.
TEST(TrayHostProbe, AWatcherThatGoesTakesItsHostAlong) {
    auto watcher = std::make_unique<HeldWatcher>();
    Probe p;
    ASSERT_TRUE(runUntil([&] { return !watcher->held.empty(); }));
    watcher->answerHost(true);
    ASSERT_TRUE(runUntil([&] { return p.probe.sniHostRegistered(); }));
    const int before = p.changes;
    watcher.reset();
    ASSERT_TRUE(runUntil([&] { return p.probe.noWatcher(); }));
    EXPECT_FALSE(p.probe.sniHostRegistered());
    EXPECT_GT(p.changes, before);
}

} // namespace
