/*
 * Sorts the reminder queue by one of ten orders and finds the place of a new entry without a full
 * sort. Each order names a key array and a direction; the keys are read out first, a permutation
 * is worked out from them, and only then is the queue moved. After a sort the sorter remembers the
 * order and the key array's revision. An add relies on that record for its binary search and falls
 * back to appending when it no longer matches. Choosing an order only stores it, so the queue
 * moves at the next sort.
 */
#include "store/QueueSort.h"

#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "plist/Utf.h"
#include "store/ReminderQueue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace store {

namespace {

// One order: the array that supplies the keys, the direction, and the untranslated text that
// sortOrderText translates. The position in kOrders is the stored number minus one, so rows must
// not be moved or inserted without changing SortOrder to match.
struct OrderInfo {
    Field key;
    bool descending;
    const char* text;
};

// TRANSLATORS: the order of the queue, in the tray menu's "7 items, sorted by: …"
constexpr std::array<OrderInfo, 10> kOrders = {{
    {Field::reminderQueue, false, i18n::noop("date")},
    {Field::reminderQueue, true, i18n::noop("reverse date")},
    {Field::reminderDateTimeCreated, true, i18n::noop("creation date")},
    {Field::reminderDateTimeCreated, false, i18n::noop("reverse creation date")},
    {Field::reminderDescriptions, false, i18n::noop("name")},
    {Field::reminderDescriptions, true, i18n::noop("reverse name")},
    {Field::reminderDateTimeFired, true, i18n::noop("fired date")},
    {Field::reminderDateTimeFired, false, i18n::noop("reverse fired date")},
    {Field::reminderDateTimeModified, true, i18n::noop("modification date")},
    {Field::reminderDateTimeModified, false, i18n::noop("reverse modification date")},
}};

// The bounds must follow the length of kOrders, since callers index the table on the strength of
// this test.
bool isOrder(std::int32_t sortType) {
    return sortType >= 1 && sortType <= 10;
}

const OrderInfo& info(SortOrder order) {
    const auto n = static_cast<std::int32_t>(order);
    // An enum with a fixed underlying type can hold any number of that type, so the range is
    // checked before it becomes an index.
    if (!isOrder(n))
        throw std::invalid_argument("no sort order " + std::to_string(n));
    return kOrders[static_cast<std::size_t>(n - 1)];
}

// The fired-date and modified-date orders report a failed sort themselves.
bool logsSortFailure(SortOrder order) {
    return static_cast<std::int32_t>(order) >= 7;
}

// Folds one code point to one code point, so "ß" does not become "ss" and the two stay different
// names.
std::u16string foldedName(const plist::Value& v) {
    std::u16string text = plist::utf8ToUtf16(v.asString()); // TypeError for a non-string
    std::u16string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(c)) {
            folded.push_back(static_cast<char16_t>(c));
        } else {
            folded.push_back(static_cast<char16_t>(U16_LEAD(c)));
            folded.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return folded;
}

double instant(const plist::Value& v) {
    const double seconds = v.asDate().secondsSince2001; // TypeError for a non-date
    // NaN compares false with everything, which would break the strict weak ordering that
    // std::stable_sort requires.
    if (std::isnan(seconds))
        throw plist::TypeError("a date without an instant cannot be compared");
    return seconds;
}

// Returns indices and leaves the keys alone. Keys 3, 1, 3, 2 give 1, 3, 0, 2 ascending and 0, 2,
// 3, 1 descending; in both, index 0 stays ahead of its equal at index 2.
template <class Key> std::vector<std::size_t> stableOrder(const std::vector<Key>& keys, bool descending) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The normal case at every tick: one pass over the neighbours finds nothing out of order.
    auto inversion =
        descending ? std::adjacent_find(keys.begin(), keys.end(), [](auto& a, auto& b) { return a < b; })
                   : std::adjacent_find(keys.begin(), keys.end(), [](auto& a, auto& b) { return b < a; });
    if (inversion == keys.end())
        return order;
    // Only strictly out-of-order pairs move, so equal keys keep their order, as an exchange walk does.
    if (descending)
        std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return keys[b] < keys[a]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return keys[a] < keys[b]; });
    return order;
}

// Reads every key before comparing any, so a key of the wrong type throws while the queue is still
// untouched.
template <class Key, class Read>
std::vector<std::size_t> orderBy(const EntryArray& array, bool descending, Read read) {
    std::vector<Key> keys;
    keys.reserve(array.size());
    for (const auto& v : array)
        keys.push_back(read(v));
    return stableOrder(keys, descending);
}

bool isIdentity(const std::vector<std::size_t>& order) {
    for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] != k)
            return false;
    return true;
}

} // namespace

