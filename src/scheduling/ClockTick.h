#pragma once

#include "scheduling/Firing.h"

namespace services {
class Scheduler;
}
namespace store {
class QueueHost;
class QueueSorter;
} // namespace store

namespace scheduling {

class StatusMenu;

// One tick of the one-second clock: sort and save, flush, rebuild the menu, and hand every due entry to
// the firing. There is no schedule of future events; every tick looks at every entry again.
class ClockTick {
public:
    ClockTick(FiringContext& firing, store::QueueHost& host, store::QueueSorter& sorter, StatusMenu& menu,
              services::Scheduler& scheduler)
        : firing_(firing), host_(host), sorter_(sorter), menu_(menu), scheduler_(scheduler) {}

    // The clock's action; runs on the main thread.
    void updateMenu();
    // Hands every entry whose firing time is not later than now to doReminder, saving after each change
    // and telling the sync side once. A fault ends it silently (later entries wait for the next tick).
    void dueCheck();

    // While set (the 20 s after a wake) the tick does everything but the due check.
    bool wait = false;

private:
    void tick();

    FiringContext& firing_;
    store::QueueHost& host_;
    store::QueueSorter& sorter_;
    StatusMenu& menu_;
    services::Scheduler& scheduler_;
};

} // namespace scheduling
