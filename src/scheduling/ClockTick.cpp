/*
 * Runs the regular tick on the main thread: sort, flush, rebuild the menu, and fire what is due.
 * Faults are caught at two levels: one in the due check still lets the menu be completed, while
 * one elsewhere in the tick is logged and ends it.
 */
#include "scheduling/ClockTick.h"

#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Scheduler.h"
#include "scheduling/Recurrence.h"
#include "scheduling/StatusMenu.h"
#include "store/QueueHost.h"
#include "store/QueueSort.h"
#include "store/ReminderQueue.h"

#include <exception>

namespace scheduling {

void ClockTick::updateMenu() {
    scheduler_.runOnMain([this] { tick(); });
}

void ClockTick::tick() {
    try {
        menu_.setStatusTitle();
        sorter_.sort();
        firing_.prefs.flush();
        // Sampled once, so a menu the user has open is left as it is while the due check still
        // runs.
        const bool building = !menu_.isMenuOpen();
        if (building)
            menu_.startMenu();
        if (!wait)
            dueCheck();
        if (!building)
            return;
        menu_.addEntryItems();
        menu_.updateHotKeys(firing_.prefs.boolValue("useGlobalHotKeys"));
        menu_.attachMenu();
    } catch (const std::exception& e) {
        firing_.log.line(e.what());
    }
}

void ClockTick::dueCheck() {
    try {
        store::ReminderQueue& queue = firing_.queue;
        queue.syncImportedUIDs();
        bool changed = false;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const store::ReminderQueue& q = queue;
            const plist::Date fireAt =
                firingTime(q.reminderQueue.at(i).asDate(), q.reminderOffsets.at(i), firing_.locality);
            if (fireAt <= firing_.clock.now() && doReminder(firing_, static_cast<std::int64_t>(i))) {
                changed = true;
                // If a later entry throws, the changes made so far have already been saved.
                host_.saveDefaults();
            }
        }
        if (changed)
            host_.setDataModificationDate();
    } catch (const std::exception&) {
        // A damaged entry ends this tick's due check without a word; it fails again next tick.
    }
}

} // namespace scheduling
