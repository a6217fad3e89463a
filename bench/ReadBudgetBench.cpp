// How long a bomb takes to be refused: goal at most about 1 s per 100 MB of file. Peak memory is checked
// by ReadBudgetTest; here the child-free timing of the refusal alone.
#include "PlistBombs.h"
#include "plist/KeyedArchive.h"
#include "plist/PropertyList.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RefuseBomb(benchmark::State& state) {
    const testsupport::PlistBomb bomb = testsupport::plistBomb(
        static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)) << 20);
    state.SetLabel(bomb.name);
    for (auto _ : state) {
        try {
            if (bomb.keyedArchive)
                plist::keyedUnarchive(bomb.bytes);
            else
                plist::readPropertyList(bomb.bytes);
            state.SkipWithError("the bomb was read");
            return;
        } catch (const plist::ParseError&) {
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bomb.bytes.size()));
}

} // namespace

BENCHMARK(BM_RefuseBomb)
    ->ArgsProduct({{0, 1, 2, 3}, {25, 100}})
    ->ArgNames({"kind", "MB"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
