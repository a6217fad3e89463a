// Repair of the queue after loading, the blank values, identities and the recent-reminders list.
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "store/ElementCheck.h"
#include "store/ReminderQueue.h"

#include <cstdio>
#include <exception>
#include <random>
#include <sys/random.h>

namespace store {

plist::Value blankInterval() {
    return plist::Array{0, 0, 0, 0};
}

plist::Value blankExtra() {
    return plist::Dictionary{{"days", plist::Array(7, plist::Value(true))},
                             {"times", plist::Array{0, 0, 0, 0}}};
}

plist::Value blankOffset() {
    return plist::Array{0, 0, 0};
}

plist::Value blankTask() {
    return plist::Dictionary{{"nil", "nil"}};
}

// Sixteen random bytes, six bits of which are then fixed, leaving 122 random ones. The result is
// 36 uppercase characters, and the buffer has one more for the terminating null.
std::string UUIDString() {
    std::array<std::uint8_t, 16> b{};
    // An error (-1) and a short read both fail this test, and then all sixteen bytes are drawn
    // again, not just the missing ones.
    if (getrandom(b.data(), b.size(), 0) != static_cast<ssize_t>(b.size())) {
        std::random_device device; // reads the kernel's generator too, by another road
        for (auto& byte : b)
            byte = static_cast<std::uint8_t>(device());
    }
    // Keeps the low four bits and forces the high four to 4: 0xAB becomes 0x4B, so the third group
    // of the text starts with "4".
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

void ReminderQueue::syncArrays(const services::Clock& clock, const services::PreferencesStore& prefs,
                               services::Log& log) {
    try {
        const std::size_t n = size();
        const plist::Value now = clock.now();
        while (reminderUUID.values_.size() < n)
            reminderUUID.touched().emplace_back(UUIDString());
        resizeTo(reminderUUID, n, plist::Value());
        resizeTo(reminderRecent, n, false);
        resizeTo(reminderDateTimeCreated, n, now);
        resizeTo(reminderDateTimeFired, n, kDistantPast);
        resizeTo(reminderDateTimeModified, n, now);
        resizeTo(reminderDescriptions, n, "");
        resizeTo(reminderRTFs, n, plist::Data{});
        resizeTo(reminderTypes, n, "regular");
        resizeTo(importedUIDs, n, "");
        resizeTo(reminderIntervals, n, blankInterval());
        resizeTo(reminderTasks, n, blankTask());
        resizeTo(reminderExtras, n, blankExtra());
        resizeTo(reminderOffsets, n, blankOffset());

        // Values written by older versions of the program.
        const plist::Value empty = "";
        const plist::Value noTask = blankTask();
        for (auto& v : reminderIntervals)
            if (v == empty)
                v = blankInterval();
        for (auto& v : reminderExtras)
            if (v == noTask)
                v = blankExtra();
        for (auto& v : reminderTasks)
            if (v == empty)
                v = blankTask();

        resizeTo(reminderSendEmail, n, prefs.boolValue("sendEmail"));
        resizeTo(reminderSendSMS, n, prefs.boolValue("sendSMS"));

        // A damaged element becomes the blank value of its array, so the reminder is kept and every
        // reader can use it. A due date has no blank value: the due check steps over such an entry.
        for (Field f : kAllFields) {
            const EntryArray& values = array(f);
            for (std::size_t i = 0; i < n; ++i) {
                auto problem = elementProblem(f, values[i]);
                if (!problem)
                    continue;
                auto blank = blankElement(f, clock.now());
                if (!blank)
                    continue;
                array(f)[i] = std::move(*blank);
                log.line("syncArrays - " + problem->describe(i) + "; replaced by the blank value");
            }
        }
    } catch (const std::exception& e) {
        log.line(e.what());
    }
}

// The newest text goes to the back and the oldest leaves from the front: with ten entries stored,
// adding one makes eleven and the first is dropped.
void ReminderQueue::addRecentReminder(const std::string& text) {
    recentReminders.emplace_back(
        plist::Dictionary{{"full_description", text}, {"description", shortenedText(text, 40)}, {"type", 0}});
    // Keeps the bound even for a stored list that was already too long.
    while (recentReminders.size() > 10)
        recentReminders.erase(recentReminders.begin());
}

namespace {

// The length of the UTF-8 sequence starting with this byte, and how many UTF-16 units it stands for.
// Malformed bytes count as one unit each, as their replacement character would.
struct Step {
    std::size_t bytes;
    std::size_t units;
};

// The high bits of the first byte give the length. 0xC3 shifted right by 5 is 0x6, so two bytes
// and one unit; 0xF0 shifted right by 3 is 0x1E, so four bytes and two units, a surrogate pair in
// UTF-16. The index i must lie inside s.
Step stepAt(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = lead < 0x80           ? 1
                      : (lead >> 5) == 0x6  ? 2
                      : (lead >> 4) == 0xE  ? 3
                      : (lead >> 3) == 0x1E ? 4
                                            : 1;
    // A sequence cut off by the end of the text counts as a single malformed byte; this also keeps
    // the loop below within s.
    if (i + len > s.size())
        return {1, 1};
    // Stepping over just the first byte lets a valid character right after a broken sequence still
    // be counted properly.
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return {1, 1};
    return {len, len == 4 ? 2u : 1u};
}

} // namespace

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        Step step = stepAt(utf8, i);
        i += step.bytes;
        units += step.units;
    }
    return units;
}

// The limit applies to the kept text and the dots come on top, so a result can reach maxUnits + 3
// units. With a limit of 3, "ab" followed by an emoji is 4 units long: a and b make 2, the emoji
// would make 4, and the result is "ab...".
std::string shortenedText(std::string_view utf8, std::size_t maxUnits) {
    if (utf16Length(utf8) <= maxUnits)
        return std::string(utf8);
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        Step step = stepAt(utf8, i);
        if (units + step.units > maxUnits)
            break; // a pair that would be cut in half stays out whole
        units += step.units;
        i += step.bytes;
    }
    return std::string(utf8.substr(0, i)) + "...";
}

} // namespace store
