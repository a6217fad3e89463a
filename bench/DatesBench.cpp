// The clock tick computes an increment and a difference for every reminder every second; these show
// the cost per call with a pinned locality and with the user's (resolved at every call), and with a
// calendar other than the Gregorian one, where every call goes through ICU's calendar (on the zone
// built from the system's rules).
#include "dates/CalendarArithmetic.h"
#include "dates/CalendarDate.h"
#include "dates/DateFormatting.h"

#include <benchmark/benchmark.h>

namespace {

const dates::Locality pinned{"America/New_York", "en_US"};
const dates::Locality user{};
const dates::Locality hebrew{"America/New_York", "en_US@calendar=hebrew"};

dates::PlainDate dueDate(std::int64_t i) {
    return dates::PlainDate{762746700.25 + static_cast<double>(i % 1000) * 3917.0};
}

void increment(benchmark::State& state, const dates::Locality& locality) {
    std::int64_t i = 0;
    for (auto _ : state) {
        // An interval of a month and a day: the calendar path (hours alone need no calendar).
        benchmark::DoNotOptimize(dates::dateByIncrementingYears(dueDate(i++), 0, 1, 1, 2, 30, 0, locality));
    }
}

void difference(benchmark::State& state, const dates::Locality& locality) {
    const dates::PlainDate now{762746700.5};
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dates::calendarDifferenceSinceDate(dueDate(i++), now, locality));
    }
}

void BM_Increment(benchmark::State& state) {
    increment(state, pinned);
}
void BM_IncrementUserLocality(benchmark::State& state) {
    increment(state, user);
}
void BM_Difference(benchmark::State& state) {
    difference(state, pinned);
}
// "Last: ... ago" lines and far due dates: a span of about a year, across daylight-saving changes.
void BM_DifferenceLongSpan(benchmark::State& state) {
    const dates::PlainDate now{762746700.5};
    std::int64_t i = 0;
    for (auto _ : state) {
        const dates::PlainDate due{now.secondsSince2001 - 365.0 * 86400.0 -
                                   static_cast<double>(i++ % 1000) * 3917.0};
        benchmark::DoNotOptimize(dates::calendarDifferenceSinceDate(due, now, pinned));
    }
}
void BM_DifferenceUserLocality(benchmark::State& state) {
    difference(state, user);
}
void BM_IncrementOtherCalendar(benchmark::State& state) {
    increment(state, hebrew);
}
void BM_DifferenceOtherCalendar(benchmark::State& state) {
    difference(state, hebrew);
}

void BM_Format(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dates::dateStringWithFormat(dueDate(i++), "EEE M/d/yyyy hh:mm a", pinned));
    }
}

void BM_FormatUserLocality(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dates::dateStringWithFormat(dueDate(i++), "EEE M/d/yyyy hh:mm a", user));
    }
}

void BM_CalendarFormat(benchmark::State& state) {
    const dates::CalendarDate date(dueDate(0), "America/New_York");
    for (auto _ : state) {
        benchmark::DoNotOptimize(date.descriptionWithCalendarFormat("%A, %B %d, %Y %I:%M %p", "en_US"));
    }
}

} // namespace

BENCHMARK(BM_Increment);
BENCHMARK(BM_IncrementUserLocality);
BENCHMARK(BM_Difference);
BENCHMARK(BM_DifferenceLongSpan);
BENCHMARK(BM_DifferenceUserLocality);
BENCHMARK(BM_IncrementOtherCalendar);
BENCHMARK(BM_DifferenceOtherCalendar);
BENCHMARK(BM_Format);
BENCHMARK(BM_FormatUserLocality);
BENCHMARK(BM_CalendarFormat);
