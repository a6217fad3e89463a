#pragma once

#include "store/QueueHost.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {

class ReminderQueue;
struct ReminderEntry;

// The ten orders, numbered as stored under "sortType".
enum class SortOrder : std::int32_t {
    byDate = 1,
    byDateReverse,
    byDateCreated,
    byDateCreatedReverse,
    byName,
    byNameReverse,
    byDateTimeFired,
    byDateTimeFiredReverse,
    byDateModified,
    byDateModifiedReverse,
};

// The order's text for the count line ("date", "reverse name", ...), or nothing outside 1 to 10.
std::optional<std::string> sortOrderText(std::int32_t sortType);

// The stable order of the queue under one of the orders: element k is the index of the entry that
// belongs at k. Throws plist::TypeError (or std::invalid_argument) when a key cannot be compared.
// Names compare by simple Unicode case folding, code point by code point, then by UTF-16 unit:
// "apple" equals "Apple", and no locale's collation is involved.
std::vector<std::size_t> sortedOrder(const ReminderQueue& queue, SortOrder order);

// Sorting as the clock tick and the "Sort Queue" menu use it.
class QueueSorter {
public:
    explicit QueueSorter(StoreContext& ctx) : ctx_(ctx) {}

    // The current order, loaded from "sortType" by the owner at start-up.
    std::int32_t sortType = 1;

    // Sorts by sortType and saves; beeps and does nothing else when sortType is not an order.
    void sort();
    // Adds a new entry where the next sort would put it: after every entry that sorts before it or
    // equal to it, found by binary search while the queue is known to be in the current order (sorted by
    // this sorter and changed since only by its adds), and appended otherwise, for the next sort to place.
    // Throws std::out_of_range, changing nothing, when the queue's arrays are not in step.
    void add(const ReminderEntry& entry);

    // The count line's text of the current order; beeps and answers nothing when it is not an order.
    std::optional<std::string> sortTypeText();

    // Menu actions: choose the order and store it; the next tick sorts.
    void sortByDate() { choose(SortOrder::byDate); }
    void sortByDateReverse() { choose(SortOrder::byDateReverse); }
    void sortByDateCreated() { choose(SortOrder::byDateCreated); }
    void sortByDateCreatedReverse() { choose(SortOrder::byDateCreatedReverse); }
    void sortByName() { choose(SortOrder::byName); }
    void sortByNameReverse() { choose(SortOrder::byNameReverse); }
    void sortByDateTimeFired() { choose(SortOrder::byDateTimeFired); }
    void sortByDateTimeFiredReverse() { choose(SortOrder::byDateTimeFiredReverse); }
    void sortByDateModified() { choose(SortOrder::byDateModified); }
    void sortByDateModifiedReverse() { choose(SortOrder::byDateModifiedReverse); }

    // Sorts the queue in one order (the queue stays unmoved when a key cannot be compared) and saves.
    void doSort(SortOrder order);
    void doSortByDate() { doSort(SortOrder::byDate); }
    void doSortByDateReverse() { doSort(SortOrder::byDateReverse); }
    void doSortByDateCreated() { doSort(SortOrder::byDateCreated); }
    void doSortByDateCreatedReverse() { doSort(SortOrder::byDateCreatedReverse); }
    void doSortByName() { doSort(SortOrder::byName); }
    void doSortByNameReverse() { doSort(SortOrder::byNameReverse); }
    void doSortByDateTimeFired() { doSort(SortOrder::byDateTimeFired); }
    void doSortByDateTimeFiredReverse() { doSort(SortOrder::byDateTimeFiredReverse); }
    void doSortByDateModified() { doSort(SortOrder::byDateModified); }
    void doSortByDateModifiedReverse() { doSort(SortOrder::byDateModifiedReverse); }

private:
    void choose(SortOrder order);
    std::optional<std::size_t> placeFor(const ReminderEntry& entry) const;

    StoreContext& ctx_;
    // The order the queue was last found in, and its key array's revision then: while the revision is
    // unchanged, nothing has touched the keys.
    struct Sorted {
        std::int32_t sortType;
        std::uint64_t revision;
    };
    std::optional<Sorted> sorted_;
};

} // namespace store
