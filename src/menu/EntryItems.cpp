#include "dates/DateFormatting.h"
#include "dates/UserFormats.h"
#include "i18n/Translate.h"
#include "menu/CountdownText.h"
#include "menu/DamagedEntries.h"
#include "menu/EntryCache.h"
#include "menu/StatusMenu.h"
#include "platform/services/Log.h"
#include "store/ReminderQueue.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace menu {

namespace {

constexpr std::size_t kTitleLimit = 50;

// What every item of one entry's group shares.
struct EntryContext {
    std::size_t index;
    std::string idPrefix; // "entry/<key>/"
    std::string uuid;
    std::string_view key() const { return std::string_view(idPrefix).substr(6, idPrefix.size() - 7); }
};

struct Builder {
    const MenuInput& input;
    services::Log& log;
    EntryCache* cache;

    // The row has no action and tag -1 until the caller sets them, so a date or countdown row
    // stays disabled.
    Item row(const EntryContext& entry, const char* name, std::string title) const {
        Item item;
        item.id = entry.idPrefix + name;
        item.title = std::move(title);
        item.reminderUUID = entry.uuid;
        return item;
    }

    std::string formatted(dates::PlainDate date) const {
        return cache != nullptr
                   ? cache->formattedDate(date, input.locality)
                   : dates::dateStringWithFormat(
                         date, dates::userDatePattern(dates::DateStyle::dateAndTime, input.locality),
                         input.locality);
    }

    void addDate(std::vector<Item>& items, const EntryContext& entry) const {
        std::string text = formatted(input.queue.reminderQueue.at(entry.index).asDate());
        if (input.queue.isRepeatingReminder(static_cast<std::int64_t>(entry.index)))
            text = "\u2022\u2022 " + text + " \u2022\u2022";
        items.push_back(row(entry, "date", std::move(text)));
    }

    // "Due Fri 1/1/2027 09:30 AM, in 2 hours, 5 minutes": said whether or not the date and countdown
    // rows show. To the minute, so a screen reader resting on the row is not told of every second.
    std::string dueDescription(const EntryContext& entry) const {
        const dates::PlainDate due = input.queue.reminderQueue.at(entry.index).asDate();
        const std::string countdown = minuteCountdown(due, input.now, input.locality);
        if (input.queue.isRepeatingReminder(static_cast<std::int64_t>(entry.index)))
            // TRANSLATORS: a screen reader's description of a repeating reminder's row: %1 is its due
            // date and time, %2 the time until then ("in 2 hours, 5 minutes")
            return i18n::fill(i18n::tr("Due %1, repeating, %2"), {formatted(due), countdown});
        // TRANSLATORS: a screen reader's description of a reminder's row: %1 is its due date and time,
        // %2 the time until then ("in 2 hours, 5 minutes")
        return i18n::fill(i18n::tr("Due %1, %2"), {formatted(due), countdown});
    }

    void addCountdown(std::vector<Item>& items, const EntryContext& entry) const {
        const dates::PlainDate due = input.queue.reminderQueue.at(entry.index).asDate();
        const dates::CalendarDifference untilDue =
            dates::calendarDifferenceSinceDate(due, input.now, input.locality);
        std::string text;
        std::optional<std::string> last;
        std::string spoken;
        if (countdownExpired(untilDue)) {
            // TRANSLATORS: the countdown row of a reminder whose time has passed; %1 is how long ago
            // ("2 h, 10 m ago")
            text = i18n::fill(i18n::tr("Expired: %1"),
                              {countDownStringFromDate(due, input.now, input.locality)});
        } else {
            text = countdownText(untilDue);
            spoken = minuteCountdown(due, input.now, input.locality);
            const dates::PlainDate fired = input.queue.reminderDateTimeFired.at(entry.index).asDate();
            if (!(fired == store::kDistantPast))
                // TRANSLATORS: when a repeating reminder last fired; %1 is how long ago ("2 h, 10 m ago")
                last = i18n::fill(i18n::tr("Last: %1"),
                                  {countDownStringFromDate(fired, input.now, input.locality)});
        }
        items.push_back(row(entry, "countdown", std::move(text)));
        items.back().accessibleName = std::move(spoken);
        if (last)
            items.push_back(row(entry, "last", std::move(*last)));
    }

