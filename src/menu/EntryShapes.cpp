#include "dates/PlainDate.h"
#include "menu/DamagedEntries.h"
#include "menu/StatusMenu.h"
#include "store/ReminderQueue.h"

#include <algorithm>
#include <numeric>

namespace menu {

// Follows the groups of entryMenuItems row for row: its index and separator, date, countdown and the
// line of its last firing, reminder row, separator; a damaged entry has no date or countdown rows.
std::vector<EntryShape> entryShapes(const MenuInput& input) {
    const store::ReminderQueue& queue = input.queue;
    const MenuSettings& s = input.settings;
    std::vector<EntryShape> shapes(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        EntryShape& shape = shapes[i];
        auto add = [&shape](bool separator) {
            if (separator)
                shape.separators = static_cast<std::uint8_t>(shape.separators | (1u << shape.rows));
            ++shape.rows;
        };
        if (s.showItemIndex) {
            add(false);
            add(true);
        }
        if (entryDamage(queue, i).empty()) {
            if (s.useAbsolute)
                add(false);
            if (s.useCountdown) {
                add(false);
                // "Expired" below a whole second; before that, the last firing when there was one.
                const dates::PlainDate due = queue.reminderQueue[i].asDate();
                if (dates::timeIntervalSince(due, input.now) >= 1.0 &&
                    !(queue.reminderDateTimeFired[i].asDate() == store::kDistantPast))
                    add(false);
            }
        }
        add(false);
        if (i + 1 < queue.size())
            add(true);
    }
    return shapes;
}

std::vector<std::size_t> longestEntries(const MenuInput& input, std::size_t count) {
    const store::ReminderQueue& queue = input.queue;
    auto length = [&queue](std::size_t i) {
        const plist::Value& text = queue.reminderDescriptions.at(i);
        return text.isString() ? text.asString().size() : std::size_t{0};
    };
    std::vector<std::size_t> order(std::min(queue.size(), queue.reminderDescriptions.size()));
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto keep = static_cast<std::ptrdiff_t>(std::min(count, order.size()));
    std::partial_sort(order.begin(), order.begin() + keep, order.end(),
                      [&](std::size_t a, std::size_t b) { return length(a) > length(b); });
    order.resize(static_cast<std::size_t>(keep));
    return order;
}

} // namespace menu
