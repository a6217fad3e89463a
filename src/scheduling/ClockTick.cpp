#include "scheduling/ClockTick.h"

#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "scheduling/Recurrence.h"
#include "scheduling/StatusMenu.h"
#include "store/ElementCheck.h"
#include "store/QueueHost.h"
#include "store/QueueSort.h"
#include "store/ReminderQueue.h"

#include <array>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>

namespace scheduling {

void ClockTick::updateMenu() {
    tick();
}

void ClockTick::tick() {
    changed_ = false;
    try {
        menu_.setStatusTitle();
        sorter_.sort();
        firing_.prefs.flush();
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

namespace {

// What the due test reads, and what the firing reads of a due entry.
constexpr std::array kReadForDueTest = {store::Field::reminderQueue, store::Field::reminderOffsets};
constexpr std::array kReadForFiring = {store::Field::reminderDescriptions, store::Field::reminderRTFs,
                                       store::Field::reminderSendEmail,    store::Field::reminderSendSMS,
                                       store::Field::reminderTasks,        store::Field::reminderIntervals,
                                       store::Field::reminderExtras,       store::Field::reminderRecent,
                                       store::Field::reminderTypes,        store::Field::reminderUUID};

std::string identityOf(const store::ReminderQueue& q, std::size_t i) {
    const plist::Value& uuid = q.reminderUUID.at(i);
    if (uuid.isString() && !uuid.asString().empty())
        return uuid.asString();
    return "#" + std::to_string(i);
}

std::string entryName(const std::string& identity, std::size_t i) {
    const std::string index = "entry " + std::to_string(i);
    return identity.starts_with('#') ? index : index + " (" + identity + ")";
}

// Hands the firing's log lines to the due check, which drops those it wrote a tick ago.
template <class Forward> class ForwardingLog final : public services::Log {
public:
    explicit ForwardingLog(Forward to) : to_(std::move(to)) {}
    void line(std::string_view text) override { to_(text); }

private:
    Forward to_;
};

} // namespace

void ClockTick::report(std::set<Report>& seen, Report fault, const std::string& line) {
    const bool fresh = !reported_.contains(fault) && !seen.contains(fault);
    seen.insert(std::move(fault));
    if (fresh)
        firing_.log.line(line);
}

std::array<std::uint64_t, 5> ClockTick::revisions() const {
    const store::ReminderQueue& q = firing_.queue;
    return {q.reminderQueue.revision(), q.reminderOffsets.revision(), q.reminderRecent.revision(),
            q.reminderIntervals.revision(), static_cast<std::uint64_t>(q.size())};
}

void ClockTick::dueCheck() {
    // Nothing can be due yet and nothing it reads changed: the walk would find what the last one did.
    if (quietUntil_ && firing_.clock.now() < *quietUntil_ && revisions() == quietRevisions_) {
        firing_.queue.syncImportedUIDs();
        return;
    }
    quietUntil_.reset();
    std::set<Report> seen;
    try {
        store::ReminderQueue& queue = firing_.queue;
        queue.syncImportedUIDs();
        bool changed = false;
        // The firing logs its own faults; one that repeats at every tick is written once.
        std::size_t firing = 0;
        ForwardingLog firingLog([&](std::string_view text) {
            report(seen, {identityOf(queue, firing), std::string(text)}, std::string(text));
        });
        FiringContext ctx{firing_.queue, firing_.prefs,  firing_.clock,    firingLog,    firing_.workspace,
                          firing_.mail,  firing_.alerts, firing_.locality, firing_.fired};
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const store::ReminderQueue& q = queue;
            // One entry that cannot be read must not keep the entries after it from firing.
            auto stepOver = [&](const std::string& cause, const std::string& detail) {
                const std::string id = identityOf(q, i);
                report(seen, {id, cause}, "dueCheck - skipping " + entryName(id, i) + ": " + detail);
            };
            try {
                std::optional<store::ElementProblem> problem;
                // The common case is decided without describing anything.
                if (!q.reminderQueue.at(i).isDate() ||
                    !store::isArrayOfNumbers(q.reminderOffsets.at(i), store::kOffsetLength))
                    problem = store::entryProblem(q, i, kReadForDueTest);
                if (!problem) {
                    const plist::Date fireAt =
                        firingTime(q.reminderQueue.at(i).asDate(), q.reminderOffsets.at(i), firing_.locality);
                    if (fireAt > firing_.clock.now())
                        continue;
                    problem = store::entryProblem(q, i, kReadForFiring);
                }
                if (problem) {
                    stepOver(std::string(store::fieldName(problem->field)) + ": " + problem->found,
                             problem->describe(i));
                    continue;
                }
            } catch (const std::exception& e) {
                stepOver(e.what(), e.what());
                continue;
            }
            firing = i;
            if (doReminder(ctx, static_cast<std::int64_t>(i))) {
                changed = changed_ = true;
                host_.saveDefaults();
            }
        }
        changed_ = changed;
        if (changed)
            host_.setDataModificationDate();
    } catch (const std::exception& e) {
        // Saving failed, or the queue could not be walked: the entries not reached keep their reports.
        report(seen, {"", e.what()}, std::string("dueCheck - ") + e.what());
        reported_.merge(seen);
        return;
    }
    // A damaged entry is looked at again every time (its repair may not change these arrays).
    const bool damaged = !seen.empty();
    reported_ = std::move(seen);
    if (const TickPlan next = plan(); !damaged && !next.heldBack && !next.dueAgain) {
        quietUntil_ = next.nextFiring.value_or(plist::Date{std::numeric_limits<double>::infinity()});
        quietRevisions_ = revisions();
    }
}

} // namespace scheduling

namespace scheduling {

TickPlan ClockTick::plan() const {
    TickPlan plan;
    const store::ReminderQueue& q = firing_.queue;
    const plist::Date now = firing_.clock.now();
    for (std::size_t i = 0; i < q.size(); ++i) {
        try {
            if (!q.reminderQueue.at(i).isDate() ||
                !store::isArrayOfNumbers(q.reminderOffsets.at(i), store::kOffsetLength))
                continue;
            const plist::Date due = q.reminderQueue.at(i).asDate();
            if (due > now)
                plan.upcoming = true;
            const plist::Date fireAt = firingTime(due, q.reminderOffsets.at(i), firing_.locality);
            if (fireAt > now) {
                if (!plan.nextFiring || fireAt < *plan.nextFiring)
                    plan.nextFiring = fireAt;
                continue;
            }
            if (wait)
                continue; // the wait's end brings a tick
            const auto index = static_cast<std::int64_t>(i);
            if (q.isRepeatingReminder(index))
                plan.dueAgain = true;
            else if (!q.reminderRecent.at(i).asBool()) // fired ones wait for an edit, which saves
                plan.heldBack = true;
        } catch (const std::exception&) {
            continue; // the due check reports it
        }
    }
    return plan;
}

} // namespace scheduling
