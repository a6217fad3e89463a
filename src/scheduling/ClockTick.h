#pragma once

#include "plist/Value.h"
#include "scheduling/Firing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace store {
class QueueHost;
class QueueSorter;
} // namespace store

namespace scheduling {

class StatusMenu;

// What the queue asks of the next tick while nobody watches the menu's countdowns.
struct TickPlan {
    // The earliest firing time still ahead.
    std::optional<plist::Date> nextFiring;
    // An entry due but kept back by its weekday or time window: looked at again after each whole minute.
    bool heldBack = false;
    // A repeating entry due again at once (its offset reaches over its step): the next second, as ever.
    bool dueAgain = false;
    // Some entry's due date is still ahead, so the tool tip's countdowns change with the minutes.
    bool upcoming = false;
};

// One tick of the clock: sort and save, flush, rebuild the menu, and hand every due entry to the firing.
// Every tick looks at every entry again; between ticks, plan() tells when the next one has something to
// do.
class ClockTick {
public:
    ClockTick(FiringContext& firing, store::QueueHost& host, store::QueueSorter& sorter, StatusMenu& menu)
        : firing_(firing), host_(host), sorter_(sorter), menu_(menu) {}

    // The clock's action; runs on the main thread.
    void updateMenu();
    // Hands every entry whose firing time is not later than now to doReminder, saving after each change
    // and telling the sync side once. An entry that cannot be read is stepped over and the check goes on
    // with the next; each such fault is logged once per entry and cause, not at every tick.
    void dueCheck();
    // Read after a tick: its firing times against now, entries that cannot be read left out (a repair
    // saves the queue, which brings a tick).
    TickPlan plan() const;
    // Whether the last due check changed an entry (fired or moved one on).
    bool changedAtLastCheck() const { return changed_; }

    // While set (the 20 s after a wake) the tick does everything but the due check.
    bool wait = false;

private:
    // A fault already logged: the entry's identity (its UUID, or "#index" without one) and the cause.
    using Report = std::pair<std::string, std::string>;

    void tick();
    // Logs the line unless the same entry had the same fault at the previous check.
    void report(std::set<Report>& seen, Report fault, const std::string& line);

    FiringContext& firing_;
    store::QueueHost& host_;
    store::QueueSorter& sorter_;
    StatusMenu& menu_;
    // The faults of the last check; an entry repaired or gone drops out, so a new fault logs again.
    std::set<Report> reported_;
    bool changed_ = false;
    // After a check that found nothing held back: no entry can come due before this instant while the
    // arrays the check reads keep these revisions, so the ticks of an open menu skip the walk until then.
    std::optional<plist::Date> quietUntil_;
    std::array<std::uint64_t, 5> quietRevisions_{};
    std::array<std::uint64_t, 5> revisions() const;
};

} // namespace scheduling
