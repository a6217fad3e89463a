// What the tick costs on a real tray menu (QMenu and QActions, offscreen): the whole tick while the menu is
// closed (nothing is built) and while it is open (its countdowns updated in place), the menu's first
// showing (the tree built, applied to an empty menu and laid out), and applying a tree alone when only
// the countdowns moved.
#include "AppHarness.h"
#include "app/AppController.h"
#include "app/TrayStatusMenu.h"
#include "platform/qt/tray/StatusItemQt.h"
#include "platform/qt/tray/TrayMenu.h"
#include "platform/services/HotKeys.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Made before the first benchmark runs; offscreen unless the caller chose a platform.
QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "TrayBench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

class NoHotKeys : public services::HotKeys {
public:
    bool registerHotKey(int) override { return false; }
    void unregisterHotKey(int) override {}
    bool isRegistered(int) const override { return false; }
    void setHandler(std::function<void(int)>) override {}
};

// The application as main() wires it, with virtual time, stored settings in memory and a status item
// that never finds a tray (so it only keeps its menu current, as it does while waiting for one).
struct TrayApp : testing_support::AppHarness {
    NoHotKeys hotKeys;
    platform::StatusItemQt statusItem{clock, scheduler, log,
                                      platform::TrayProbe{[] { return false; }, [] { return false; }}};
    app::TrayStatusMenu trayMenu{{statusItem, hotKeys, prefs, clock, log, nullAlerts, nullMail, locality}};
    std::unique_ptr<app::AppController> controller;

    explicit TrayApp(std::size_t n) : AppHarness(plist::Date{700000000.0}, {"Europe/Berlin", "en_US"}) {
        plist::Array due, text;
        for (std::size_t i = 0; i < n; ++i) {
            due.emplace_back(plist::Date{800000000.0 + static_cast<double>(i) * 2222});
            text.emplace_back("Reminder number " + std::to_string(i) + ": a text of everyday length");
        }
        prefs.set("reminderQueue", due);
        prefs.set("reminderDescriptions", text);
        prefs.set("useCountdown", true);
        controller = std::make_unique<app::AppController>(appServices({.menu = &trayMenu}));
        trayMenu.setController(*controller);
        controller->init();
    }
};

void tick(benchmark::State& state, bool open) {
    application();
    TrayApp app(static_cast<std::size_t>(state.range(0)));
    QMenu* menu = app.statusItem.trayMenu().menu();
    if (open)
        emit menu->aboutToShow();
    for (auto _ : state) {
        app.clock.advance(1);
        if (open)
            emit menu->hovered(nullptr); // the user is still there
        app.controller->updateMenu();
    }
    const auto& stats = app.statusItem.lastMenuStats();
    state.counters["actions"] = static_cast<double>(menu->actions().size());
    state.counters["textChanges"] = static_cast<double>(stats.textChanges);
    state.counters["otherChanges"] = static_cast<double>(stats.total() - stats.textChanges);
    if (!app.log.lines.empty())
        state.SkipWithError(app.log.lines.front().c_str());
}

void BM_TickMenuClosed(benchmark::State& state) {
    tick(state, false);
}

void BM_TickMenuOpen(benchmark::State& state) {
    tick(state, true);
}

// From the click to a painted menu: the rows built from the queue and applied (the entries as one list,
// or with the second argument 0 as an action each, as for a menu the desktop exports), the menu laid
// out, shown and painted once.
void BM_MenuFirstShow(benchmark::State& state) {
    application();
    TrayApp app(static_cast<std::size_t>(state.range(0)));
    platform::TrayMenu& trayMenu = app.statusItem.trayMenu();
    trayMenu.setListedEntries(state.range(1) != 0);
    QMenu* menu = trayMenu.menu();
    for (auto _ : state) {
        app.statusItem.menuAboutToShow();
        trayMenu.fitInto(760);
        menu->setMaximumHeight(760);
        menu->popup(QPoint(0, 0));
        benchmark::DoNotOptimize(menu->grab());
        state.PauseTiming();
        menu->hide();
        trayMenu.release();
        app.clock.advance(1);
        app.statusItem.menuOutdated();
        state.ResumeTiming();
    }
}

// Records the trees the tick hands over, to apply them again without the rest of the tick.
class RecordingStatusItem : public services::StatusItem {
public:
    std::vector<menu::Item> trees;
    void setIcon(const std::string&) override {}
    void setTitle(const std::string&) override {}
    void setMenu(const menu::Item& root) override { trees.push_back(root); }
    bool isMenuOpen() const override { return false; }
    void setChoiceHandler(std::function<void(const Choice&)>) override {}
};

// Two trees one second apart, applied in turn: every countdown label changes, nothing else.
void BM_ApplyMenu(benchmark::State& state) {
    application();
    TrayApp app(static_cast<std::size_t>(state.range(0)));
    RecordingStatusItem recorder;
    app::TrayStatusMenu recording{
        {recorder, app.hotKeys, app.prefs, app.clock, app.log, app.nullAlerts, app.nullMail, app.locality}};
    recording.setController(*app.controller);
    for (int i = 0; i < 2; ++i) {
        app.clock.advance(1);
        recording.startMenu();
        recording.addEntryItems();
        recording.attachMenu();
    }
    platform::TrayMenu menu(false);
    menu.apply(recorder.trees[0]);
    std::size_t next = 1;
    for (auto _ : state) {
        menu.apply(recorder.trees[next]);
        next ^= 1;
    }
    state.counters["textChanges"] = static_cast<double>(menu.lastStats().textChanges);
    state.counters["otherChanges"] =
        static_cast<double>(menu.lastStats().total() - menu.lastStats().textChanges);
}

} // namespace

BENCHMARK(BM_TickMenuClosed)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TickMenuOpen)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MenuFirstShow)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({50000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ApplyMenu)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