    std::optional<richtext::AttributedString> styledTitle(const EntryContext& entry) const {
        const plist::Value& rtf = input.queue.reminderRTFs.at(entry.index);
        if (!input.settings.showRichText || !rtf.isData() || rtf.asData().empty())
            return std::nullopt;
        const EntryCache::Decoded decoded =
            cache != nullptr ? cache->styledText(entry.key(), input.queue.reminderRTFs.revision(),
                                                 input.queue.reminderUUID.revision(), rtf.asData())
                             : decodeStyledText(rtf.asData());
        if (!decoded->has_value()) {
            log.line("No data to unarchive");
            return std::nullopt;
        }
        const richtext::AttributedString& text = **decoded;
        if (!input.settings.truncateReminders || text.length() <= kTitleLimit)
            return text;
        richtext::AttributedString shortened = text.prefix(kTitleLimit);
        shortened.append(u"\u2026");
        return shortened;
    }

    std::string plainTitle(const std::string& text) const {
        return input.settings.truncateReminders ? store::shortenedText(text, kTitleLimit) : text;
    }

    // The row that opens the reminder, with its commands; a damaged entry keeps them, so that it can
    // still be opened, copied or deleted.
    Item commandRow(const EntryContext& entry, std::string title) const {
        Item item = row(entry, "title", std::move(title));
        item.indentation = 1;
        item.action = Action::showReminder;
        item.tag = static_cast<std::int64_t>(entry.index);
        // Desktop menus open a row's submenu instead of choosing the row, so opening the reminder is
        // offered in the submenu too.
        for (auto [name, title, action] :
             {std::tuple{"edit", i18n::trc("tray menu", "Edit..."), Action::showReminder},
              std::tuple{"delete", i18n::trc("tray menu", "Delete"), Action::deleteMenuItem},
              std::tuple{"copy", i18n::trc("tray menu", "Copy"), Action::copyMenuItem}}) {
            Item command = row(entry, name, title);
            command.action = action;
            command.tag = item.tag;
            item.submenu.push_back(std::move(command));
        }
        return item;
    }

    Item reminderItem(const EntryContext& entry) const {
        Item item =
            commandRow(entry, plainTitle(input.queue.reminderDescriptions.at(entry.index).asString()));
        item.styledTitle = styledTitle(entry);
        // TRANSLATORS: a reminder's tool tip in the tray menu; %1 is the date and time it was made
        item.toolTip = i18n::fill(i18n::tr("Created: %1"),
                                  {formatted(input.queue.reminderDateTimeCreated.at(entry.index).asDate())});
        item.accessibleDescription = dueDescription(entry);
        return item;
    }

    void addIndex(std::vector<Item>& items, const EntryContext& entry) const {
        if (!input.settings.showItemIndex)
            return;
        items.push_back(row(entry, "index", std::to_string(entry.index + 1)));
        items.push_back(Item::separator(entry.idPrefix + "indexSep"));
        items.back().reminderUUID = entry.uuid;
    }

    void addGroup(std::vector<Item>& items, const EntryContext& entry) const {
        const MenuSettings& s = input.settings;
        addIndex(items, entry);
        if (s.useAbsolute)
            addDate(items, entry);
        if (s.useCountdown)
            addCountdown(items, entry);
        items.push_back(reminderItem(entry));
    }

