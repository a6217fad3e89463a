/*
 * Finds the reminders due soonest in one pass over the queue, holding a short sorted list instead
 * of sorting every entry, then writes one line for each of those kept.
 */
#include "dates/CalendarArithmetic.h"
#include "i18n/Translate.h"
#include "menu/CountdownText.h"
#include "menu/StatusMenu.h"
#include "store/ReminderQueue.h"

#include <algorithm>
#include <utility>

namespace menu {

namespace {

// Applies to the reminder's text alone; the countdown after it is not shortened.
constexpr std::size_t kToolTipTitleLimit = 40;

} // namespace

std::string nextRemindersText(const MenuInput& input, std::size_t count) {
    const store::ReminderQueue& queue = input.queue;
    // Pairs compare by instant and then by index, so reminders due at the same moment stay in
    // queue order.
    std::vector<std::pair<double, std::size_t>> soonest; // due instant, index; at most count kept
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const plist::Value& due = queue.reminderQueue.at(i);
        // Checking both kinds here lets the loop below call asDate and asString without asking
        // again.
        if (!due.isDate() || i >= queue.reminderDescriptions.size() ||
            !queue.reminderDescriptions.at(i).isString())
            continue;
        const std::pair<double, std::size_t> entry{due.asDate().secondsSince2001, i};
        if (soonest.size() < count) {
            soonest.insert(std::upper_bound(soonest.begin(), soonest.end(), entry), entry);
        } else if (count > 0 && entry < soonest.back()) {
            // With three kept at 10, 20 and 30, an entry at 15 drops 30 and leaves 10, 15, 20.
            soonest.pop_back();
            soonest.insert(std::upper_bound(soonest.begin(), soonest.end(), entry), entry);
        }
    }
    // A queue with entries but none kept gives an empty text, not "No Reminders".
    if (soonest.empty())
        return queue.size() == 0 ? i18n::tr("No Reminders") : std::string();
    std::string text;
    for (const auto& [seconds, index] : soonest) {
        if (!text.empty())
            text += '\n';
        const dates::PlainDate due = queue.reminderQueue.at(index).asDate();
        text += i18n::fill(
            // TRANSLATORS: a line of the tray icon's tool tip: %1 is a reminder's text, %2 the time until it
            // is due ("in 2 hours, 5 minutes")
            i18n::tr("%1: %2"),
            {store::shortenedText(queue.reminderDescriptions.at(index).asString(), kToolTipTitleLimit),
             minuteCountdown(due, input.now, input.locality)});
    }
    return text;
}

} // namespace menu
