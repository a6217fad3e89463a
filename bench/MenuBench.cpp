// The clock tick rebuilds every entry's group once a second; these show what that costs for a queue
// of 100 to 10,000 entries with every display option on, with the cache the tray keeps between ticks
// and without it.
#include "dates/CalendarDate.h"
#include "menu/EntryCache.h"
#include "menu/StatusMenu.h"
#include "platform/services/Log.h"
#include "richtext/AttributedStringArchive.h"
#include "store/ReminderQueue.h"

#include <benchmark/benchmark.h>

namespace {

const dates::Locality pinned{"America/New_York", "en_US"};
const dates::PlainDate start = dates::CalendarDate::dateWithYear(2025, 3, 3, 21, 5, 0, "America/New_York");

class NullLog : public services::Log {
public:
    void line(std::string_view) override {}
};

// About 1 KB of archived styled text: a few runs of fonts and colours, different for every entry.
plist::Data richText(std::int64_t i) {
    richtext::Font bold;
    bold.name = "Helvetica-Bold";
    richtext::Color red;
    red.red = 1;
    richtext::AttributedString text =
        richtext::AttributedString::fromUtf8("Reminder " + std::to_string(i) + ": ");
    text.append(std::u16string(120, u'b'), {{richtext::kFontAttribute, bold}});
    text.append(std::u16string(120, u'r'), {{richtext::kColorAttribute, red}});
    text.append(std::u16string(120, u'p'));
    return richtext::encodeAttributedString(text);
}

store::ReminderQueue makeQueue(std::int64_t count, bool withRichText) {
    store::ReminderQueue queue;
    for (std::int64_t i = 0; i < count; ++i) {
        store::ReminderEntry e = store::newReminderEntry(dates::PlainDate{start.secondsSince2001 - 86400.0});
        e.description = "Reminder number " + std::to_string(i) + " with a text long enough to be truncated";
        // Spread over a year, some already past; every third one repeats and has fired.
        e.dueDate = dates::PlainDate{start.secondsSince2001 + static_cast<double>((i * 7919) % 31'536'000) -
                                     86400.0 * 3};
        if (i % 3 == 0) {
            e.interval = plist::Array{0, 0, 1, 0};
            e.dateTimeFired = dates::PlainDate{start.secondsSince2001 - 600.0};
        }
        if (withRichText)
            e.rtf = richText(i);
        queue.append(e);
    }
    return queue;
}

void buildMenu(benchmark::State& state, bool withRichText, bool cached) {
    const store::ReminderQueue queue = makeQueue(state.range(0), withRichText);
    menu::MenuSettings settings;
    settings.sortTypeText = "date";
    settings.showItemIndex = settings.showRichText = settings.truncateReminders = true;
    settings.useAbsolute = settings.useCountdown = settings.useGlobalHotKeys = true;
    menu::MenuInput input{queue, {"An open alert"}, 0, settings, start, pinned};
    menu::EntryCache cache;
    NullLog log;
    for (auto _ : state) {
        input.now.secondsSince2001 += 1; // one tick later
        benchmark::DoNotOptimize(menu::buildStatusMenu(input, log, cached ? &cache : nullptr));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildMenu(benchmark::State& state) {
    buildMenu(state, false, true);
}
void BM_BuildMenuRichText(benchmark::State& state) {
    buildMenu(state, true, true);
}
void BM_BuildMenuUncached(benchmark::State& state) {
    buildMenu(state, false, false);
}
void BM_BuildMenuRichTextUncached(benchmark::State& state) {
    buildMenu(state, true, false);
}

} // namespace

BENCHMARK(BM_BuildMenu)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMenuRichText)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMenuUncached)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMenuRichTextUncached)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