std::optional<std::string> sortOrderText(std::int32_t sortType) {
    if (!isOrder(sortType))
        return std::nullopt;
    return i18n::translated(kOrders[static_cast<std::size_t>(sortType - 1)].text);
}

std::vector<std::size_t> sortedOrder(const ReminderQueue& queue, SortOrder order) {
    const OrderInfo& o = info(order);
    const EntryArray& keys = queue.array(o.key);
    if (o.key == Field::reminderDescriptions)
        return orderBy<std::u16string>(keys, o.descending, foldedName);
    return orderBy<double>(keys, o.descending, instant);
}

void QueueSorter::sort() {
    if (!isOrder(sortType)) {
        ctx_.dialogs.beep();
        return;
    }
    try {
        doSort(static_cast<SortOrder>(sortType));
    } catch (const std::exception& e) {
        ctx_.log.line(e.what());
    }
}

// Gives a place only if the last recorded sort used the current sortType, the key array's revision
// is unchanged and the arrays are in step. Otherwise the search could run over unsorted keys.
std::optional<std::size_t> QueueSorter::placeFor(const ReminderEntry& entry) const {
    const ReminderQueue& queue = ctx_.queue;
    if (!sorted_ || sorted_->sortType != sortType || !isOrder(sortType))
        return std::nullopt;
    const OrderInfo& o = info(static_cast<SortOrder>(sortType));
    const EntryArray& keys = queue.array(o.key);
    if (keys.revision() != sorted_->revision || !queue.inStep())
        return std::nullopt;
    // The first entry that sorts strictly after the new one: a stable sort keeps the new entry, last
    // in the queue, behind all its equals.
    const auto firstAfter = [&](auto read) {
        const auto key = read(entry.field(o.key));
        std::size_t low = 0;
        std::size_t high = keys.size();
        // Entries before low sort before or equal to the new key, and entries from high on sort
        // strictly after it. With dates 10, 20, 20, 30 and a new 20 ascending, mid 2 moves low to
        // 3, mid 3 moves high to 3, and the place is 3.
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            const auto other = read(keys[mid]);
            if (o.descending ? other < key : key < other)
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    };
    try {
        if (o.key == Field::reminderDescriptions)
            return firstAfter(foldedName);
        return firstAfter(instant);
    } catch (const std::exception&) {
        return std::nullopt; // a key that cannot be compared: the next sort says so
    }
}

void QueueSorter::add(const ReminderEntry& entry) {
    ctx_.queue.syncImportedUIDs();
    const auto place = placeFor(entry);
    if (!place) {
        ctx_.queue.append(entry);
        return;
    }
    ctx_.queue.insert(*place, entry);
    const ReminderQueue& queue = ctx_.queue;
    // sorted_ is set here, because placeFor returns a place only when it is. Taking the revision
    // after the insert lets the next add search again; with the old one it would append.
    sorted_->revision = queue.array(info(static_cast<SortOrder>(sortType)).key).revision();
}

std::optional<std::string> QueueSorter::sortTypeText() {
    auto text = sortOrderText(sortType);
    if (!text)
        ctx_.dialogs.beep();
    return text;
}

// Leaves sorted_ as it is: its sortType then differs from the new one, so placeFor declines and
// adds append until the next sort.
void QueueSorter::choose(SortOrder order) {
    sortType = static_cast<std::int32_t>(order);
    ctx_.prefs.set("sortType", sortType);
}

void QueueSorter::doSort(SortOrder order) {
    const OrderInfo& o = info(order);
    // Cleared before any work, so a sort that fails midway leaves no record for placeFor to rely
    // on.
    sorted_.reset();
    try {
        // With fewer than two keys there is nothing to move and no key is read, yet the order is
        // still recorded below.
        if (ctx_.queue.array(o.key).size() >= 2) {
            ctx_.queue.syncImportedUIDs();
            auto permutation = sortedOrder(ctx_.queue, order);
            if (!isIdentity(permutation)) // the normal case: already in order, nothing moves
                ctx_.queue.reorder(permutation);
        }
        const ReminderQueue& queue = ctx_.queue;
        if (queue.inStep())
            sorted_ = Sorted{static_cast<std::int32_t>(order), queue.array(o.key).revision()};
    } catch (const std::exception& e) {
        if (logsSortFailure(order))
            ctx_.log.line(e.what());
    }
    // The save runs even after a failed sort. For orders 7 to 10 its exception goes on to the
    // caller; for 1 to 6 it is logged here.
    if (logsSortFailure(order)) {
        ctx_.host.saveDefaults(); // a failure here is reported by sort()
        return;
    }
    try {
        ctx_.host.saveDefaults();
    } catch (const std::exception& e) {
        ctx_.log.line(e.what());
    }
}

} // namespace store
