// Reminder files and cloud assets are read and written whole; these time a queue of n reminders,
// each with about 1 KB of rich text.
#include "QueueOfReminders.h"
#include "plist/BinaryPlist.h"
#include "plist/KeyedArchive.h"
#include "plist/KeyedArchiveReader.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void BM_EncodeDataDictionary(benchmark::State& state) {
    plist::Value dictionary = bench::dataDictionary(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        plist::Data archive = plist::keyedArchive(dictionary);
        bytes = archive.size();
        benchmark::DoNotOptimize(archive.data());
    }
    state.counters["archive_bytes"] = static_cast<double>(bytes);
}

void BM_ReadBinaryPropertyList(benchmark::State& state) {
    plist::Data archive = plist::keyedArchive(bench::dataDictionary(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        plist::Value container = plist::readBinaryPropertyList(archive);
        benchmark::DoNotOptimize(&container);
    }
}

void BM_DecodeDataDictionary(benchmark::State& state) {
    plist::Data archive = plist::keyedArchive(bench::dataDictionary(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        plist::Value root = plist::keyedUnarchive(archive);
        benchmark::DoNotOptimize(&root);
    }
    state.counters["archive_bytes"] = static_cast<double>(archive.size());
}

// The settings file as start-up reads it: the sixteen arrays in one binary property list.
void BM_ReadSettingsFile(benchmark::State& state) {
    const plist::Data file =
        plist::writeBinaryPropertyList(bench::dataDictionary(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        plist::Value root = plist::readBinaryPropertyList(file);
        benchmark::DoNotOptimize(&root);
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

// A reminder file as dorvane-archive check reads it: decoded where it lies, rich texts' bytes skipped.
void BM_CheckReminderFile(benchmark::State& state) {
    const plist::Data archive = plist::keyedArchive(bench::dataDictionary(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto reader = plist::ArchiveReader::view(archive);
        plist::Value root = reader.decodeStandardShapes(reader.root());
        benchmark::DoNotOptimize(&root);
    }
    state.counters["file_bytes"] = static_cast<double>(archive.size());
}

} // namespace

BENCHMARK(BM_EncodeDataDictionary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDataDictionary)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckReminderFile)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSettingsFile)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
// The container alone, to tell its share of decoding from the archive's.
BENCHMARK(BM_ReadBinaryPropertyList)->Arg(10000)->Unit(benchmark::kMillisecond);
