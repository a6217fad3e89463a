// Whatever Dorvane writes it reads back equal: the settings file through the load that start-up makes,
// reminder files through the reader that opens them, the cloud's record through its decoder. Queues are
// generated: shared texts and pictures, rich text, every kind of value.
#include "RecordingLog.h"
#include "TemporaryFolder.h"
#include "plist/KeyedArchive.h"
#include "richtext/AttributedStringArchive.h"
#include "store/AtomicFile.h"
#include "store/DataDictionary.h"
#include "store/PreferencesFile.h"
#include "store/ReminderFiles.h"
#include "store/ReminderQueue.h"
#include "store/StoredQueue.h"
#include "store/ValueIdentity.h"
#include "sync/CloudRecordFile.h"

#include <gtest/gtest.h>
#include <random>

namespace {

namespace fs = std::filesystem;
using store::Field;

std::string logText(const testing_support::RecordingLog& log) {
    std::string text;
    for (const std::string& line : log.lines)
        text += line + "\n";
    return text;
}

constexpr plist::Date kNow{700000000.0};

plist::Data richText(const std::u16string& words) {
    richtext::Font font;
    font.name = "Helvetica";
    font.size = 13;
    richtext::Color red;
    red.red = 1;
    richtext::AttributedString text(words.substr(0, words.size() / 3),
                                    {{richtext::kFontAttribute, font}, {richtext::kColorAttribute, red}});
    text.append(words.substr(words.size() / 3), {{richtext::kFontAttribute, font}});
    return richtext::encodeAttributedString(text);
}

// Values of every kind, as a reminder's options may hold them (the stored arrays keep what they are
// given, so the reader must give back exactly that).
plist::Value anyValue(std::mt19937& random, int depth) {
    switch (random() % (depth > 2 ? 8 : 10)) {
    case 0:
        return random() % 2 == 0;
    case 1:
        return static_cast<long long>(random()) - (1LL << 31);
    case 2:
        return std::numeric_limits<std::int64_t>::min() + static_cast<long long>(random() % 3);
    case 3:
        return static_cast<double>(random()) / 7.0;
    case 4:
        return plist::Date{static_cast<double>(random() % 1000000000) + 0.25};
    case 5:
        return std::string(random() % 40, static_cast<char>('a' + random() % 26)) + "é✓";
    case 6:
        return plist::Data(random() % 64, static_cast<std::uint8_t>(random()));
    case 7:
        return std::string();
    case 8: {
        plist::Array array;
        for (unsigned i = random() % 5; i > 0; --i)
            array.push_back(anyValue(random, depth + 1));
        return array;
    }
    default: {
        plist::Dictionary dictionary;
        for (unsigned i = random() % 5; i > 0; --i)
            dictionary.set("key" + std::to_string(random() % 9), anyValue(random, depth + 1));
        return dictionary;
    }
    }
}

struct Shared {
    plist::Value text;    // a long text many reminders share
    plist::Value picture; // a rich text with a large picture's bytes, shared by duplicated reminders
};

// n reminders: most ordinary, some sharing one text or one picture, some with odd option values.
store::ReminderQueue generatedQueue(std::size_t n, unsigned seed, const Shared& shared) {
    std::mt19937 random(seed);
    store::ReminderQueue queue;
    const plist::Value usual = richText(u"call the dentist about the appointment on Tuesday, twice");
    for (std::size_t i = 0; i < n; ++i) {
        store::ReminderEntry e = store::newReminderEntry(kNow);
        e.dueDate = plist::Date{kNow.secondsSince2001 + 60.0 * static_cast<double>(i)};
        e.description = "Reminder " + std::to_string(i);
        e.rtf = i % 5 == 0 ? plist::Value(richText(u"Reminder " + std::u16string(i % 7 + 1, u'✓'))) : usual;
        switch (random() % 6) {
        case 0:
            e.description = shared.text;
            break;
        case 1:
            e.rtf = shared.picture;
            break;
        case 2:
            e.extra = plist::Dictionary{{"days", plist::Array(7, random() % 2 == 0)},
                                        {"times", plist::Array{0, 1, 2, 3}},
                                        {"other", anyValue(random, 0)}};
            e.task = plist::Dictionary{{"type", 2}, {"path", "/usr/bin/true"}, {"odd", anyValue(random, 0)}};
            break;
        case 3:
            e.importedUID = "imported-" + std::to_string(random());
            e.dateTimeFired = plist::Date{kNow.secondsSince2001 - 1.5};
            e.recent = true;
            break;
        default:
            break;
        }
        queue.append(e);
    }
    queue.recentReminders = plist::Array{plist::Dictionary{{"full_description", "a"}, {"type", 0}}};
    return queue;
}

// What start-up does with the settings: the file read, then the queue loaded from it.
store::ReminderQueue loadedQueue(const fs::path& file, testing_support::RecordingLog& log) {
    store::PreferencesFile prefs(file, log);
    EXPECT_FALSE(prefs.movedAsideTo()) << "the file Dorvane wrote was set aside: " << logText(log);
    store::ReminderQueue queue;
    store::loadStoredQueue(queue, prefs, kNow);
    return queue;
}

// What a save of the queue does (each array under its name, then the file written).
void saveQueue(const store::ReminderQueue& queue, const fs::path& file, testing_support::RecordingLog& log) {
    store::PreferencesFile prefs(file, log);
    for (Field f : store::kAllFields)
        prefs.set(store::fieldName(f), plist::Array(queue.array(f).values()));
    prefs.set("recentReminders", queue.recentReminders);
    ASSERT_TRUE(prefs.flush()) << logText(log);
}

void expectSameQueue(const store::ReminderQueue& read, const store::ReminderQueue& written) {
    for (Field f : store::kAllFields)
        EXPECT_TRUE(
            store::identical(plist::Array(read.array(f).values()), plist::Array(written.array(f).values())))
            << store::fieldName(f);
    EXPECT_TRUE(store::identical(read.recentReminders, written.recentReminders));
}

void roundTrip(std::size_t n, unsigned seed, const Shared& shared) {
    SCOPED_TRACE(std::to_string(n) + " reminders, seed " + std::to_string(seed));
    testing_support::TemporaryFolder home;
    testing_support::RecordingLog log;
    const fs::path file = home / "dorvane/preferences.plist";
    const store::ReminderQueue queue = generatedQueue(n, seed, shared);

    saveQueue(queue, file, log);
    expectSameQueue(loadedQueue(file, log), queue);

    // A reminder file, as "Save Reminders..." writes it and opening it reads it.
    const plist::Data archive = store::reminderFileBytes(queue, log);
    ASSERT_LE(archive.size(), store::kMaxStoredFileBytes);
    const plist::Value read = plist::keyedUnarchive(archive);
    EXPECT_EQ(store::findDataDictionaryProblem(read), std::nullopt);
    EXPECT_TRUE(store::identical(read, store::buildDataDictionary(queue, log)));

    // The cloud's record: a header, then the same archive as its asset.
    cloudsync::CloudRecord record;
    record.generation = n + 1;
    record.deviceId = "this-machine";
    record.ourModificationDate = kNow;
    record.asset = archive;
    const auto decoded = cloudsync::decodeRecordFile(cloudsync::encodeRecordFile(record));
    ASSERT_TRUE(std::holds_alternative<cloudsync::CloudRecord>(decoded));
    const auto& back = std::get<cloudsync::CloudRecord>(decoded);
    EXPECT_EQ(back.generation, record.generation);
    EXPECT_EQ(back.deviceId, record.deviceId);
    EXPECT_TRUE(store::identical(plist::keyedUnarchive(back.asset), read));
}

Shared sharedValues(std::size_t textBytes, std::size_t pictureBytes) {
    std::u16string words;
    while (words.size() < 200)
        words += u"a picture: ";
    plist::Data picture = richText(words);
    // The picture's bytes ride in the rich text's archive, as an attachment's do.
    picture.insert(picture.end(), pictureBytes, 0x5a);
    return {std::string(textBytes, 'x'), plist::Data(std::move(picture))};
}

} // namespace