    // Its text when that can be read, marked; what is damaged in its tool tip. No dates or countdown:
    // they may be what cannot be read.
    void addDamagedGroup(std::vector<Item>& items, const EntryContext& entry,
                         const std::vector<std::string>& causes) const {
        const plist::Value* text = entry.index < input.queue.reminderDescriptions.size()
                                       ? &input.queue.reminderDescriptions[entry.index]
                                       : nullptr;
        addIndex(items, entry);
        const std::string title = text != nullptr && text->isString() ? plainTitle(text->asString())
                                                                      : i18n::tr("Unreadable reminder");
        // TRANSLATORS: a reminder's row whose data is damaged; %1 is its text
        Item item = commandRow(entry, i18n::fill(i18n::tr("%1 (damaged)"), {title}));
        std::string shown;
        for (std::size_t k = 0; k < causes.size(); ++k) {
            if (k > 0)
                // TRANSLATORS: between the causes in "Damaged: its text is not a string; …"
                shown += i18n::trc("list of damages", "; ");
            shown += shownDamage(causes[k]);
        }
        // TRANSLATORS: a damaged reminder's tool tip; %1 lists what cannot be read
        item.toolTip = i18n::fill(i18n::tr("Damaged: %1"), {shown});
        items.push_back(std::move(item));
    }
};

// The rows of an entry are named by its identity, so they keep their names when the queue is re-sorted.
// An entry without one, or sharing one with an earlier entry (damaged data), is named by its index.
std::string entryKey(const plist::Value& uuid, std::size_t index, std::unordered_set<std::string>& seen) {
    // insert runs last, so only a usable identity is recorded, and it fails for a repeat.
    // Identities "A", "A" and "" give the keys "A", "#1" and "#2". Refusing a leading '#' keeps a
    // stored "#1" from clashing with a key made from an index.
    if (uuid.isString() && !uuid.asString().empty() && uuid.asString().front() != '#' &&
        seen.insert(uuid.asString()).second)
        return uuid.asString();
    return "#" + std::to_string(index);
}

dates::Locality resolved(const dates::Locality& locality) {
    // Each half falls back to the user's own setting separately. Handing the cache the resolved
    // names lets it notice a change of system zone or locale even while input.locality stays
    // empty.
    return {locality.timeZoneId.empty() ? dates::userTimeZoneId() : locality.timeZoneId,
            locality.localeId.empty() ? dates::userLocaleId() : locality.localeId};
}

} // namespace

std::vector<Item> entryMenuItems(const MenuInput& input, services::Log& log, EntryCache* cache,
                                 DamageLog* damage) {
    return entryMenuItems(input, log, cache, damage, {0, input.queue.size()});
}

std::vector<Item> entryMenuItems(const MenuInput& input, services::Log& log, EntryCache* cache,
                                 DamageLog* damage, std::pair<std::size_t, std::size_t> range) {
    const store::ReminderQueue& queue = input.queue;
    const std::size_t first = std::min(range.first, queue.size());
    const std::size_t last = std::clamp(range.second, first, queue.size());
    DamageLog thisBuildOnly;
    if (damage == nullptr)
        damage = &thisBuildOnly;
    damage->beginBuild();
    if (cache != nullptr)
        cache->beginBuild(resolved(input.locality));
    const Builder builder{input, log, cache};
    std::vector<Item> items;
    // The rows a group has at most (a countdown may add its last-fired line): no reallocation of a large
    // tree, and no room for rows the settings leave out.
    const MenuSettings& s = input.settings;
    const std::size_t perGroup =
        2 + (s.showItemIndex ? 2 : 0) + (s.useAbsolute ? 1 : 0) + (s.useCountdown ? 2 : 0);
    items.reserve((last - first) * perGroup);
    std::unordered_set<std::string> seen;
    seen.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        const plist::Value& uuid = queue.reminderUUID.at(i);
        const std::string key = entryKey(uuid, i, seen);
        EntryContext entry{i, "entry/" + key + "/", uuid.isString() ? uuid.asString() : std::string()};
        // An entry that cannot be read is stepped over, never the rows of the entries after it.
        std::vector<std::string> causes = entryDamage(queue, i);
        if (causes.empty()) {
            const std::size_t before = items.size();
            try {
                builder.addGroup(items, entry);
            } catch (const std::exception& error) {
                items.resize(before);
                causes.emplace_back(error.what());
            }
        }
        if (!causes.empty()) {
            for (const std::string& cause : causes)
                damage->report(log, key, i, cause);
            builder.addDamagedGroup(items, entry, causes);
        }
        if (i + 1 < queue.size()) {
            items.push_back(Item::separator(entry.idPrefix + "sep"));
            items.back().reminderUUID = entry.uuid;
        }
    }
    if (cache != nullptr)
        cache->endBuild();
    damage->endBuild();
    return items;
}

} // namespace menu