TEST(RoundTrip, GeneratedQueuesComeBackEqualFromEveryFileDorvaneWrites) {
    const Shared shared = sharedValues(std::size_t{64} << 10, std::size_t{256} << 10);
    for (std::size_t n : {0, 1, 2, 17, 300})
        for (unsigned seed : {1u, 2u, 3u})
            roundTrip(n, seed, shared);
}

// The queues that used to be set aside at the next start: 40 reminders sharing one text of 1 MB, 12
// sharing a picture of 4 MB. They come back after a restart, and stay shared in memory.
TEST(RoundTrip, RemindersSharingLargeTextsAndPicturesComeBackAfterARestart) {
    struct Case {
        const char* name;
        std::size_t count;
        Field field;
        plist::Value shared;
    };
    const Case cases[] = {
        {"1 MB text", 40, Field::reminderDescriptions, std::string(std::size_t{1} << 20, 't')},
        {"4 MB picture", 12, Field::reminderRTFs, sharedValues(0, std::size_t{4} << 20).picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TemporaryFolder home;
        testing_support::RecordingLog log;
        const fs::path file = home / "dorvane/preferences.plist";
        store::ReminderQueue queue;
        for (std::size_t i = 0; i < c.count; ++i) {
            store::ReminderEntry e = store::newReminderEntry(kNow);
            e.dueDate = plist::Date{kNow.secondsSince2001 + static_cast<double>(i)};
            e.field(c.field) = c.shared;
            queue.append(e);
        }
        saveQueue(queue, file, log);
        EXPECT_LT(fs::file_size(file), std::size_t{5} << 20) << "the shared value is stored once";

        const store::ReminderQueue read = loadedQueue(file, log);
        ASSERT_EQ(read.size(), c.count);
        expectSameQueue(read, queue);
        const plist::Array& values = read.array(c.field).values();
        for (const plist::Value& value : values)
            EXPECT_EQ(value.storage(), values.front().storage()) << "read once, shared by every reminder";

        const plist::Value archived = plist::keyedUnarchive(store::reminderFileBytes(queue, log));
        EXPECT_TRUE(store::identical(archived, store::buildDataDictionary(queue, log)));
    }
}

// The sizes that take seconds: run with the long tests (ctest -L long).
TEST(RoundTripLong, DISABLED_QueuesOfTenAndFiftyThousandRemindersComeBackEqual) {
    const Shared shared = sharedValues(std::size_t{1} << 20, std::size_t{4} << 20);
    for (std::size_t n : {10000, 50000})
        roundTrip(n, 7, shared);
}
